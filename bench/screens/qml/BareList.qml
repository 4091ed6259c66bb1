import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The reference for the app's lists: a ListView of `rows` plain rows of `rowHeight` with
// `rowSpacing` between them, one line of text each, in a Material window of the app's size.
ApplicationWindow {
    id: window
    property int rows: 200
    property real rowHeight: 92
    property real rowSpacing: 10

    width: 820
    height: 680
    visible: true
    title: "bare list"

    ListView {
        objectName: "bareList"
        anchors.fill: parent
        anchors.topMargin: 64
        clip: true
        spacing: window.rowSpacing
        model: window.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            x: (ListView.view.width - width) / 2
            width: Math.min(500, ListView.view.width - 32)
            height: window.rowHeight
            radius: 16
            color: "#eeeef4"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Row " + (index + 1)
                font.pixelSize: 16
            }
        }
    }
}
