import QtQuick
import Tavrimex.Ui

// One section of the settings page: an outlined card with its title and its rows.
Rectangle {
    id: card
    property string title
    default property alias rows: rowColumn.data

    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 16
    radius: Theme.cornerLarge
    color: "transparent"
    border.width: 1
    border.color: Theme.alpha(Theme.primary, Theme.dark ? 0.30 : 0.40)

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: Theme.spacingL }
        spacing: 10
        AppText {
            objectName: "sectionTitle"
            x: 16
            width: parent.width - 32
            text: card.title
            elide: Text.ElideRight
            color: Theme.onSurface
            textStyle: Theme.titleMedium
        }
        Column {
            id: rowColumn
            width: parent.width
        }
    }
}
