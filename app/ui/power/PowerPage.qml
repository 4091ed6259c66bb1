import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The power tab: the keep-awake banner, the list header with the scan button and the type
// filter, the placeholder while scanning or empty, the computers that can take a power
// action (paired ones online or not, unpaired peers online, this computer), and the
// collapsible section of hidden ones. Pull down or press the scan button to scan again.
// The shell calls actionButtonClicked() for the tab's quick options.
Item {
    id: page
    objectName: "powerPage"

    readonly property PowerTabModel tab: screens.tab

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
            scrollAnimation.to = Math.max(0, list.contentHeight - list.height)
            scrollAnimation.restart()
        }
    }

    // The placeholder grows and fades only between two frames that both had rows; the
    // first frame with rows after an empty list switches at once.
    function syncPlaceholder() {
        if (!tab)
            return
        placeholderBox.animate = tab.animatePlaceholder
        placeholderBox.shown = tab.showPlaceholder
        Qt.callLater(function() { if (page.tab) page.tab.frameDrawn() })
    }
    Component.onCompleted: syncPlaceholder()
    onTabChanged: syncPlaceholder()

    Flickable {
        id: list
        objectName: "powerList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 24
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentY"
            duration: Theme.durationExtraLong1
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.easeOut
        }

        Column {
            id: content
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
                height: 48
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
                property bool shown: true
                property bool animate: false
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

            // One tile per row. A hidden row's tile moves into the hidden section (after the
            // Repeater has placed it here); the rows are rebuilt whenever one changes section,
            // so both keep the model's order.
            Repeater {
                model: page.tab
                delegate: DeviceTile {
                    id: tile
                    required property int index
                    // The row's roles; several share a name with the tile's own properties.
                    required property var model
                    readonly property Item home: model.hidden ? hiddenRows : content
                    objectName: "powerTile_" + model.alias
                    visible: parent === home
                    width: content.width
                    typeIcon: Icons.monitor
                    title: model.title
                    subtitle: model.subtitle
                    subtitleSecond: model.ip
                    showBadge: model.showStatus
                    online: model.online
                    accentCard: model.accentCard
                    onTapped: screens.tapRow(index)
                    Binding {
                        target: tile
                        property: "parent"
                        value: tile.home
                        delayed: true
                    }
                }
            }

            Item {
                objectName: "hiddenDevicesToggle"
                width: parent.width
                height: 40
                AppText {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.tab && page.tab.hiddenSectionOpen ? qsTrId("powerTab.showLess") : qsTrId("powerTab.showMore")
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyMedium
                }
                ToolButton {
                    id: expandButton
                    objectName: "hiddenDevicesExpand"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    onClicked: if (page.tab) page.tab.toggleHiddenDevices(page.tab.hiddenSectionOpen)
                    // A chevron: down while closed, up while open.
                    contentItem: Item {
                        Item {
                            anchors.centerIn: parent
                            width: 14
                            height: 8
                            rotation: page.tab && page.tab.hiddenSectionOpen ? 180 : 0
                            Behavior on rotation { NumberAnimation { duration: Theme.durationShort4 } }
                            Rectangle {
                                x: 0; y: 2; width: 9; height: 2; radius: Theme.cornerFull
                                color: Theme.onSurfaceVariant
                                rotation: 40
                                transformOrigin: Item.Left
                            }
                            Rectangle {
                                x: 14 - 9; y: 2; width: 9; height: 2; radius: Theme.cornerFull
                                color: Theme.onSurfaceVariant
                                rotation: -40
                                transformOrigin: Item.Right
                            }
                        }
                    }
                }
            }

            Column {
                id: hiddenSection
                objectName: "hiddenSection"
                width: parent.width
                spacing: 10
                readonly property bool open: page.tab ? page.tab.hiddenSectionOpen : false
                visible: opacity > 0
                opacity: open ? 1 : 0
                height: open ? implicitHeight : 0
                Behavior on opacity { NumberAnimation { duration: Theme.durationLong2 } }

                Column {
                    id: hiddenRows
                    width: parent.width
                    spacing: parent.spacing
                }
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
