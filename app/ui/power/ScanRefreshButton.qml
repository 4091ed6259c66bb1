import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The scan button: the refresh icon, or while a scan runs a 24 px ring in its place. A press
// always asks for a scan (the discovery controller skips one while another runs).
ToolButton {
    id: button
    objectName: "scanRefreshButton"
    property bool scanning: false

    ToolTip.visible: hovered
    ToolTip.text: qsTrId("common.refresh")
    icon.source: scanning ? "" : Icons.refresh
    icon.color: Theme.onSurfaceVariant
    icon.width: Theme.iconMedium
    icon.height: Theme.iconMedium

    DeterminateRing {
        objectName: "scanRefreshRing"
        anchors.centerIn: parent
        width: Theme.iconMedium
        height: Theme.iconMedium
        strokeWidth: Theme.progressStrokeWidth
        visible: button.scanning
        indeterminate: true
    }
    FocusRing {
        shown: button.visualFocus
        targetRadius: Theme.cornerFull
        gap: 0
    }
}
