import QtQuick
import QtQuick.Shapes
import Tavrimex.Ui

// The app's background gradient: top centre to bottom centre, turned by 15 degrees
// (against the reading direction), primary, surface and secondary at low opacity.
Shape {
    id: root
    property bool rightToLeft: Theme.rightToLeft
    readonly property real angle: (rightToLeft ? 15 : -15) * Math.PI / 180
    // The gradient line through the centre, rotated, as long as the item is high.
    readonly property real halfX: Math.sin(-angle) * height / 2
    readonly property real halfY: Math.cos(angle) * height / 2

    function withAlpha(c, a) { return Theme.alpha(c, a) }

    ShapePath {
        strokeColor: "transparent"
        strokeWidth: 0
        fillGradient: LinearGradient {
            x1: root.width / 2 - root.halfX
            y1: root.height / 2 - root.halfY
            x2: root.width / 2 + root.halfX
            y2: root.height / 2 + root.halfY
            spread: ShapeGradient.PadSpread
            GradientStop { position: 0; color: root.withAlpha(Theme.primary, 0.10) }
            GradientStop { position: 0.32; color: root.withAlpha(Theme.surface, Theme.dark ? 0.06 : 0.04) }
            GradientStop { position: 1; color: root.withAlpha(Theme.secondary, Theme.dark ? 0.03 : 0.02) }
        }
        startX: 0
        startY: 0
        PathLine { x: root.width; y: 0 }
        PathLine { x: root.width; y: root.height }
        PathLine { x: 0; y: root.height }
        PathLine { x: 0; y: 0 }
    }
}
