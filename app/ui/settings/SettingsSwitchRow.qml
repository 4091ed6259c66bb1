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

    trailing: Switch {
        id: toggle
        objectName: row.objectName + "Switch"
        checkable: false
        // The row takes the keyboard focus for it.
        focusPolicy: Qt.NoFocus
        checked: row.value
        width: 52
        height: 32
        padding: 0
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        onClicked: row.changed(!row.value)
        // A Material 3 switch of its own: Qt 6.4's Material switch is the older one and
        // draws its handle through an effect.
        indicator: Rectangle {
            implicitWidth: 52
            implicitHeight: 32
            x: 0
            y: 0
            radius: Theme.cornerLarge
            color: toggle.checked ? Theme.primary : Theme.surfaceContainerHighest
            border.width: toggle.checked ? 0 : 2
            border.color: Theme.outline
            Rectangle {
                readonly property real size: toggle.checked ? 24 : 16
                width: size
                height: size
                radius: size / 2
                anchors.verticalCenter: parent.verticalCenter
                x: toggle.checked ? parent.width - width - 4 : 8
                color: toggle.checked ? Theme.onPrimary : Theme.outline
                Behavior on x { NumberAnimation { duration: Theme.durationShort2 } }
            }
        }
        contentItem: null
    }
}
