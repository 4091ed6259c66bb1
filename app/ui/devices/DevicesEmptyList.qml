import QtQuick
import Tavrimex.Ui

// The devices tab without paired devices: the header first, then "No paired devices"
// centred in the space that is left.
Flickable {
    id: empty
    property Component header
    contentHeight: Math.max(height, headerLoader.height + emptyText.implicitHeight + Theme.spacingXxl)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Loader {
        id: headerLoader
        width: empty.width
        sourceComponent: empty.header
    }
    AppText {
        id: emptyText
        objectName: "devicesEmptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: headerLoader.height + Math.max(16, (empty.contentHeight - headerLoader.height - implicitHeight) / 2)
        text: qsTrId("devicesTab.noPairedDevices")
        color: Theme.onSurface
        opacity: 0.5
        textStyle: Theme.bodyLarge
    }
}
