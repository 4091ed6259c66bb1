import QtQuick
import Tavrimex.Ui

// The wide layout's panel beside the content: the window's gradient behind it and a faint
// divider on its inner edge. Nothing of the pages passes beneath it (they lie beside it, their
// lists clipped to them), so the gradient it shows is the window's own, not one of its own
// drawn again over it. Under right-to-left text the window mirrors its layout, so the
// panel stands at the right-hand end and its divider on its left.
Item {
    id: panel
    objectName: "sideNavigationPanel"
    default property alias content: holder.data

    Rectangle {
        objectName: "sideNavigationDivider"
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: Theme.dividerThickness
        color: Theme.outlineVariant
        opacity: 0.5
    }
    Item {
        id: holder
        anchors { fill: parent; rightMargin: 1 }
    }
}
