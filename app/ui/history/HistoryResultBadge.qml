import QtQuick
import Tavrimex.Ui

// The result pill after an entry's title: performed green, ignored orange, failed in the
// error colour; the fill is the same colour, faint.
Rectangle {
    id: badge
    property int result: 0
    property string label
    readonly property color ink: result === HistoryEntryListModel.Performed ? Theme.success
                                : result === HistoryEntryListModel.Ignored ? Theme.warning : Theme.error

    implicitWidth: text.implicitWidth + 2 * Theme.spacingS
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: Theme.alpha(ink, Theme.dark ? 0.22 : 0.12)

    AppText {
        id: text
        objectName: "historyBadgeText"
        anchors.centerIn: parent
        text: badge.label
        color: badge.ink
        textStyle: Theme.labelSmall
    }
}
