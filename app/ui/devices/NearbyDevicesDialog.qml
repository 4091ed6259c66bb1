import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Tavrimex.Ui

// The installations discovery found that are not paired yet, live: tapping one closes the
// dialog and sends it a pairing request; the last row leads to the add-by-address dialog.
DialogFrame {
    id: dialog
    objectName: "nearbyDevicesDialog"
    // Further from the window's edges than the other dialogs on a window 480 wide or more (a
    // narrower one keeps the room for its buttons' labels), and further still above and below
    // on a window taller than 500.
    sideInset: windowWidth >= 480 ? Theme.spacingXxl + Theme.spacingS : Theme.spacingXl
    verticalInset: windowHeight > 500 ? 2 * Theme.spacingXxl + Theme.spacingL : Theme.spacingXl
    required property NearbyDevicesViewModel model
    readonly property NearbyDevicesViewModel vm: model

    onOpened: Qt.callLater(function() { if (dialog.vm) dialog.vm.opened() })

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    RowLayout {
        width: parent ? parent.width : 0
        AppText {
            Layout.fillWidth: true
            text: qsTrId("nearbyDevices.title")
            // A long title takes a second line beside the scan button rather than being cut.
            wrapMode: Text.Wrap
            color: Theme.onSurface
            textStyle: Theme.headlineSmall
        }
        Item {
            implicitWidth: Theme.touchTarget
            implicitHeight: Theme.touchTarget
            ToolButton {
                objectName: "nearbyScan"
                anchors.fill: parent
                visible: !(dialog.vm && dialog.vm.scanningNow)
                icon.source: Icons.refresh
                icon.color: Theme.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("common.refresh")
                onClicked: dialog.vm.scan()
            }
            BusyIndicator {
                objectName: "nearbyScanning"
                anchors.centerIn: parent
                width: Theme.iconLarge
                height: Theme.iconLarge
                visible: dialog.vm && dialog.vm.scanningNow
                running: visible
            }
        }
    }

    AppText {
        objectName: "nearbyEmpty"
        width: parent ? parent.width : 0
        visible: !dialog.vm || dialog.vm.empty
        topPadding: 14
        bottomPadding: 14
        horizontalAlignment: Text.AlignHCenter
        text: qsTrId("nearbyDevices.empty")
        color: Theme.onSurface
        textStyle: Theme.bodyMedium
        font.weight: Font.Bold
    }

    Column {
        width: parent ? parent.width : 0
        Repeater {
            model: dialog.vm
            delegate: ItemDelegate {
                id: device
                required property int index
                required property string alias
                required property int deviceType
                objectName: "nearbyDevice_" + alias
                width: parent ? parent.width : 0
                onClicked: dialog.vm.pair(index)
                background: Rectangle {
                    radius: Theme.cornerSmall
                    color: Theme.onSurface
                    opacity: device.down ? Theme.pressedOpacity : device.hovered ? Theme.hoverOpacity : 0
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingL
                    DevicesTypeIcon { deviceType: device.deviceType; size: 24 }
                    AppText {
                        Layout.fillWidth: true
                        text: device.alias
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        textStyle: Theme.bodyLarge
                    }
                }
            }
        }
    }

    Rectangle {
        width: parent ? parent.width : 0
        height: Theme.dividerThickness
        color: Theme.outlineVariant
    }

    ItemDelegate {
        id: lookUp
        objectName: "nearbyLookUp"
        width: parent ? parent.width : 0
        onClicked: dialog.vm.lookUpAddress()
        background: Rectangle {
            radius: Theme.cornerSmall
            color: Theme.onSurface
            opacity: lookUp.down ? Theme.pressedOpacity : lookUp.hovered ? Theme.hoverOpacity : 0
        }
        contentItem: RowLayout {
            spacing: Theme.spacingL
            IconImage {
                color: Theme.onSurfaceVariant
                Layout.preferredWidth: Theme.iconMedium
                Layout.preferredHeight: Theme.iconMedium
                sourceSize.width: Theme.iconMedium
                sourceSize.height: Theme.iconMedium
                source: Icons.search
            }
            AppText {
                Layout.fillWidth: true
                text: qsTrId("addDevice.lookUp")
                elide: Text.ElideRight
                color: Theme.onSurface
                textStyle: Theme.bodyLarge
            }
        }
    }

    actions: [
        TextButton {
            objectName: "nearbyCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.dismiss()
        }
    ]
}
