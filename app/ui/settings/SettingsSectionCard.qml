import QtQuick
import Tavrimex.Ui

// One section of the settings page: an outlined card with its title and its rows.
Rectangle {
    id: card
    property string title
    default property alias rows: rowColumn.data

    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + Theme.spacingL
    radius: Theme.cornerLarge
    color: "transparent"
    border.width: Theme.outlineWidth
    border.color: Theme.alpha(Theme.primary, Theme.dark ? 0.30 : 0.40)

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: Theme.spacingL }
        spacing: 10
        AppText {
            objectName: "sectionTitle"
            x: 16
            width: parent.width - 2 * Theme.spacingL
            text: card.title
            elide: Text.ElideRight
            color: Theme.onSurface
            textStyle: Theme.titleMedium
        }
        Column {
            id: rowColumn
            width: parent.width
            onPositioningComplete: card.roundLastRow()
        }
    }

    // The last shown row ends on the card's lower edge: its fill takes the card's corners
    // (just inside its border).
    function roundLastRow() {
        let last = null
        for (let i = 0; i < rowColumn.children.length; ++i) {
            if (rowColumn.children[i].visible)
                last = rowColumn.children[i]
        }
        for (let j = 0; j < rowColumn.children.length; ++j) {
            const row = rowColumn.children[j]
            if (row.bottomRadius !== undefined)
                row.bottomRadius = row === last ? card.radius - card.border.width : 0
        }
    }
}
