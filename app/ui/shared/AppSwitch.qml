import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The app's one switch, on every screen: a Material 3 track and thumb of its own (Qt 6.4's
// Material switch is the older design and draws its handle through an effect). On, the thumb
// stands at the track's end, off at its start: right and left, mirrored under right-to-left
// text. Its focus mark rings the track.
Switch {
    id: control
    implicitWidth: 52
    implicitHeight: 32
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    spacing: 0

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 52
        implicitHeight: 32
        x: 0
        y: Math.round((control.height - height) / 2)
        radius: Theme.cornerLarge
        opacity: control.enabled ? 1 : 0.38
        color: control.checked ? Theme.primary : Theme.surfaceContainerHighest
        border.width: control.checked ? 0 : 2
        border.color: Theme.outline
        Rectangle {
            objectName: "switchThumb"
            readonly property real size: control.checked ? 24 : 16
            // From the track's start: near its end when on.
            readonly property real fromStart: control.checked ? parent.width - size - 4 : 8
            width: size
            height: size
            radius: size / 2
            anchors.verticalCenter: parent.verticalCenter
            x: control.mirrored ? parent.width - size - fromStart : fromStart
            color: control.checked ? Theme.onPrimary : Theme.outline
            Behavior on x { NumberAnimation { duration: Theme.durationShort2 } }
        }
    }
    contentItem: null

    FocusRing {
        target: control.indicator
        shown: control.visualFocus
        targetRadius: Theme.cornerFull
        gap: 0
    }
}
