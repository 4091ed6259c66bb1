import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// An entry of the power tab's type filter (DeviceTypeMenu): the type's box, ticked while the
// type is shown, and its label; this computer's entry comes after a divider.
Column {
    id: entryColumn
    required property int modelData
    property DeviceTypeMenuModel menuModel
    property PowerScreens powerScreens
    // A JavaScript array of the menu's hidden types.
    readonly property var hiddenTypes: menuModel ? menuModel.hiddenTypes : []
    width: 220
    Rectangle {
        visible: entryColumn.modelData === DeviceTypeMenuModel.ThisDevice
        width: parent.width
        height: visible ? 17 : 0
        color: "transparent"
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: Theme.dividerThickness
            color: Theme.outlineVariant
        }
    }
    ItemDelegate {
        id: entry
        objectName: "deviceTypeEntry_" + entryColumn.modelData
        width: parent.width
        height: Theme.touchTarget
        readonly property bool shown: !entryColumn.hiddenTypes.includes(entryColumn.modelData)
        onClicked: entryColumn.powerScreens.toggleType(entryColumn.modelData)
        contentItem: Row {
            spacing: Theme.spacingM
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconMedium
                height: Theme.iconMedium
                sourceSize.width: Theme.iconMedium
                sourceSize.height: Theme.iconMedium
                source: entry.shown ? Icons.checkBoxOutlined : Icons.checkBoxBlank
                color: entry.shown ? Theme.primary : Theme.onSurfaceVariant
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("deviceTypeLabels." + entryColumn.modelData)
                color: Theme.onSurface
                textStyle: Theme.bodyMedium
            }
        }
    }
}
