import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Tavrimex.Ui

// An address typed by hand: checked, asked for its information, and on an answer the dialog
// closes and the pairing starts with its confirmation sheet. Cancel ends the flow, also
// while the address is being asked.
DialogFrame {
    id: dialog
    objectName: "addDeviceDialog"
    title: qsTrId("addDevice.title")
    required property AddDeviceByAddressViewModel model
    readonly property AddDeviceByAddressViewModel vm: model

    onOpened: addressField.forceActiveFocus()

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    Text {
        width: parent ? parent.width : 0
        text: dialog.vm ? dialog.vm.portHint : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    TextField {
        id: addressField
        objectName: "addDeviceAddress"
        width: parent ? parent.width : 0
        enabled: !(dialog.vm && dialog.vm.probing)
        placeholderText: qsTrId("addDevice.addressHint")
        color: Theme.onSurface
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onTextEdited: dialog.vm.address = text
        onAccepted: dialog.vm.submit()
    }

    RowLayout {
        width: parent ? parent.width : 0
        visible: dialog.vm && dialog.vm.errorText.length > 0
        spacing: 8
        IconImage {
            color: Theme.error
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            sourceSize.width: 24
            sourceSize.height: 24
            source: UiContext.iconSource("MI", 0xF02A0)
        }
        Text {
            objectName: "addDeviceError"
            Layout.fillWidth: true
            text: dialog.vm ? dialog.vm.errorText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.bold: true
        }
    }

    actions: [
        TextButton {
            objectName: "addDeviceCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.vm.cancel()
        },
        FilledButton {
            objectName: "addDeviceSubmit"
            text: qsTrId("devicesTab.add")
            enabled: !(dialog.vm && dialog.vm.probing)
            onClicked: dialog.vm.submit()
        }
    ]
}
