import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// Whether a paired device is online: a green dot and "Online", or a dot in the error colour
// and "Offline".
Row {
    id: badge
    objectName: "deviceStatusBadge"
    property bool online: false
    spacing: 6

    IconImage {
        objectName: "deviceStatusDot"
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        sourceSize: Qt.size(10, 10)
        source: UiContext.iconSource("MI", 0xE163)
        color: badge.online ? "#4CAF50" : Theme.error
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: badge.online ? qsTrId("devicesTab.online") : qsTrId("devicesTab.offline")
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
