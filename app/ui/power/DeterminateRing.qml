import QtQuick
import Tavrimex.Ui

// A circular progress ring: the share `value` (0..1) of the circle drawn clockwise from the
// top, over a faint track; `indeterminate` turns it into a spinning quarter arc. Qt 6.4's
// Material has no determinate circular indicator, hence our own.
Item {
    id: ring
    property real value: 0
    property bool indeterminate: false
    property real strokeWidth: Theme.progressStrokeWidth
    property color color: Theme.primary
    property color trackColor: Theme.alpha(color, 0.2)
    property bool roundCap: false

    implicitWidth: Theme.iconMedium
    implicitHeight: Theme.iconMedium

    RingArc {
        anchors.fill: parent
        sweep: ring.indeterminate ? 0.25 : ring.value
        strokeWidth: ring.strokeWidth
        color: ring.color
        trackColor: ring.trackColor
        roundCap: ring.roundCap
        RotationAnimator on rotation {
            running: ring.indeterminate && ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
