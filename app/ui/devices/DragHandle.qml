import QtQuick
import Tavrimex.Ui

// The handle a row of ReorderableItems is dragged by: pressing it and dragging moves the
// row's `target` (the row's visual, lifted while it moves); the drag starts here, never
// from the row itself.
Item {
    id: handle
    property int index: -1
    property Item target: null
    property ReorderableItems list: null

    implicitWidth: Theme.touchTarget
    implicitHeight: Theme.touchTarget

    Column {
        anchors.centerIn: parent
        spacing: 5
        Repeater {
            model: 3
            Rectangle {
                width: 22
                height: 2
                radius: Theme.cornerFull
                color: Theme.onSurfaceVariant
            }
        }
    }

    MouseArea {
        objectName: handle.objectName + "Area"
        anchors.fill: parent
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        preventStealing: true
        drag.target: handle.target
        drag.axis: Drag.YAxis
        drag.threshold: 2
        onPressed: if (handle.list) handle.list.beginDrag(handle.index, handle.target)
        onReleased: if (handle.list) handle.list.endDrag(handle.index, handle.target)
        onCanceled: if (handle.list) handle.list.endDrag(-1, handle.target)
    }
}
