import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The history page's list of entries, with what its rows need from the page. A row sees
// nothing of the file its delegate is written in; it finds this list as its ListView.view
// and reads the layout from it, and its taps come back here as signals for the page.
ListView {
    id: list
    objectName: "historyList"

    // A centred column of cards, or full-width rows.
    property real rowX: 0
    property real rowWidth: width
    // More room at the rows' end than their own (for the shell's action button).
    property real rowEndRoom: 0
    property bool cardLayout: true
    property bool selectionMode: false

    signal rowTapped(entryRow: HistoryEntryRow)
    signal rowToggled(entryRow: HistoryEntryRow)
    signal rowLongPressed(entryRow: HistoryEntryRow)
    signal rowMenuRequested(entryRow: HistoryEntryRow)
    // The row left the view for the pool of rows to reuse.
    signal rowPooled(entryRow: HistoryEntryRow)

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows leaving the view wait in a pool and come back with the next entry's roles, so a
    // scroll rebinds a few rows instead of building new ones.
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}
}
