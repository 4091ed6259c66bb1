import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The floating action button: primary on a circle (in the dark theme the primary container),
// no border, no shadow effect.
RoundButton {
    id: control
    readonly property color fillColor: Theme.dark ? Theme.primaryContainer : Theme.primary
    readonly property color inkColor: Theme.dark ? Theme.onPrimaryContainer : Theme.onPrimary

    implicitWidth: Theme.fabSize
    implicitHeight: Theme.fabSize
    icon.width: Theme.iconMedium
    icon.height: Theme.iconMedium
    icon.color: inkColor
    display: AbstractButton.IconOnly

    contentItem: IconImage {
        source: control.icon.source
        color: control.inkColor
        sourceSize.width: control.icon.width
        sourceSize.height: control.icon.height
        fillMode: Image.Pad
    }
    background: Rectangle {
        radius: width / 2
        color: control.fillColor
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.inkColor
            opacity: control.down ? Theme.pressedOpacity : control.hovered || control.visualFocus ? Theme.hoverOpacity : 0
        }
    }
    FocusRing {
        target: control.background
        shown: control.visualFocus
        targetRadius: Theme.cornerFull
    }
}
