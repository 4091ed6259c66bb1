import QtQuick
import Tavrimex.Ui

// A vertical list whose rows move by their DragHandle. The model keeps its own copy of the
// rows (ReorderListModel): a drop moves the row there at once and the model reports the move
// in the form the store takes. Rows must all be `rowHeight` high, spaced by `spacing`.
ListView {
    id: list
    property real rowHeight: Theme.listRowTwoLineHeight
    property int draggedIndex: -1

    // The drop as a list view reports it: the slot the row was dropped in front of, counted
    // before the row was taken out (ReorderListModel.drop takes this form).
    signal dropped(int oldIndex, int dropIndex)

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: draggedIndex < 0

    function beginDrag(index, target) {
        draggedIndex = index
        if (target)
            target.z = 10
    }

    function endDrag(index, target) {
        draggedIndex = -1
        if (!target)
            return
        // Rows start where the first one is (a list view puts its header above 0).
        const centre = target.mapToItem(contentItem, 0, target.height / 2).y
        const firstRow = itemAtIndex(0)
        const origin = firstRow ? firstRow.y : 0
        let to = Math.floor((centre - origin) / (rowHeight + spacing))
        to = Math.max(0, Math.min(count - 1, to))
        target.y = 0
        target.z = 0
        if (index < 0 || to === index)
            return
        // After the release has been handled: a move of the model while the row's handle
        // still holds the mouse lands the row one slot short in the view.
        const from = index
        const slot = to > index ? to + 1 : to
        Qt.callLater(function() { list.dropped(from, slot) })
    }

    // The keyboard's way to move a row: Ctrl+Up and Ctrl+Down on the focused row at `index`
    // move it one slot through the same drop a drag ends in. Call it from the row's key
    // handler; it accepts the event when it is such a key. A list view hands a moved delegate
    // the focus: a delegate whose root is a FocusScope around its focused row keeps it there.
    function moveOnKey(event, index) {
        if (!(event.modifiers & Qt.ControlModifier) || (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down))
            return false
        event.accepted = true
        const to = event.key === Qt.Key_Up ? index - 1 : index + 1
        if (draggedIndex >= 0 || to < 0 || to >= count)
            return true
        dropped(index, to > index ? to + 1 : to)
        Qt.callLater(function() { list.positionViewAtIndex(to, ListView.Contain) })
        return true
    }

    move: Transition { NumberAnimation { properties: "y"; duration: Theme.durationShort3; easing.type: Easing.OutCubic } }
    displaced: Transition { NumberAnimation { properties: "y"; duration: Theme.durationShort3; easing.type: Easing.OutCubic } }
}
