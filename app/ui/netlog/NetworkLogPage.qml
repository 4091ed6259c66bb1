import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The network log page: the log (oldest line first) with Copy and Clear, and the
// information about this installation with Copy and Reset, as two tabs that swipe sideways.
// Its model is request.model when the opener gives one, else the one its adapter builds from
// the window's services (the settings page opens it with none).
PageFrame {
    id: page
    objectName: "networkLogPage"
    title: qsTrId("networkLog.title")

    required property NetworkLogViewModel model
    readonly property NetworkLogViewModel vm: model ? model : screens.model
    readonly property real columnWidth: Math.min(540, width - 2 * Theme.spacingL)

    NetworkLogScreens {
        id: screens
        window: page.parent ? page.parent.Window.window : null
    }

    TabBar {
        id: tabs
        objectName: "networkLogTabs"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        currentIndex: swipe.currentIndex
        Material.accent: Theme.primary
        background: Rectangle {
            color: "transparent"
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: Theme.dividerThickness
                color: Theme.outlineVariant
            }
        }
        TabButton {
            objectName: "networkLogTabLog"
            display: AbstractButton.IconOnly
            icon.source: Icons.history
            icon.color: tabs.currentIndex === 0 ? Theme.primary : Theme.onSurfaceVariant
        }
        TabButton {
            objectName: "networkLogTabInfo"
            display: AbstractButton.IconOnly
            icon.source: Icons.info
            icon.color: tabs.currentIndex === 1 ? Theme.primary : Theme.onSurfaceVariant
        }
    }

    SwipeView {
        id: swipe
        objectName: "networkLogSwipe"
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom }
        currentIndex: tabs.currentIndex
        clip: true
        // Right to left, the list lays its pages out from its right edge, which moves as the
        // pages get their widths; it keeps the place it had and may show the other page. It is
        // placed on the current page again whenever its geometry settles (not while moving).
        function showCurrent() {
            const list = swipe.contentItem as ListView
            if (list && !list.moving)
                list.positionViewAtIndex(swipe.currentIndex, ListView.Beginning)
        }
        onWidthChanged: Qt.callLater(swipe.showCurrent)
        Connections {
            target: swipe.contentItem as ListView
            function onContentWidthChanged() { Qt.callLater(swipe.showCurrent) }
            function onOriginXChanged() { Qt.callLater(swipe.showCurrent) }
        }

        // The log tab: one row per line in a list that reuses its rows, then the empty text
        // and the buttons below the last line. The log only loses lines at its front and
        // gains them at its end, and its model says so row by row: a new line moves the rows
        // shown and binds at most the one that comes into view, instead of remaking them all.
        ListView {
            id: logTab
            objectName: "networkLogLogTab"
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            reuseItems: true
            // No current row: none is kept made out of view, and Tab stops at the list itself
            // (as at the column this list replaced), never at a line; keys do not move through it.
            currentIndex: -1
            keyNavigationEnabled: false
            model: page.vm ? page.vm.lines : null

            // The column's 16 above it and its gap before the first line.
            header: Item {
                width: 1
                height: 16 + 20
            }
            delegate: Item {
                id: line
                required property string time
                required property string text
                objectName: "networkLogLine"
                x: (logTab.width - width) / 2
                width: page.columnWidth
                height: Math.max(timeText.implicitHeight, lineText.implicitHeight) + 2
                // A row in the pool is hidden, so that Tab, the accessibility tree and the
                // drawing skip it until it comes back with a line.
                ListView.onPooled: line.visible = false
                ListView.onReused: line.visible = true
                // Both texts are anchored, so a mirrored (right-to-left) layout puts the time
                // at the line's start and wraps the text beside it.
                AppText {
                    id: timeText
                    anchors.left: parent.left
                    text: "[" + line.time + "]"
                    color: Theme.onSurface
                    textStyle: Theme.bodyMedium
                    font.weight: Font.Bold
                }
                AppText {
                    id: lineText
                    objectName: "networkLogLineText"
                    // The gap after the time, on the side mirroring puts it.
                    anchors { left: timeText.right; leftMargin: Theme.spacingXs; right: parent.right }
                    text: line.text
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    textStyle: Theme.bodyMedium
                }
            }
            footer: Item {
                width: logTab.width
                // The column's 16 below it.
                height: logEnd.implicitHeight + Theme.spacingL
                Column {
                    id: logEnd
                    x: (logTab.width - width) / 2
                    width: page.columnWidth
                    spacing: 0

                    AppText {
                        objectName: "networkLogEmpty"
                        visible: !page.vm || page.vm.empty
                        width: logEnd.width
                        topPadding: 20
                        bottomPadding: 20
                        text: qsTrId("networkLog.empty")
                        color: Theme.onSurfaceVariant
                        textStyle: Theme.bodyMedium
                    }
                    Item { width: 1; height: 20 }
                    Flow {
                        width: logEnd.width
                        spacing: 10
                        FilledButton {
                            objectName: "networkLogCopy"
                            text: qsTrId("networkLog.copy")
                            enabled: page.vm ? !page.vm.empty : false
                            onClicked: page.vm.copyLog()
                        }
                        ElevatedButton {
                            objectName: "networkLogClear"
                            text: qsTrId("networkLog.clear")
                            enabled: page.vm ? !page.vm.empty : false
                            onClicked: page.vm.clearLog()
                        }
                    }
                    Item { width: 1; height: 10 }
                }
            }
        }

        // The information tab.
        Flickable {
            id: infoTab
            objectName: "networkLogInfoTab"
            contentWidth: width
            contentHeight: infoColumn.implicitHeight + Theme.spacingXxl
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: infoColumn
                x: (infoTab.width - width) / 2
                y: 16
                width: page.columnWidth

                Repeater {
                    model: page.vm ? page.vm.diagnostics : []
                    delegate: Column {
                        id: item
                        required property var modelData
                        objectName: "diagnosticsItem"
                        width: infoColumn.width
                        Item { width: 1; height: 20 }
                        AppText {
                            objectName: "diagnosticsLabel"
                            width: parent.width
                            text: item.modelData.label
                            wrapMode: Text.Wrap
                            color: Theme.onSurface
                            textStyle: Theme.bodyMedium
                            font.weight: Font.Bold
                        }
                        AppText {
                            objectName: "diagnosticsValue"
                            width: parent.width
                            text: item.modelData.value
                            wrapMode: Text.Wrap
                            color: Theme.onSurface
                            textStyle: Theme.bodyMedium
                        }
                    }
                }
                Item { width: 1; height: 20 }
                Flow {
                    width: infoColumn.width
                    spacing: 10
                    FilledButton {
                        objectName: "networkLogCopyDiagnostics"
                        text: qsTrId("networkLog.copyDiagnostics")
                        onClicked: page.vm.copyDiagnostics()
                    }
                    FilledButton {
                        objectName: "networkLogReset"
                        destructive: true
                        text: qsTrId("common.reset")
                        onClicked: page.vm.resetSettings()
                    }
                }
                AppText {
                    objectName: "networkLogRestartNeeded"
                    visible: page.vm ? page.vm.restartNeeded : false
                    width: infoColumn.width
                    topPadding: Theme.spacingM
                    text: qsTrId("networkLog.restartNeeded")
                    wrapMode: Text.Wrap
                    color: Theme.error
                    textStyle: Theme.bodyMedium
                }
                Item { width: 1; height: 10 }
            }
        }
    }
}
