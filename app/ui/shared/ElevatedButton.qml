import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// A Material 3 elevated button as the app draws it: a tonal surface instead of a shadow,
// 16 px padding on every side (desktop), and white text and icon in the dark theme.
Button {
    id: control
    // Material 3 labels are in sentence case, not the older style's capitals.
    font.capitalization: Font.MixedCase
    readonly property color labelColor: Theme.dark ? "#FFFFFF" : Theme.primary

    padding: Theme.spacingL
    font.weight: Font.Medium
    icon.color: labelColor

    contentItem: IconLabel {
        spacing: Theme.spacingS
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.labelColor
        opacity: control.enabled ? 1 : 0.38
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: Theme.controlHeight
        radius: height / 2
        color: Theme.surfaceContainerLow
        border.width: Theme.dark ? 0 : Theme.outlineWidth
        border.color: Theme.alpha(Theme.outlineVariant, 0.6)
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
