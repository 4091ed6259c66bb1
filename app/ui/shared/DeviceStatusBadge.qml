import QtQuick
import Tavrimex.Ui

// Whether a paired device is online: a green dot and "Online", or a dot in the error colour
// and "Offline".
Row {
    id: badge
    objectName: "deviceStatusBadge"
    property bool online: false
    property color labelColor: Theme.onSurface
    spacing: 6

    Image {
        objectName: "deviceStatusDot"
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        sourceSize.width: 10
        sourceSize.height: 10
        source: UiContext.tintedIcon(Icons.dot, badge.online ? Theme.success : Theme.error)
    }
    AppText {
        anchors.verticalCenter: parent.verticalCenter
        text: badge.online ? qsTrId("devicesTab.online") : qsTrId("devicesTab.offline")
        color: badge.labelColor
    }
}
