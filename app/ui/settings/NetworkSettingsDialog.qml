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
    sideInset: Theme.spacingL
    verticalInset: Theme.spacingL
    required property NetworkSettingsDialogViewModel model
    readonly property NetworkSettingsDialogViewModel vm: model
    padding: Theme.spacingL
    // The model goes with the answer, while the dialog still fades out: every field and switch
    // keeps what it showed (a Binding that restores nothing) rather than turning empty and off.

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
        Binding on text {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.port : ""
            restoreMode: Binding.RestoreNone
        }
        onTextEdited: dialog.vm.port = text
        onSubmitted: dialog.save()
        focus: true
    }

    SettingsSwitchRow {
        objectName: "networkMulticastSwitch"
        inset: 0
        title: qsTrId("networkSettings.multicastDiscovery")
        Binding on value {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.multicastScan : false
            restoreMode: Binding.RestoreNone
        }
        onChanged: value => dialog.vm.multicastScan = value
    }
    NetworkSettingsField {
        objectName: "networkMulticastField"
        Binding on enabled {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.multicastScan : false
            restoreMode: Binding.RestoreNone
        }
        hint: qsTrId("networkSettings.multicastLabel")
        tip: qsTrId("networkSettings.multicastHint")
        Binding on text {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.multicast : ""
            restoreMode: Binding.RestoreNone
        }
        onTextEdited: dialog.vm.multicast = text
        onSubmitted: dialog.save()
    }

    SettingsSwitchRow {
        objectName: "networkMdnsSwitch"
        inset: 0
        title: qsTrId("networkSettings.mdnsDiscovery")
        subtitle: qsTrId("networkSettings.networkScanHint")
        Binding on value {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.mdnsScan : false
            restoreMode: Binding.RestoreNone
        }
        onChanged: value => dialog.vm.mdnsScan = value
    }
    SettingsSwitchRow {
        objectName: "networkScanSwitch"
        inset: 0
        title: qsTrId("networkSettings.networkScan")
        Binding on value {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.fullNetScan : false
            restoreMode: Binding.RestoreNone
        }
        onChanged: value => dialog.vm.fullNetScan = value
    }
    NetworkSettingsField {
        objectName: "networkRangeField"
        Binding on enabled {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.fullNetScan : false
            restoreMode: Binding.RestoreNone
        }
        hint: qsTrId("networkSettings.ipRangeLabel")
        tip: qsTrId("networkSettings.ipRangeHint")
        Binding on text {
            when: dialog.vm !== null
            value: dialog.vm ? dialog.vm.ipRange : ""
            restoreMode: Binding.RestoreNone
        }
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
