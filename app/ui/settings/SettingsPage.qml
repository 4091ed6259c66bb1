import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The settings tab: every user setting in five section cards, the Wake-on-LAN status, and
// the entries to the network, language and colour dialogs, the network log and the welcome
// wizard. With `asPage` (the narrow layout pushes it) it brings its own gradient and title
// bar. The rows show the stored values only; every change goes through the view model.
Item {
    id: page
    objectName: "settingsPage"
    property bool asPage: false
    readonly property QtObject vm: screens.page

    function actionButtonClicked() {}
    function icon(font, glyph) { return UiContext.iconSource(font, glyph) }
    // A stored 0xAARRGGBB value as a colour (shown opaque).
    function argb(value) { return Qt.rgba(((value >> 16) & 255) / 255, ((value >> 8) & 255) / 255, (value & 255) / 255, 1) }

    SettingsScreens {
        id: screens
    }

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
        contentHeight: content.implicitHeight + content.y + (page.asPage ? 8 : 24)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // The content-width rule: at most 500 wide and centred, at least 16 from each side.
        readonly property real contentWidthLimit: Math.min(500, Math.max(0, width - 32))

        Text {
            id: pageTitle
            objectName: "settingsPageTitle"
            visible: page.asPage
            x: (scroller.width - scroller.contentWidthLimit) / 2
            y: 16
            height: visible ? 40 : 0
            width: scroller.contentWidthLimit
            text: qsTrId("settingsTab.title")
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 22
        }

        Column {
            id: content
            x: (scroller.width - width) / 2
            y: page.asPage ? pageTitle.y + pageTitle.height + 8 : 16
            width: scroller.contentWidthLimit
            spacing: 16
            enabled: page.vm !== null

            // Shown after a confirmed reset: the running app keeps its old values until the
            // next start, and nothing more is stored.
            Rectangle {
                objectName: "restartNeededBanner"
                visible: page.vm !== null && page.vm.restartNeeded
                width: parent.width
                height: visible ? restartText.implicitHeight + 24 : 0
                radius: 12
                color: Theme.errorContainer
                Text {
                    id: restartText
                    objectName: "restartNeededText"
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                    text: qsTrId("settingsTab.restartNeeded")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onErrorContainer
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }

            SettingsSectionCard {
                objectName: "sectionPower"
                title: qsTrId("powerTab.title")
                SettingsSwitchRow {
                    objectName: "settingConfirmPowerActions"
                    iconSource: page.icon("MI", 0xF47D)
                    title: qsTrId("settingsTab.confirmPowerActions")
                    subtitle: qsTrId("settingsTab.confirmPowerActionsHint")
                    value: page.vm ? page.vm.confirmPowerActions : false
                    onChanged: value => page.vm.setConfirmPowerActions(value)
                }
                SettingsSwitchRow {
                    objectName: "settingWakeOnLan"
                    iconSource: page.icon("MI", 0xE4E3)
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
                    iconSource: page.icon("MI", 0xE314)
                    title: qsTrId("settingsTab.saveHistory")
                    value: page.vm ? page.vm.saveHistory : false
                    onChanged: value => page.vm.setSaveHistory(value)
                }
                SettingsRow {
                    objectName: "settingHistoryDepth"
                    iconSource: page.icon("MDI", 0xF162A)
                    title: qsTrId("settingsTab.historyDepth")
                    subtitle: page.vm ? String(page.vm.historyDepth) : ""
                    onClicked: page.vm.editHistoryDepth()
                }
                SettingsRow {
                    id: clearRow
                    objectName: "settingClearHistory"
                    readonly property bool hasEntries: page.vm !== null && !page.vm.historyEmpty
                    iconSource: page.icon("MDI", 0xF0A7A)
                    title: qsTrId("historyTab.clearNow")
                    titleColor: hasEntries ? Theme.error
                                           : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.5)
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
                    iconSource: page.icon("MI", 0xE21A)
                    title: qsTrId("settingsTab.deviceName")
                    subtitle: page.vm ? page.vm.deviceName : ""
                    subtitleLines: 1
                    onClicked: page.vm.editDeviceName()
                }
                SettingsRow {
                    objectName: "settingNetwork"
                    iconSource: page.icon("MI", 0xE683)
                    title: qsTrId("networkSettings.title")
                    subtitle: page.vm ? String(page.vm.port) : ""
                    subtitleLines: 1
                    onClicked: screens.openNetworkSettings()
                }
                SettingsSwitchRow {
                    objectName: "settingHideUnpaired"
                    iconSource: page.icon("MI", 0xE1CB)
                    title: qsTrId("settingsTab.hideUnpaired")
                    value: page.vm ? page.vm.hideUnpaired : false
                    onChanged: value => page.vm.setHideUnpaired(value)
                }
                SettingsSwitchRow {
                    objectName: "settingBlockUnpaired"
                    iconSource: page.icon("MDI", 0xF0341)
                    title: qsTrId("settingsTab.blockUnpaired")
                    value: page.vm ? page.vm.blockUnpaired : false
                    onChanged: value => page.vm.setBlockUnpaired(value)
                }
                SettingsRow {
                    objectName: "settingNetworkLog"
                    iconSource: page.icon("MI", 0xE33D)
                    title: qsTrId("networkLog.title")
                    onClicked: screens.openNetworkLog()
                }
            }

            SettingsSectionCard {
                objectName: "sectionColors"
                title: qsTrId("settingsTab.sections.colors")
                SettingsRow {
                    objectName: "settingLanguage"
                    iconSource: page.icon("MI", 0xE57F)
                    title: qsTrId("settingsTab.language")
                    subtitle: page.vm ? page.vm.languageSubtitle : ""
                    subtitleLines: 1
                    onClicked: screens.openLanguageDialog()
                }
                SettingsThemeRow {
                    objectName: "settingTheme"
                    iconSource: page.icon("MDI", 0xF050E)
                    title: qsTrId("settingsTab.theme")
                    subtitle: page.vm ? page.vm.themeSubtitle : ""
                    mode: page.vm ? page.vm.themeMode : 0
                    onModeSelected: mode => page.vm.selectThemeMode(mode)
                    onCycled: page.vm.cycleThemeMode()
                }
                SettingsRow {
                    objectName: "settingAccentColor"
                    iconSource: page.icon("MI", 0xF4BC)
                    title: qsTrId("colorDialog.title")
                    subtitle: page.vm ? page.vm.accentSubtitle : ""
                    onClicked: screens.openColorDialog()
                    trailing: Rectangle {
                        objectName: "accentSwatch"
                        width: 48
                        height: 48
                        radius: 24
                        color: page.vm ? page.argb(page.vm.accentColor) : Theme.primary
                        border.width: 1
                        border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.2)
                    }
                }
            }

            SettingsSectionCard {
                objectName: "sectionApplication"
                title: qsTrId("settingsTab.sections.application")
                SettingsSwitchRow {
                    objectName: "settingAutostart"
                    iconSource: page.icon("MDI", 0xF0709)
                    title: qsTrId("settingsTab.autostart")
                    value: page.vm ? page.vm.autostart : false
                    onChanged: value => page.vm.setAutostart(value)
                }
                SettingsSwitchRow {
                    objectName: "settingCloseToTray"
                    iconSource: page.icon("MDI", 0xF0379)
                    title: qsTrId("settingsTab.closeToTray")
                    value: page.vm ? page.vm.closeToTray : false
                    onChanged: value => page.vm.setCloseToTray(value)
                }
                SettingsRow {
                    objectName: "settingShowWelcome"
                    iconSource: page.icon("MI", 0xE523)
                    title: qsTrId("settingsTab.showWelcome")
                    onClicked: screens.openWelcomeWizard()
                }
                SettingsRow {
                    objectName: "settingSendFeedback"
                    iconSource: page.icon("MI", 0xF04F6)
                    title: qsTrId("settingsTab.sendFeedback")
                    onClicked: screens.openFeedback()
                }
                SettingsRow {
                    objectName: "settingHomepage"
                    iconSource: page.icon("MI", 0xF128)
                    title: qsTrId("settingsTab.homepage")
                    onClicked: screens.openHomepage()
                }
            }
        }
    }
}
