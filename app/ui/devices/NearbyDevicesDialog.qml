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
    required property NearbyDevicesViewModel model
    readonly property NearbyDevicesViewModel vm: model

    onOpened: Qt.callLater(function() { if (dialog.vm) dialog.vm.opened() })

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    RowLayout {
        width: parent ? parent.width : 0
        Text {
            Layout.fillWidth: true
            text: qsTrId("nearbyDevices.title")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 24
        }
        Item {
            implicitWidth: 48
            implicitHeight: 48
            ToolButton {
                objectName: "nearbyScan"
                anchors.fill: parent
                visible: !(dialog.vm && dialog.vm.scanningNow)
                icon.source: UiContext.iconSource("MI", 0xE514)
                icon.color: Theme.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("common.refresh")
                onClicked: dialog.vm.scan()
            }
            BusyIndicator {
                objectName: "nearbyScanning"
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: dialog.vm && dialog.vm.scanningNow
                running: visible
            }
        }
    }

    Text {
        objectName: "nearbyEmpty"
        width: parent ? parent.width : 0
        visible: !dialog.vm || dialog.vm.empty
        topPadding: 14
        bottomPadding: 14
        horizontalAlignment: Text.AlignHCenter
        text: qsTrId("nearbyDevices.empty")
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
    }

    Column {
        width: parent ? parent.width : 0
        Repeater {
            model: dialog.vm
            delegate: ItemDelegate {
                required property int index
                required property string alias
                required property int deviceType
                objectName: "nearbyDevice_" + alias
                width: parent ? parent.width : 0
                onClicked: dialog.vm.pair(index)
                background: Rectangle {
                    radius: 8
                    color: Theme.onSurface
                    opacity: parent.down ? 0.12 : parent.hovered ? 0.08 : 0
                }
                contentItem: RowLayout {
                    spacing: 16
                    DevicesTypeIcon { deviceType: parent.parent.deviceType; size: 24 }
                    Text {
                        Layout.fillWidth: true
                        text: alias
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                    }
                }
            }
        }
    }

    Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.outlineVariant
    }

    ItemDelegate {
        objectName: "nearbyLookUp"
        width: parent ? parent.width : 0
        onClicked: dialog.vm.lookUpAddress()
        background: Rectangle {
            radius: 8
            color: Theme.onSurface
            opacity: parent.down ? 0.12 : parent.hovered ? 0.08 : 0
        }
        contentItem: RowLayout {
            spacing: 16
            IconImage {
                color: Theme.onSurfaceVariant
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                sourceSize.width: 24
                sourceSize.height: 24
                source: UiContext.iconSource("MI", 0xE567)
            }
            Text {
                Layout.fillWidth: true
                text: qsTrId("addDevice.lookUp")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 16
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
