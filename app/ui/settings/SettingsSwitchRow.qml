import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// A row with a trailing switch; pressing the row or the switch asks for the negated value.
// The switch shows only what it is given, so it never runs ahead of the stored setting.
SettingsRow {
    id: row
    property bool value
    signal changed(bool value)

    onClicked: row.changed(!row.value)

    trailing: AppSwitch {
        id: toggle
        objectName: row.objectName + "Switch"
        checkable: false
        // The row takes the keyboard focus for it.
        focusPolicy: Qt.NoFocus
        checked: row.value
        onClicked: row.changed(!row.value)
    }
}
