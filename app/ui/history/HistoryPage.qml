import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The history tab: the chip row that filters by device, the entries (cards in a centred
// column at most 500 wide, or full-width rows in a narrow space), the empty state, and the
// selection bar. `selectionMode` says whether the user is selecting; the shell binds its
// historySelectionMode to it to hide its clear button meanwhile. The shell calls
// actionButtonClicked() for its clear button.
Item {
    id: page
    objectName: "historyPage"

    readonly property HistoryViewModel viewModel: pageModel.viewModel
    readonly property bool selectionMode: pageModel.selectionMode
    readonly property bool wideWindow: Window.window ? Window.window.width >= 700 : width >= 700
    readonly property bool cardLayout: wideWindow || width >= limiter.maxWidth

    // The content-width rule: at most 500 wide and centred, at least 16 from each side.
    ContentWidthLimiter {
        id: limiter
        availableWidth: page.width
    }
    readonly property real contentWidth: cardLayout ? limiter.contentWidth : width
    readonly property real contentX: (width - contentWidth) / 2
    readonly property bool empty: !viewModel || viewModel.visibleCount === 0

    function actionButtonClicked() {
        pageModel.clearHistory()
    }

    HistoryScreens {
        id: pageModel
    }

    HistoryChipRow {
        id: chipRow
        x: page.contentX
        width: page.contentWidth
        anchors.top: parent.top
        anchors.topMargin: 8
        height: implicitHeight
        sidePadding: page.cardLayout ? 0 : 16
        viewModel: page.viewModel
    }

    Column {
        objectName: "historyEmpty"
        visible: page.empty
        anchors.centerIn: list
        spacing: 16
        IconImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 128
            height: 128
            sourceSize: Qt.size(128, 128)
            source: Icons.databaseClock
            color: Theme.alpha(Theme.onSurface, 0.4)
        }
        AppText {
            objectName: "historyEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("historyTab.empty")
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodyLarge
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.top: chipRow.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 4
        visible: !page.empty
        clip: true
        spacing: page.cardLayout ? 8 : 0
        boundsBehavior: Flickable.StopAtBounds
        model: page.viewModel ? page.viewModel.entries : null
        ScrollBar.vertical: ScrollBar {}

        delegate: HistoryEntryRow {
            x: page.contentX
            width: page.contentWidth
            objectName: "historyRow_" + model.index
            card: page.cardLayout
            entryId: model.entryId
            title: model.title
            summary: model.summary
            result: model.result
            resultLabel: model.resultLabel
            iconFont: model.iconFont
            iconCode: model.iconCode
            selected: model.selected
            selecting: page.selectionMode
            onTapped: page.selectionMode ? page.viewModel.toggleSelection(entryId)
                                         : page.viewModel.openDetails(model.index)
            onToggled: page.viewModel.toggleSelection(entryId)
            onLongPressed: page.viewModel.longPress(entryId)
            onRepeatChosen: page.viewModel.repeat(model.index)
            onDetailsChosen: page.viewModel.openDetails(model.index)
            onDeleteChosen: page.viewModel.deleteEntry(entryId)
        }

        // Room below the last row: for the selection bar while it shows, else the wide
        // layout's end margin.
        footer: Item {
            width: list.width
            height: page.selectionMode ? 88 : page.wideWindow ? 16 : 0
        }
    }

    HistorySelectionBar {
        id: selectionBar
        shown: page.selectionMode
        selectedCount: page.viewModel ? page.viewModel.barCount : 0
        totalCount: page.viewModel ? page.viewModel.barTotal : 0
        canDelete: page.viewModel ? page.viewModel.canDeleteSelection : false
        onCloseClicked: page.viewModel.endSelection()
        onSelectAllClicked: page.viewModel.selectAll()
        onInvertClicked: page.viewModel.invertSelection()
        onDeleteClicked: page.viewModel.deleteSelected()
    }
}
