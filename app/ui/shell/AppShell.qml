import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The main window's frame: the five tab pages, and around them either the side panel (from
// 700 px) or the app bar, drawer and bottom bar (below it); the per-tab action button; and
// the server-failure entry once the start-up has finished without a running server. The
// decisions are the shell view model's; this file lays them out.
Item {
    id: shell
    objectName: "appShell"

    ShellScreens { id: shellScreens }
    // A pairing request brings up its page over whichever tab shows.
    PairingRequestScreens {}
    readonly property ShellViewModel vm: shellScreens.shell
    readonly property bool narrow: vm.narrow
    readonly property int panelWidth: Theme.sidePanelWidth
    readonly property int appBarHeight: Theme.appBarHeight
    readonly property int bottomBarHeight: Theme.navigationBarHeight
    // What the lists of the power, history and devices pages leave free below their end
    // while the action button shows: the button, its margin below and as much above it, so
    // the last row's controls can scroll clear of it.
    readonly property real actionButtonRoom: actionButton.visible
        ? actionButton.height + Theme.spacingL + Theme.spacingL : 0
    // How far up from the pages' bottom a toast on the bare window reaches (0 while none
    // shows); the window sets it. The lists leave room for it too, so their last row can be
    // scrolled clear of the toast while it shows.
    property real toastRoom: 0
    readonly property real listEndRoom: Math.max(actionButtonRoom, toastRoom)
    // Read again on a language change (the bindings call qsTrId).
    readonly property var tabTitles: [qsTrId("powerTab.title"), qsTrId("historyTab.title"), qsTrId("devicesTab.title"),
                                      qsTrId("settingsTab.title"), qsTrId("aboutTab.title")]

    Binding {
        target: shell.vm
        property: "windowWidth"
        value: shell.width
    }

    // A narrow window on settings or about goes to power once the frame is drawn.
    Connections {
        target: shell.Window.window
        enabled: shell.vm.powerSwitchPending
        function onFrameSwapped() { shell.vm.applyPendingPowerSwitch() }
    }
    Connections {
        target: shell.vm
        function onPowerSwitchRequested() {
            if (shell.Window.window)
                shell.Window.window.requestUpdate()
        }
        function onPageRequested(page) {
            if (page === ShellViewModel.About)
                shell.pushPage("AboutPage", -1, { screens: shellScreens })
            else
                shell.pushPage("SettingsPage", 3, {})
        }
    }

    // A page of the module by its file name. The shell names its pages by file rather than
    // by type, so that a page's QML types (and all the types they use) are loaded only once
    // the page is first made, not with the shell at start.
    function pageUrl(name) {
        return "qrc:/Tavrimex/Ui/" + name + ".qml"
    }

    // Settings and about as pages of their own over the narrow layout. Settings names itself
    // in the frame's bar, beside the back arrow; the about page shows the app's name instead.
    function pushPage(name, titleIndex, properties) {
        const component = Qt.createComponent(shell.pageUrl(name))
        if (component.status === Component.Error) {
            console.warn(component.errorString())
            return
        }
        const frame = pushedPageComponent.createObject(shell)
        if (titleIndex >= 0)
            frame.title = Qt.binding(function() { return shell.tabTitles[titleIndex] })
        const page = component.createObject(frame.contentHolder, properties)
        if (page.asPage !== undefined)
            page.asPage = true
        page.anchors.fill = frame.contentHolder
        frame.finished.connect(function() { frame.destroy() })
        frame.open()
    }
    Component {
        id: pushedPageComponent
        PageFrame {
            objectName: "shellPushedPage"
            backNavigation: true
            gradientBackground: true
            readonly property Item contentHolder: holder
            Item { id: holder; anchors.fill: parent }
        }
    }

    // The bars are declared before the pages so that Tab reaches them first, as they are
    // read (the panel at the start, the app bar at the top); they are drawn over the pages.
    // Wide layout.
    SideNavigationPanel {
        id: panel
        z: 1
        visible: !shell.narrow
        width: shell.narrow ? 0 : shell.panelWidth
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        Flickable {
            anchors.fill: parent
            contentHeight: panelList.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ShellNavigationList {
                id: panelList
                width: parent.width
                selectedIndex: shell.vm.currentTab
                showFailure: shell.vm.serverFailed
                onSelected: (index) => shell.vm.menuSelected(index, false)
            }
        }
    }

    // Narrow layout: the app bar. The narrow layout's bars and the drawer's list are made
    // the first time the window is narrow and kept from then on; a wide window's first frame
    // goes without them. (The window is made 0 wide and then given its size: not narrow yet.)
    readonly property bool laidOutNarrow: narrow && width > 0
    Loader {
        z: 1
        visible: shell.narrow
        active: shell.laidOutNarrow || item !== null
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: shell.appBarHeight
        sourceComponent: appBarComponent
    }
    Component {
        id: appBarComponent
        Item {
            id: appBar
            objectName: "appBar"
            ToolButton {
                id: menuButton
                objectName: "menuButton"
                anchors { left: parent.left; leftMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
                implicitWidth: Theme.touchTarget
                implicitHeight: Theme.touchTarget
                icon.source: Icons.menu
                icon.color: Theme.onSurface
                icon.width: Theme.iconMedium
                icon.height: Theme.iconMedium
                ToolTip.text: qsTrId("common.menu")
                ToolTip.visible: hovered
                onClicked: drawer.open()
                FocusRing {
                    shown: menuButton.visualFocus
                    targetRadius: Theme.cornerFull
                    gap: 0
                }
            }
            AppText {
                objectName: "appBarTitle"
                anchors {
                    left: menuButton.right; leftMargin: Theme.spacingS
                    right: trailingButton.left; rightMargin: Theme.spacingS
                    verticalCenter: parent.verticalCenter
                }
                text: shell.tabTitles[shell.vm.currentTab]
                elide: Text.ElideRight
                color: Theme.onSurface
                textStyle: Theme.titleLarge
            }
            ToolButton {
                id: trailingButton
                // The warning replaces the settings button while the server is not running.
                objectName: shell.vm.serverFailed ? "serverFailureButton" : "tab_settings"
                anchors { right: parent.right; rightMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
                implicitWidth: Theme.touchTarget
                implicitHeight: Theme.touchTarget
                icon.source: shell.vm.serverFailed ? Icons.warning : Icons.settings
                icon.color: shell.vm.serverFailed ? Theme.error : Theme.onSurface
                icon.width: Theme.iconMedium
                icon.height: Theme.iconMedium
                ToolTip.text: shell.vm.serverFailed ? qsTrId("common.error") : qsTrId("settingsTab.title")
                ToolTip.visible: hovered
                onClicked: {
                    if (shell.vm.serverFailed)
                        shell.vm.restartServerFromIndicator()
                    else
                        shell.vm.menuSelected(3, true)
                }
                FocusRing {
                    shown: trailingButton.visualFocus
                    targetRadius: Theme.cornerFull
                    gap: 0
                }
            }
        }
    }

    // The five pages in tab order, the current one shown; the user switches them only
    // through the navigation. (A plain item rather than a StackLayout: nothing else the
    // window shows at start needs QtQuick.Layouts.)
    Item {
        id: pages
        objectName: "shellPages"
        anchors {
            top: parent.top
            bottom: parent.bottom
            left: shell.narrow ? parent.left : panel.right
            right: parent.right
            topMargin: shell.narrow ? shell.appBarHeight : 0
            bottomMargin: shell.narrow ? shell.bottomBarHeight : 0
        }
        readonly property int currentTab: shell.vm.currentTab
        // A page is made the first time its tab is shown and kept from then on (its scroll
        // position and selection stay as the user left them).
        TabPage {
            current: pages.currentTab === ShellViewModel.PowerTab
            page: "PowerPage"
            leavesListEndRoom: true
        }
        TabPage {
            id: historyTab
            current: pages.currentTab === ShellViewModel.HistoryTab
            page: "HistoryPage"
            leavesListEndRoom: true
        }
        TabPage {
            current: pages.currentTab === ShellViewModel.DevicesTab
            page: "DevicesPage"
            leavesListEndRoom: true
        }
        TabPage {
            current: pages.currentTab === ShellViewModel.SettingsTab
            page: "SettingsPage"
        }
        TabPage {
            current: pages.currentTab === ShellViewModel.AboutTab
            page: "AboutPage"
            pageProperties: ({ screens: shellScreens })
        }
    }
    component TabPage: Loader {
        id: tab
        // True while the tab is shown; the page stays once made.
        property bool current: false
        anchors.fill: parent
        visible: current
        // The page's file, made with `pageProperties` the first time the tab is shown.
        property string page
        property var pageProperties: ({})
        // The page's list leaves room below its end for the action button and a toast.
        property bool leavesListEndRoom: false
        active: false
        onCurrentChanged: if (current) open()
        Component.onCompleted: if (current) open()
        function open() {
            if (active)
                return
            active = true
            setSource(shell.pageUrl(page), pageProperties)
        }
        Binding {
            when: tab.leavesListEndRoom && tab.item !== null
            target: tab.item
            property: "actionButtonRoom"
            value: shell.listEndRoom
        }
        // A page whose rows keep clear of the button's side learns how far in it reaches.
        Binding {
            when: tab.item !== null && "actionButtonEndRoom" in tab.item
            target: tab.item
            property: "actionButtonEndRoom"
            value: actionButton.visible ? actionButton.width + Theme.spacingL + Theme.spacingS : 0
        }
    }
    // The history page says when it is selecting entries; the clear button hides meanwhile.
    Binding {
        when: historyTab.item !== null
        target: shell.vm
        property: "historySelectionMode"
        value: historyTab.item ? historyTab.item.selectionMode : false
    }

    // The per-tab action button at the bottom end corner; Tab reaches it after the page and
    // before the bottom bar.
    FloatingActionButton {
        id: actionButton
        objectName: "actionButton"
        readonly property int kind: shell.vm.actionButton
        visible: kind !== ShellViewModel.None
        anchors {
            right: parent.right
            rightMargin: Theme.spacingL
            bottom: parent.bottom
            bottomMargin: Theme.spacingL + (shell.narrow ? shell.bottomBarHeight : 0)
        }
        icon.source: kind === ShellViewModel.QuickOptions ? Icons.tune
                   : kind === ShellViewModel.ClearHistory ? Icons.clearHistory
                   : Icons.add
        ToolTip.text: kind === ShellViewModel.QuickOptions ? qsTrId("powerTab.quickOptions")
                    : kind === ShellViewModel.ClearHistory ? qsTrId("historyTab.clear")
                    : qsTrId("devicesTab.add")
        ToolTip.visible: hovered
        onClicked: {
            const tab = pages.children[shell.vm.currentTab]
            const page = tab ? tab.item : null
            if (page && typeof page.actionButtonClicked === "function")
                page.actionButtonClicked()
        }
    }

    // Narrow layout: the bottom bar with the first three tabs.
    Loader {
        visible: shell.narrow
        active: shell.laidOutNarrow || item !== null
        anchors { bottom: parent.bottom; left: parent.left; right: parent.right }
        height: shell.bottomBarHeight
        sourceComponent: bottomBarComponent
    }
    Component {
        id: bottomBarComponent
        BottomTabBar {
            selectedIndex: shell.vm.bottomBarIndex
            destinations: [
                { name: "power", label: qsTrId("powerTab.title"), icon: Icons.power },
                { name: "history", label: qsTrId("historyTab.title"), icon: Icons.history },
                { name: "devices", label: qsTrId("devicesTab.title"), icon: Icons.devices }
            ]
            onSelected: (index) => shell.vm.switchTab(index)
        }
    }

    Drawer {
        id: drawer
        objectName: "shellDrawer"
        edge: Theme.rightToLeft ? Qt.RightEdge : Qt.LeftEdge
        width: Math.min(304, shell.width * 0.85)
        height: shell.height
        interactive: shell.narrow
        modal: true
        // Escape goes through the navigator, like every other route.
        closePolicy: Popup.CloseOnPressOutside
        Overlay.modal: Scrim {}
        padding: 0
        background: Rectangle {
            objectName: "drawerBackground"
            color: Theme.surfaceContainerLow
        }
        function dismiss() { close() }
        onAboutToShow: UiContext.navigator.push(drawer, RouteStack.Sheet)
        onAboutToHide: UiContext.navigator.remove(drawer)

        Loader {
            anchors.fill: parent
            active: shell.laidOutNarrow || item !== null
            sourceComponent: Flickable {
                contentHeight: drawerList.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ShellNavigationList {
                    id: drawerList
                    width: parent.width
                    drawerForm: true
                    selectedIndex: shell.vm.currentTab
                    onSelected: (index) => {
                        drawer.close()
                        shell.vm.menuSelected(index, true)
                    }
                }
            }
        }
        // The window getting wide leaves no drawer behind.
        Connections {
            target: shell
            function onNarrowChanged() {
                if (!shell.narrow)
                    drawer.close()
            }
        }
    }
}
