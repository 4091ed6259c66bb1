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
    icon.width: 24
    icon.height: 24

    DeterminateRing {
        objectName: "scanRefreshRing"
        anchors.centerIn: parent
        width: 24
        height: 24
        strokeWidth: 3
        visible: button.scanning
        indeterminate: true
    }
    FocusRing {
        shown: button.visualFocus
        targetRadius: Theme.cornerFull
        gap: 0
    }
}
