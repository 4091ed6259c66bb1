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
    readonly property bool probing: vm !== null && vm.probing
    holdsTop: true

    onOpened: addressField.forceActiveFocus()

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
        // After a failed check the address is corrected where it was typed.
        function onStateChanged() {
            if (dialog.vm.errorText.length > 0)
                addressField.forceActiveFocus()
        }
    }

    AppText {
        width: parent ? parent.width : 0
        text: dialog.vm ? dialog.vm.portHint : ""
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        textStyle: Theme.bodyMedium
    }

    AppTextField {
        id: addressField
        objectName: "addDeviceAddress"
        width: parent ? parent.width : 0
        // Read-only, not disabled, while the address is asked: it keeps the keyboard focus.
        readOnly: dialog.probing
        placeholderText: qsTrId("addDevice.addressHint")
        color: Theme.onSurface
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onTextEdited: dialog.vm.address = text
        onAccepted: if (!dialog.probing) dialog.vm.submit()
    }

    // While the address is asked for its information.
    BusyIndicator {
        objectName: "addDeviceProgress"
        visible: dialog.probing
        running: visible
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        implicitWidth: 40
        implicitHeight: 40
    }

    RowLayout {
        width: parent ? parent.width : 0
        visible: dialog.vm && dialog.vm.errorText.length > 0
        spacing: Theme.spacingS
        IconImage {
            color: Theme.error
            Layout.preferredWidth: Theme.iconMedium
            Layout.preferredHeight: Theme.iconMedium
            sourceSize.width: Theme.iconMedium
            sourceSize.height: Theme.iconMedium
            source: Icons.error
        }
        AppText {
            objectName: "addDeviceError"
            Layout.fillWidth: true
            text: dialog.vm ? dialog.vm.errorText : ""
            wrapMode: Text.Wrap
            color: Theme.error
            textStyle: Theme.bodyMedium
            font.weight: Font.Bold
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
            enabled: !dialog.probing
            onClicked: dialog.vm.submit()
        }
    ]
}
