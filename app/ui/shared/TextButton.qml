import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// A Material 3 text button: the label in primary on a state layer only.
Button {
    id: control
    // Material 3 labels are in sentence case, not the older style's capitals.
    font.capitalization: Font.MixedCase
    property color labelColor: Theme.primary

    padding: Theme.spacingL
    topPadding: 10
    bottomPadding: 10
    font.weight: Font.Medium
    flat: true
    icon.color: labelColor

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.labelColor
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 48
        implicitHeight: Theme.controlHeight
        radius: height / 2
        color: control.labelColor
        opacity: control.down ? Theme.pressedOpacity : control.hovered || control.visualFocus ? Theme.hoverOpacity : 0
    }
    FocusRing {
        target: control.background
        shown: control.visualFocus
        targetRadius: Theme.cornerFull
    }
}
