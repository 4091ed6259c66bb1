import QtQuick
import Tavrimex.Ui

// A shimmer over placeholder content: a soft white highlight (30 % at its peak) sweeping
// from the top left towards the right, one pass every 3 s while `running`; nothing is drawn
// while it is stopped. It fills a rounded rectangle of `radius`, so it keeps to the corners
// of the card it lies on without a clipping effect. The band is painted only while the
// shimmer runs; once it stops, its texture goes with it.
Item {
    id: shimmer
    property bool running: false
    property int period: 3000
    property real strength: 0.3
    property real radius: Theme.cornerLarge
    // 0..1 across one pass.
    property real phase

    visible: running && width > 0 && height > 0

    NumberAnimation on phase {
        running: shimmer.running && shimmer.visible
        from: 0
        to: 1
        duration: shimmer.period
        loops: Animation.Infinite
    }

    Loader {
        anchors.fill: parent
        active: shimmer.visible
        sourceComponent: ShimmerBand {
            phase: shimmer.phase
            strength: shimmer.strength
            radius: shimmer.radius
        }
    }
}
