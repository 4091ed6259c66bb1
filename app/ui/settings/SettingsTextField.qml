import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// An outlined text field with a background of its own (Qt 6.4's Material field is the older
// underlined one and ignores the theme's surfaces).
AppTextField {
    id: field
    implicitHeight: Theme.touchTarget
    leftPadding: Theme.spacingM
    rightPadding: Theme.spacingM
    topPadding: Theme.spacingS
    bottomPadding: Theme.spacingS
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Theme.onSurface
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Theme.primary
    selectedTextColor: Theme.onPrimary
    font: Theme.bodyLarge
    opacity: enabled ? 1 : 0.5
    background: Rectangle {
        radius: Theme.cornerExtraSmall
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.primary : Theme.outline
    }
}
