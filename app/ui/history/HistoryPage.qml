import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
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
    // Room below the list's end for the shell's action button and a shown toast (0 while neither).
    property real actionButtonRoom: 0
    // How far the shell's action button reaches in from the page's end side, a gap included
    // (0 while it does not show). Once the rows reach down to it with the list at its top,
    // every row keeps its menu button's glyph clear of the button's side (the edge of the
    // button's touch area may lie under it, so the texts keep what room they can).
    property real actionButtonEndRoom: 0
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
        anchors.topMargin: Theme.spacingS
        height: implicitHeight
        sidePadding: page.cardLayout ? 0 : Theme.spacingL
        viewModel: page.viewModel
    }

    Column {
        objectName: "historyEmpty"
        visible: page.empty
        anchors.centerIn: list
        spacing: Theme.spacingL
        IconImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 128
            height: 128
            sourceSize.width: 128
            sourceSize.height: 128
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

    HistoryList {
        id: list
        anchors.top: chipRow.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingXs
        visible: !page.empty
        spacing: page.cardLayout ? Theme.spacingS : 0
        // Room below the last row: for the selection bar while it shows, else for the action
        // button, and at least the wide layout's end margin.
        bottomMargin: page.selectionMode ? 88 : Math.max(page.actionButtonRoom, page.wideWindow ? Theme.spacingL : 0)
        model: page.viewModel ? page.viewModel.entries : null
        rowX: page.contentX
        rowWidth: page.contentWidth
        rowEndRoom: page.actionButtonEndRoom > 0 && contentHeight > height - Theme.fabSize - 2 * Theme.spacingL
            ? Math.max(0, page.actionButtonEndRoom - (page.width - page.contentX - page.contentWidth) - Theme.spacingXs - Theme.spacingL) : 0
        cardLayout: page.cardLayout
        selectionMode: page.selectionMode

        delegate: HistoryEntryRow {
            id: entryRow
            readonly property HistoryList list: entryRow.ListView.view as HistoryList
            x: entryRow.list ? entryRow.list.rowX : 0
            width: entryRow.list ? entryRow.list.rowWidth : 0
            objectName: "historyRow_" + entryRow.index
            card: entryRow.list ? entryRow.list.cardLayout : true
            endRoom: entryRow.list ? entryRow.list.rowEndRoom : 0
            selecting: entryRow.list ? entryRow.list.selectionMode : false
            onTapped: entryRow.list.rowTapped(entryRow)
            onToggled: entryRow.list.rowToggled(entryRow)
            onLongPressed: entryRow.list.rowLongPressed(entryRow)
            onMenuRequested: entryRow.list.rowMenuRequested(entryRow)
            // A row in the pool is only culled, not hidden: hidden, Tab and the accessibility
            // tree skip it and it draws nothing until it comes back with an entry.
            ListView.onPooled: {
                entryRow.visible = false
                entryRow.list.rowPooled(entryRow)
            }
            ListView.onReused: entryRow.visible = true
        }

        onRowTapped: (entryRow) => page.selectionMode ? page.viewModel.toggleSelection(entryRow.entryId)
                                                      : page.viewModel.openDetails(entryRow.index)
        onRowToggled: (entryRow) => page.viewModel.toggleSelection(entryRow.entryId)
        onRowLongPressed: (entryRow) => page.viewModel.longPress(entryRow.entryId)
        onRowMenuRequested: (entryRow) => page.openRowMenu(entryRow)
        // A row put back into the pool takes its menu with it.
        onRowPooled: (entryRow) => {
            if (rowMenu.row === entryRow)
                rowMenu.close()
        }
    }

    // The row menu, one for the whole list: opened below the button of the row that asks for
    // it, acting on that row's entry as the row stands when an item is chosen.
    function openRowMenu(entryRow: HistoryEntryRow) {
        rowMenu.row = entryRow
        rowMenu.parent = entryRow.menuButton
        rowMenu.y = entryRow.menuButton.height
        rowMenu.open()
    }

    Menu {
        id: rowMenu
        objectName: "historyRowMenu"
        property HistoryEntryRow row: null
        // The one Escape route: the navigator closes the menu, not the menu itself.
        closePolicy: Popup.CloseOnPressOutside
        onAboutToShow: UiContext.navigator.push(rowMenu, RouteStack.Dialog)
        onAboutToHide: UiContext.navigator.remove(rowMenu)
        background: Rectangle {
            implicitWidth: 200
            radius: Theme.cornerExtraSmall
            color: Theme.surfaceContainer
            border.width: Theme.outlineWidth
            border.color: Theme.alpha(Theme.outline, 0.3)
        }
        MenuItem {
            objectName: "historyRowRepeat"
            height: Theme.touchTarget
            text: qsTrId("historyTab.repeat")
            icon.source: Icons.replay
            icon.color: Theme.onSurface
            onTriggered: if (rowMenu.row) page.viewModel.repeat(rowMenu.row.index)
        }
        MenuItem {
            objectName: "historyRowDetails"
            height: Theme.touchTarget
            text: qsTrId("historyTab.details")
            icon.source: Icons.info
            icon.color: Theme.onSurface
            onTriggered: if (rowMenu.row) page.viewModel.openDetails(rowMenu.row.index)
        }
        MenuSeparator {
            leftPadding: Theme.spacingM
            rightPadding: Theme.spacingM
            contentItem: Rectangle {
                implicitHeight: Theme.dividerThickness
                color: Theme.outlineVariant
            }
        }
        MenuItem {
            objectName: "historyRowDelete"
            height: Theme.touchTarget
            text: qsTrId("panel.delete")
            icon.source: Icons.deleteOutline
            icon.color: Theme.error
            Material.foreground: Theme.error
            onTriggered: if (rowMenu.row) page.viewModel.deleteEntry(rowMenu.row.entryId)
        }
    }

    HistorySelectionBar {
        id: selectionBar
        shown: page.selectionMode
        selectedCount: page.viewModel ? page.viewModel.barCount : 0
        selectedCountText: page.viewModel ? page.viewModel.barCountText : ""
        totalCount: page.viewModel ? page.viewModel.barTotal : 0
        canDelete: page.viewModel ? page.viewModel.canDeleteSelection : false
        onCloseClicked: page.viewModel.endSelection()
        onSelectAllClicked: page.viewModel.selectAll()
        onInvertClicked: page.viewModel.invertSelection()
        onDeleteClicked: page.viewModel.deleteSelected()
    }
}
