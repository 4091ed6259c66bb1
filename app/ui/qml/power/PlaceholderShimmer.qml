import QtQuick
import Tavrimex.Ui

// A shimmer over placeholder content: a soft white highlight (30 % at its peak) sweeping
// from the top left towards the right, one pass every 3 s while `running`; nothing is drawn
// while it is stopped. Place it over the placeholder and clip its parent.
Item {
    id: shimmer
    property bool running: false
    property int period: 3000
    property real strength: 0.3

    clip: true

    Rectangle {
        id: band
        visible: shimmer.running
        width: Math.max(shimmer.width, shimmer.height) * 0.6
        height: shimmer.height * 3
        y: -shimmer.height
        rotation: 20
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, shimmer.strength) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
        NumberAnimation on x {
            running: shimmer.running && shimmer.visible
            from: -band.width * 1.5
            to: shimmer.width + band.width * 0.5
            duration: shimmer.period
            loops: Animation.Infinite
        }
    }
}
