import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The settings tab: every user setting in five section cards, the Wake-on-LAN status, and
// the entries to the network, language and colour dialogs, the network log and the welcome
// wizard. With `asPage` (the narrow layout pushes it) it brings its own gradient; the
// pushing frame's bar carries its title. The rows show the stored values only; every change goes through the view model.
Item {
    id: page
    objectName: "settingsPage"
    property bool asPage: false
    readonly property SettingsPageViewModel vm: screens.page

    function actionButtonClicked() {}

    SettingsScreens {
        id: screens
    }

    // The Wake-on-LAN card checks again each time the page is shown (the adapters' setting
    // may have changed meanwhile); it says it is checking until the answer.
    onVmChanged: if (vm && visible) vm.checkWakeOnLan()
    onVisibleChanged: if (vm && visible) vm.checkWakeOnLan()

    Rectangle {
        anchors.fill: parent
        visible: page.asPage
        color: Theme.surface
        AppBackground {
            anchors.fill: parent
        }
    }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + content.y + (page.asPage ? Theme.spacingS : Theme.spacingXl)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // The content-width rule: at most 500 wide and centred, at least 16 from each side.
        ContentWidthLimiter {
            id: limiter
            availableWidth: scroller.width
        }

        Column {
            id: content
            x: (scroller.width - width) / 2
            y: Theme.spacingL
            width: limiter.contentWidth
            spacing: Theme.spacingL
            enabled: page.vm !== null

            // Shown after a confirmed reset: the running app keeps its old values until the
            // next start, and nothing more is stored.
            Rectangle {
                objectName: "restartNeededBanner"
                visible: page.vm !== null && page.vm.restartNeeded
                width: parent.width
                height: visible ? restartText.implicitHeight + Theme.spacingXl : 0
                radius: Theme.cornerMedium
                color: Theme.errorContainer
                AppText {
                    id: restartText
                    objectName: "restartNeededText"
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Theme.spacingL }
                    text: qsTrId("settingsTab.restartNeeded")
                    wrapMode: Text.Wrap
                    color: Theme.onErrorContainer
                    textStyle: Theme.bodyMedium
                }
            }

            SettingsSectionCard {
                objectName: "sectionPower"
                title: qsTrId("powerTab.title")
                SettingsSwitchRow {
                    objectName: "settingConfirmPowerActions"
                    iconSource: Icons.verifiedUser
                    title: qsTrId("settingsTab.confirmPowerActions")
                    subtitle: qsTrId("settingsTab.confirmPowerActionsHint")
                    value: page.vm ? page.vm.confirmPowerActions : false
                    onChanged: value => page.vm.setConfirmPowerActions(value)
                }
                SettingsSwitchRow {
                    objectName: "settingWakeOnLan"
                    iconSource: Icons.power
                    title: qsTrId("settingsTab.enableWakeOnLan")
                    subtitle: qsTrId("settingsTab.allowWakeOnLan")
                    value: page.vm ? page.vm.allowWakeOnLan : false
                    onChanged: value => page.vm.setWakeOnLan(value)
                }
                WolStatusCard {
                    model: page.vm
                }
            }

            SettingsSectionCard {
                objectName: "sectionHistory"
                title: qsTrId("historyTab.title")
                SettingsSwitchRow {
                    objectName: "settingSaveHistory"
                    iconSource: Icons.history
                    title: qsTrId("settingsTab.saveHistory")
                    value: page.vm ? page.vm.saveHistory : false
                    onChanged: value => page.vm.setSaveHistory(value)
                }
                SettingsRow {
                    objectName: "settingHistoryDepth"
                    iconSource: Icons.databaseClock
                    title: qsTrId("settingsTab.historyDepth")
                    subtitle: page.vm ? page.vm.historyDepthText : ""
                    onClicked: page.vm.editHistoryDepth()
                }
                SettingsRow {
                    id: clearRow
                    objectName: "settingClearHistory"
                    readonly property bool hasEntries: page.vm !== null && !page.vm.historyEmpty
                    iconSource: Icons.deleteOutline
                    title: qsTrId("historyTab.clearNow")
                    titleColor: hasEntries ? Theme.error
                                           : Theme.alpha(Theme.onSurface, 0.5)
                    clickable: hasEntries
                    opacity: 1
                    onClicked: screens.clearHistory()
                }
            }

            SettingsSectionCard {
                objectName: "sectionNetwork"
                title: qsTrId("settingsTab.sections.network")
                SettingsRow {
                    objectName: "settingDeviceName"
                    iconSource: Icons.edit
                    title: qsTrId("settingsTab.deviceName")
                    subtitle: page.vm ? page.vm.deviceName : ""
                    subtitleLines: 1
                    onClicked: page.vm.editDeviceName()
                }
                SettingsRow {
                    objectName: "settingNetwork"
                    // A port number, in the digits the network settings' field takes.
                    property bool westernDigits: true
                    iconSource: Icons.tune
                    title: qsTrId("networkSettings.title")
                    subtitle: page.vm ? String(page.vm.port) : ""
                    subtitleLines: 1
                    onClicked: screens.openNetworkSettings()
                }
                SettingsSwitchRow {
                    objectName: "settingHideUnpaired"
                    iconSource: Icons.devices
                    title: qsTrId("settingsTab.hideUnpaired")
                    value: page.vm ? page.vm.hideUnpaired : false
                    onChanged: value => page.vm.setHideUnpaired(value)
                }
                SettingsSwitchRow {
                    objectName: "settingBlockUnpaired"
                    iconSource: Icons.lock
                    title: qsTrId("settingsTab.blockUnpaired")
                    value: page.vm ? page.vm.blockUnpaired : false
                    onChanged: value => page.vm.setBlockUnpaired(value)
                }
                SettingsRow {
                    objectName: "settingNetworkLog"
                    iconSource: Icons.info
                    title: qsTrId("networkLog.title")
                    onClicked: screens.openNetworkLog()
                }
            }

            SettingsSectionCard {
                objectName: "sectionColors"
                title: qsTrId("settingsTab.sections.colors")
                SettingsRow {
                    objectName: "settingLanguage"
                    iconSource: Icons.settings
                    title: qsTrId("settingsTab.language")
                    subtitle: page.vm ? page.vm.languageSubtitle : ""
                    subtitleLines: 1
                    onClicked: screens.openLanguageDialog()
                }
                SettingsThemeRow {
                    objectName: "settingTheme"
                    iconSource: Icons.themeLightDark
                    title: qsTrId("settingsTab.theme")
                    subtitle: page.vm ? page.vm.themeSubtitle : ""
                    mode: page.vm ? page.vm.themeMode : SettingsPageViewModel.System
                    onModeSelected: mode => page.vm.selectThemeMode(mode)
                    onCycled: page.vm.cycleThemeMode()
                }
                SettingsRow {
                    objectName: "settingAccentColor"
                    iconSource: Icons.wake
                    title: qsTrId("colorDialog.title")
                    subtitle: page.vm ? page.vm.accentSubtitle : ""
                    onClicked: screens.openColorDialog()
                    trailing: Rectangle {
                        objectName: "accentSwatch"
                        width: Theme.touchTarget
                        height: Theme.touchTarget
                        radius: Theme.cornerSheet
                        color: page.vm ? page.vm.accentColor : Theme.primary
                        border.width: Theme.outlineWidth
                        border.color: Theme.alpha(Theme.onSurface, 0.2)
                    }
                }
            }

            SettingsSectionCard {
                objectName: "sectionApplication"
                title: qsTrId("settingsTab.sections.application")
                SettingsSwitchRow {
                    objectName: "settingAutostart"
                    iconSource: Icons.restart
                    title: qsTrId("settingsTab.autostart")
                    value: page.vm ? page.vm.autostart : false
                    onChanged: value => page.vm.setAutostart(value)
                }
                SettingsSwitchRow {
                    objectName: "settingCloseToTray"
                    iconSource: Icons.monitor
                    title: qsTrId("settingsTab.closeToTray")
                    value: page.vm ? page.vm.closeToTray : false
                    onChanged: value => page.vm.setCloseToTray(value)
                }
                SettingsRow {
                    objectName: "settingShowWelcome"
                    iconSource: Icons.replay
                    title: qsTrId("settingsTab.showWelcome")
                    onClicked: screens.openWelcomeWizard()
                }
                SettingsRow {
                    objectName: "settingSendFeedback"
                    iconSource: Icons.editNote
                    title: qsTrId("settingsTab.sendFeedback")
                    onClicked: screens.openFeedback()
                }
                SettingsRow {
                    objectName: "settingHomepage"
                    iconSource: Icons.infoOutlined
                    title: qsTrId("settingsTab.homepage")
                    onClicked: screens.openHomepage()
                }
            }
        }
    }
}
