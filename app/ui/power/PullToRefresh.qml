import QtQuick
import Tavrimex.Ui

// Pull-to-refresh over a Flickable: pulling its content down past the top edge by
// `threshold` pixels asks for a refresh once per pull; the indicator follows the pull and
// stays, spinning, while `refreshing` (until the refresh it asked for has ended). Place it
// over the Flickable's top edge.
Item {
    id: pull
    property Flickable flickable
    property bool refreshing: false
    property real threshold: 40
    // Set when the pull has asked, so one pull asks once.
    property bool armed: true

    signal refreshRequested()

    readonly property real pulled: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0

    height: 56
    visible: refreshing || pulled > 0

    Connections {
        target: pull.flickable
        function onVerticalOvershootChanged() {
            if (pull.armed && pull.flickable.dragging && pull.pulled >= pull.threshold) {
                pull.armed = false
                pull.refreshRequested()
            }
        }
        function onDraggingChanged() {
            if (!pull.flickable.dragging)
                pull.armed = true
        }
    }

    Rectangle {
        objectName: "pullToRefreshIndicator"
        width: 40
        height: 40
        radius: Theme.cornerLargeIncreased
        anchors.horizontalCenter: parent.horizontalCenter
        y: pull.refreshing ? 8 : Math.min(pull.pulled, pull.threshold) - 32
        color: Theme.surfaceContainerHigh
        opacity: pull.refreshing ? 1 : Math.min(1, pull.pulled / pull.threshold)
        DeterminateRing {
            anchors.centerIn: parent
            width: Theme.iconMedium
            height: Theme.iconMedium
            strokeWidth: Theme.progressStrokeWidth
            indeterminate: pull.refreshing
            value: Math.min(1, pull.pulled / pull.threshold)
        }
    }
}
