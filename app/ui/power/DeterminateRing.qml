import QtQuick
import QtQuick.Shapes
import Tavrimex.Ui

// A circular progress ring: the share `value` (0..1) of the circle drawn clockwise from the
// top, over a faint track; `indeterminate` turns it into a spinning quarter arc. Qt 6.4's
// Material has no determinate circular indicator, hence our own.
Item {
    id: ring
    property real value: 0
    property bool indeterminate: false
    property real strokeWidth: 3
    property color color: Theme.primary
    property color trackColor: Theme.alpha(color, 0.2)
    property bool roundCap: false

    implicitWidth: 24
    implicitHeight: 24

    readonly property real radius: Math.max(0, Math.min(width, height) / 2 - strokeWidth / 2)
    readonly property real shownValue: indeterminate ? 0.25 : Math.max(0, Math.min(1, value))

    Shape {
        id: shape
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: ring.trackColor
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ring.roundCap ? ShapePath.RoundCap : ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * ring.shownValue
            }
        }
        RotationAnimator on rotation {
            running: ring.indeterminate && ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
