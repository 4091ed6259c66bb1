import QtQuick
import QtQuick.Shapes
import Tavrimex.Ui

// A shimmer over placeholder content: a soft white highlight (30 % at its peak) sweeping
// from the top left towards the right, one pass every 3 s while `running`; nothing is drawn
// while it is stopped. It fills a rounded rectangle of `radius`, so it keeps to the corners
// of the card it lies on without a clipping effect.
Shape {
    id: shimmer
    property bool running: false
    property int period: 3000
    property real strength: 0.3
    property real radius: Theme.cornerLarge
    // 0..1 across one pass.
    property real phase

    readonly property real bandWidth: Math.max(120, width * 0.4)
    readonly property real bandStart: -bandWidth + phase * (width + bandWidth)
    readonly property real r: Math.min(radius, width / 2, height / 2)

    visible: running && width > 0 && height > 0

    NumberAnimation on phase {
        running: shimmer.running && shimmer.visible
        from: 0
        to: 1
        duration: shimmer.period
        loops: Animation.Infinite
    }

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            // Slanted: the band leans back towards the top left.
            x1: shimmer.bandStart
            y1: 0
            x2: shimmer.bandStart + shimmer.bandWidth
            y2: shimmer.height * 0.4
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, shimmer.strength) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
        startX: shimmer.r
        startY: 0
        PathLine { x: shimmer.width - shimmer.r; y: 0 }
        PathArc { x: shimmer.width; y: shimmer.r; radiusX: shimmer.r; radiusY: shimmer.r }
        PathLine { x: shimmer.width; y: shimmer.height - shimmer.r }
        PathArc { x: shimmer.width - shimmer.r; y: shimmer.height; radiusX: shimmer.r; radiusY: shimmer.r }
        PathLine { x: shimmer.r; y: shimmer.height }
        PathArc { x: 0; y: shimmer.height - shimmer.r; radiusX: shimmer.r; radiusY: shimmer.r }
        PathLine { x: 0; y: shimmer.r }
        PathArc { x: shimmer.r; y: 0; radiusX: shimmer.r; radiusY: shimmer.r }
    }
}
