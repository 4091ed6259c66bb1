import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// A Material 3 filled button with a background of its own (no shadow effect), so it renders
// the same with every scene graph backend. `destructive` fills it with the error colour.
Button {
    id: control
    // Material 3 labels are in sentence case, not the older style's capitals.
    font.capitalization: Font.MixedCase
    property bool destructive: false
    // A page's bottom action bar: the primary container colours in the dark theme.
    property bool containerInDark: false
    readonly property bool container: containerInDark && Theme.dark && !destructive
    readonly property color fillColor: destructive ? Theme.error : container ? Theme.primaryContainer : Theme.primary
    readonly property color labelColor: destructive ? Theme.onError : container ? Theme.onPrimaryContainer : Theme.onPrimary

    padding: Theme.spacingL
    topPadding: 10
    bottomPadding: 10
    font.weight: Font.Medium
    icon.color: labelColor
    Material.foreground: labelColor

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? control.labelColor : Theme.onSurface
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: Theme.controlHeight
        radius: height / 2
        color: control.enabled ? control.fillColor : Theme.alpha(Theme.onSurface, 0.12)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.labelColor
            opacity: control.down ? Theme.pressedOpacity : control.hovered || control.visualFocus ? Theme.hoverOpacity : 0
        }
    }
    FocusRing {
        target: control.background
        shown: control.visualFocus
        targetRadius: Theme.cornerFull
    }
}
