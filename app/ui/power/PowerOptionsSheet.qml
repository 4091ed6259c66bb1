import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The power tab's quick options: whether restart, shut down and log out ask first, and
// whether commands go to the history; each switch stores its setting at once.
BottomSheetFrame {
    id: sheet
    objectName: "powerOptionsSheet"
    required property PowerScreens model
    readonly property PowerScreens screens: model
    title: qsTrId("powerTab.quickOptions")

    component SwitchRow: Item {
        id: row
        property alias text: label.text
        property alias checked: toggle.checked
        signal toggled(bool on)
        width: parent ? parent.width : 0
        height: Theme.listRowHeight
        AppText {
            id: label
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingS
            anchors.right: toggle.left
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            color: Theme.onSurface
            textStyle: Theme.bodyLarge
        }
        AppSwitch {
            id: toggle
            objectName: row.objectName + "Switch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            onToggled: row.toggled(checked)
        }
    }

    SwitchRow {
        objectName: "optionConfirmPowerActions"
        text: qsTrId("settingsTab.confirmPowerActions")
        checked: sheet.screens ? sheet.screens.confirmPowerActions : false
        onToggled: (on) => sheet.screens.setConfirmPowerActions(on)
    }
    SwitchRow {
        objectName: "optionSaveHistory"
        text: qsTrId("settingsTab.saveHistory")
        checked: sheet.screens ? sheet.screens.saveHistory : false
        onToggled: (on) => sheet.screens.setSaveHistory(on)
    }
    Rectangle {
        x: 16
        width: parent.width - 2 * Theme.spacingL
        height: Theme.dividerThickness
        color: Theme.outlineVariant
    }
    FilledButton {
        objectName: "optionsDone"
        width: parent.width
        text: qsTrId("common.done")
        onClicked: sheet.answer(true)
    }
}
