import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The network settings dialog: the TCP port, the multicast group and port, the three
// discovery switches and the scan range, as typed until OK stores them. OK stays pressed
// while the stores run; they end even if the dialog is closed meanwhile. The firewall link
// writes the rules for the ports typed here, stored or not.
DialogFrame {
    id: dialog
    objectName: "networkSettingsDialog"
    required property NetworkSettingsDialogViewModel model
    readonly property NetworkSettingsDialogViewModel vm: model
    padding: Theme.spacingL

    function save() {
        if (vm)
            vm.save()
    }

    Connections {
        target: dialog.vm
        function onSaved(port) { dialog.answer(port) }
    }

    Item {
        width: parent ? parent.width : 0
        height: Math.max(titleText.implicitHeight, firewallLink.implicitHeight)
        AppText {
            id: titleText
            objectName: "networkSettingsTitle"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: qsTrId("networkSettings.port")
            color: Theme.onSurface
            textStyle: Theme.headlineSmall
        }
        AppText {
            id: firewallLink
            objectName: "networkSettingsFirewall"
            anchors {
                left: titleText.right
                leftMargin: Theme.spacingM
                right: parent.right
                verticalCenter: parent.verticalCenter
            }
            horizontalAlignment: Text.AlignRight
            text: qsTrId("networkSettings.updateFirewall")
            // In a narrow dialog the link takes more lines beside the title, never cut.
            wrapMode: Text.Wrap
            textStyle: Theme.bodyMedium
            font.underline: true
            color: Theme.primary
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (dialog.vm) dialog.vm.updateFirewallRules()
            }
        }
    }

    NetworkSettingsField {
        objectName: "networkPortField"
        hint: qsTrId("networkSettings.portLabel")
        tip: qsTrId("networkSettings.portHint")
        digitsOnly: true
        text: dialog.vm ? dialog.vm.port : ""
        onTextEdited: dialog.vm.port = text
        onSubmitted: dialog.save()
        focus: true
    }

    SettingsSwitchRow {
        objectName: "networkMulticastSwitch"
        inset: 0
        title: qsTrId("networkSettings.multicastDiscovery")
        value: dialog.vm ? dialog.vm.multicastScan : false
        onChanged: value => dialog.vm.multicastScan = value
    }
    NetworkSettingsField {
        objectName: "networkMulticastField"
        enabled: dialog.vm ? dialog.vm.multicastScan : false
        hint: qsTrId("networkSettings.multicastLabel")
        tip: qsTrId("networkSettings.multicastHint")
        text: dialog.vm ? dialog.vm.multicast : ""
        onTextEdited: dialog.vm.multicast = text
        onSubmitted: dialog.save()
    }

    SettingsSwitchRow {
        objectName: "networkMdnsSwitch"
        inset: 0
        title: qsTrId("networkSettings.mdnsDiscovery")
        subtitle: qsTrId("networkSettings.networkScanHint")
        value: dialog.vm ? dialog.vm.mdnsScan : false
        onChanged: value => dialog.vm.mdnsScan = value
    }
    SettingsSwitchRow {
        objectName: "networkScanSwitch"
        inset: 0
        title: qsTrId("networkSettings.networkScan")
        value: dialog.vm ? dialog.vm.fullNetScan : false
        onChanged: value => dialog.vm.fullNetScan = value
    }
    NetworkSettingsField {
        objectName: "networkRangeField"
        enabled: dialog.vm ? dialog.vm.fullNetScan : false
        hint: qsTrId("networkSettings.ipRangeLabel")
        tip: qsTrId("networkSettings.ipRangeHint")
        text: dialog.vm ? dialog.vm.ipRange : ""
        onTextEdited: dialog.vm.ipRange = text
        onSubmitted: dialog.save()
    }

    actions: [
        TextButton {
            objectName: "networkSettingsCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "networkSettingsOk"
            text: qsTrId("common.ok")
            enabled: dialog.vm !== null && !dialog.vm.saving
            onClicked: dialog.save()
        }
    ]
}
