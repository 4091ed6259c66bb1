import QtQuick
import Tavrimex.Ui

// The app's background gradient: top centre to bottom centre, turned by 15 degrees
// (against the reading direction), primary, surface and secondary at low opacity.
// Drawn as one rectangle with a plain vertical gradient, turned about the item's centre and
// large enough to cover the item at that angle: the gradient runs over the item's height in
// its middle and its end colours go on beyond, as a padded gradient line does.
// Every place that shows it has the surface colour beneath, so its faint stops are drawn
// already composed over that colour: an opaque fill, which the renderer draws once and skips
// wherever an opaque item lies over it, instead of blending it under everything above.
Item {
    id: root
    property bool rightToLeft: Theme.rightToLeft
    // The colour the gradient lies on.
    property color base: Theme.surface
    // The turned rectangle's side: the item's diagonal.
    readonly property real span: Math.ceil(Math.sqrt(width * width + height * height))

    // A position along the item's height as a position along the rectangle's side.
    function along(position) {
        return span > 0 ? ((span - height) / 2 + position * height) / span : position
    }

    clip: true

    Rectangle {
        objectName: "appBackgroundGradient"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: root.span
        height: root.span
        rotation: root.rightToLeft ? 15 : -15
        gradient: Gradient {
            GradientStop { position: root.along(0); color: Qt.tint(root.base, Theme.alpha(Theme.primary, 0.10)) }
            GradientStop {
                position: root.along(0.32)
                color: Qt.tint(root.base, Theme.alpha(Theme.surface, Theme.dark ? 0.06 : 0.04))
            }
            GradientStop {
                position: root.along(1)
                color: Qt.tint(root.base, Theme.alpha(Theme.secondary, Theme.dark ? 0.03 : 0.02))
            }
        }
    }
}
