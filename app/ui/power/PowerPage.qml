import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The power tab: the keep-awake banner, the list header with the scan button and the type
// filter, the placeholder while scanning or empty, the computers that can take a power
// action (paired ones online or not, unpaired peers online, this computer), and the
// collapsible section of hidden ones. Pull down or press the scan button to scan again.
// The shell calls actionButtonClicked() for the tab's quick options.
// One list: the banner, the header and the placeholder are its header, the hidden section's
// toggle and hidden rows are rows of the tab's listRows, the section's hint its footer, so
// only the tiles in view (and a few past its edges) exist, and they are reused as it scrolls.
Item {
    id: page
    objectName: "powerPage"

    readonly property PowerTabModel tab: screens.tab
    readonly property bool sectionOpen: tab ? tab.hiddenSectionOpen : false
    // The placeholder's state as the last synced frame set it.
    property bool placeholderShown: true
    property bool placeholderAnimates: false
    // Room below the list's end for the shell's action button and a shown toast (0 while neither).
    property real actionButtonRoom: 0
    // How far the shell's action button reaches in from the page's end side, a gap included
    // (0 while it does not show).
    property real actionButtonEndRoom: 0
    // Once the rows reach down to the action button with the list at its top, every card
    // keeps its texts (its badge) clear of the button's side: the button never covers a
    // badge at the first look, and the cards keep one width and one layout.
    readonly property real rowEndRoom: actionButtonEndRoom > 0
        && list.contentHeight > list.height - Theme.fabSize - 2 * Theme.spacingL
        ? Math.max(0, actionButtonEndRoom - (width - limiter.leftPadding - limiter.contentWidth) - Theme.spacingL) : 0

    function actionButtonClicked() { screens.openOptions() }

    PowerScreens {
        id: screens
    }

    // The content-width rule: at most 500 wide and centred, at least 16 from each side.
    ContentWidthLimiter {
        id: limiter
        availableWidth: page.width
    }

    Connections {
        target: page.tab
        function onLayoutChanged() { page.syncPlaceholder() }
        function onScrollToHiddenEndRequested() {
            scrollAnimation.to = list.originY + Math.max(0, list.contentHeight - list.height)
            scrollAnimation.restart()
        }
    }

    // The placeholder grows and fades only between two frames that both had rows; the
    // first frame with rows after an empty list switches at once.
    function syncPlaceholder() {
        if (!tab)
            return
        placeholderAnimates = tab.animatePlaceholder
        placeholderShown = tab.showPlaceholder
        Qt.callLater(function() { if (page.tab) page.tab.frameDrawn() })
    }
    Component.onCompleted: syncPlaceholder()
    onTabChanged: syncPlaceholder()

    ListView {
        id: list
        objectName: "powerList"
        anchors.fill: parent
        bottomMargin: page.actionButtonRoom
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        spacing: 10
        // Tiles leaving the view wait in a pool and come back with another row's roles.
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        model: page.tab ? page.tab.listRows : null

        // At the top (the header's top edge) as the last scroll left it. A header that grows
        // or shrinks moves the list's origin; a list at its top stays there, as a column
        // would, unless a hand or the scroll animation moves it.
        property bool atTop: true
        onContentYChanged: atTop = contentY - originY <= 0.5
        onOriginYChanged: {
            if (atTop && !dragging && !flicking && !scrollAnimation.running)
                contentY = originY
        }

        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentY"
            duration: Theme.durationExtraLong1
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.easeOut
        }

        // The hidden section's rows fade in as it opens and out as it closes.
        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationLong2 }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: Theme.durationLong2 }
        }

        header: Item {
            width: ListView.view ? ListView.view.width : 0
            // 12 above, 10 below, as between the list's rows.
            height: headerColumn.implicitHeight + 22

            Column {
                id: headerColumn
                x: limiter.leftPadding
                y: 12
                width: limiter.contentWidth
                spacing: 10

                KeepAwakeBanner {
                    width: parent.width
                    model: screens.banner
                    onStopClicked: screens.stopLocalKeepAwake()
                }

                Item {
                    objectName: "deviceListHeader"
                    width: parent.width
                    height: Theme.touchTarget
                    AppText {
                        anchors.left: parent.left
                        anchors.right: headerButtons.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("powerTab.nearbyDevices")
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        textStyle: Theme.titleMedium
                    }
                    Row {
                        id: headerButtons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        ScanRefreshButton {
                            scanning: page.tab ? page.tab.scanning : false
                            onClicked: screens.refresh()
                        }
                        DeviceTypeMenu {
                            menuModel: screens.typeMenu
                            powerScreens: screens
                        }
                    }
                }

                Item {
                    id: placeholderBox
                    objectName: "placeholderBox"
                    readonly property bool shown: page.placeholderShown
                    readonly property bool animate: page.placeholderAnimates
                    width: parent.width
                    clip: true
                    height: shown ? placeholder.implicitHeight : 0
                    opacity: shown ? 1 : 0
                    visible: height > 0
                    Behavior on height {
                        enabled: placeholderBox.animate
                        NumberAnimation { duration: Theme.durationMedium3; easing.type: Easing.OutCubic }
                    }
                    Behavior on opacity {
                        enabled: placeholderBox.animate
                        NumberAnimation { duration: Theme.durationMedium3 }
                    }
                    DevicePlaceholder {
                        id: placeholder
                        width: parent.width
                        scanning: page.tab ? page.tab.scanning : false
                    }
                }
            }
        }

        // A row is a tile or the hidden section's toggle; a row reused for the other kind
        // builds the other item.
        delegate: Item {
            id: row
            required property bool sectionToggle
            // The tab's row, which a tap names.
            required property int tabRow
            required property string alias
            required property string title
            required property string subtitle
            required property string ip
            required property bool showStatus
            required property bool online
            required property bool accentCard
            required property bool paired
            required property int deviceType
            objectName: sectionToggle ? "hiddenDevicesToggle" : "powerTile_" + alias
            x: limiter.leftPadding
            width: limiter.contentWidth
            height: content.implicitHeight
            // A tile in the pool is only culled, not hidden: hidden, Tab and the accessibility
            // tree skip it until it comes back with another row.
            ListView.onPooled: row.visible = false
            ListView.onReused: row.visible = true

            Loader {
                id: content
                width: parent.width
                sourceComponent: row.sectionToggle ? toggleItem : tileItem
            }

            Component {
                id: tileItem
                DeviceTile {
                    objectName: "deviceTile_" + row.tabRow
                    title: row.title
                    subtitle: row.subtitle
                    subtitleSecond: row.ip
                    showBadge: row.showStatus
                    online: row.online
                    accentCard: row.accentCard
                    unpaired: !row.paired
                    deviceType: row.deviceType
                    endRoom: page.rowEndRoom
                    onTapped: screens.tapRow(row.tabRow)
                }
            }

            Component {
                id: toggleItem
                Item {
                    implicitHeight: Theme.controlHeight
                    AppText {
                        anchors.left: parent.left
                        anchors.leftMargin: Theme.spacingL
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.sectionOpen ? qsTrId("powerTab.showLess") : qsTrId("powerTab.showMore")
                        color: Theme.onSurfaceVariant
                        textStyle: Theme.bodyMedium
                    }
                    ToolButton {
                        id: expandButton
                        objectName: "hiddenDevicesExpand"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.controlHeight
                        height: Theme.controlHeight
                        onClicked: if (page.tab) page.tab.toggleHiddenDevices(page.sectionOpen)
                        // A chevron: down while closed, up while open.
                        contentItem: Item {
                            Item {
                                anchors.centerIn: parent
                                width: 14
                                height: 8
                                rotation: page.sectionOpen ? 180 : 0
                                Behavior on rotation { NumberAnimation { duration: Theme.durationShort4 } }
                                ChevronMark {
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                        FocusRing {
                            shown: expandButton.visualFocus
                            targetRadius: Theme.cornerFull
                            gap: 0
                        }
                    }
                }
            }
        }

        // The hidden section's end: a hint and the guide, while it is open; 10 below its
        // last row, or 20 below the toggle when it has none.
        footer: Item {
            readonly property real gap: page.tab && page.tab.hiddenCount > 0 ? 10 : 20
            width: ListView.view ? ListView.view.width : 0
            height: (page.sectionOpen ? gap + hiddenSection.implicitHeight : 0) + Theme.spacingM

            Column {
                id: hiddenSection
                objectName: "hiddenSection"
                x: limiter.leftPadding
                y: parent.gap
                width: limiter.contentWidth
                spacing: 10
                visible: opacity > 0
                opacity: page.sectionOpen ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.durationLong2 } }

                AppText {
                    objectName: "powerListHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTrId("powerTab.emptyHint")
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyMedium
                }
                TextButton {
                    objectName: "powerNeedHelp"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTrId("powerTab.needHelp")
                    onClicked: Qt.openUrlExternally("https://www.kestro.com/tavrimex/power-guide")
                }
            }
        }
    }

    PullToRefresh {
        objectName: "powerPullToRefresh"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        flickable: list
        refreshing: screens.refreshing
        onRefreshRequested: screens.refresh()
    }
}
