import QtQuick
import Tavrimex.Ui

// The result pill after an entry's title: performed green, ignored orange, failed in the
// error colour; the fill is the same colour, faint.
Rectangle {
    id: badge
    property int result: 0
    property string label
    readonly property color ink: result === HistoryEntryListModel.Performed ? "#4CAF50"
                                : result === HistoryEntryListModel.Ignored ? "#FF9800" : Theme.error

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(ink.r, ink.g, ink.b, Theme.dark ? 0.22 : 0.12)

    Text {
        id: text
        objectName: "historyBadgeText"
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        color: badge.ink
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
    }
}
