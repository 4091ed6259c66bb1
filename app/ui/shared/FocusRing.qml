import QtQuick
import Tavrimex.Ui

// The keyboard focus mark of every control: a ring in the primary colour just outside the
// control, shown while `shown` (bound to the control's visualFocus, or to activeFocus for an
// item that only the keyboard can focus). A child or a sibling of the control, over its
// content; it follows the control's corners. Controls flush with the edge of a clipped list
// put it inside themselves (`gap` 0).
Rectangle {
    id: ring
    objectName: "focusRing"
    property Item target: parent
    property bool shown: false
    // The control's own corner radius, which the ring follows from outside.
    property real targetRadius: 0
    property real gap: Theme.focusRingGap
    // The primary colour, or on a surface of that colour the colour drawn on it.
    property color ringColor: Theme.primary

    anchors.fill: target
    anchors.margins: -ring.gap
    visible: shown
    z: 1
    radius: ring.targetRadius + ring.gap
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: ring.ringColor
}
