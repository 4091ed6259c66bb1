import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// An outlined text field with a background of its own (Qt 6.4's Material field is the older
// underlined one and ignores the theme's surfaces).
TextField {
    id: field
    implicitHeight: 48
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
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
