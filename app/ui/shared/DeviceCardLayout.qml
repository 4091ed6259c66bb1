import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// The card of a device row: the type icon, the title line (with an optional trailing item at
// its end) over a subtitle, and optionally a large faint watermark glyph at the top right. A
// tappable card has a faint primary border; one without a tap action is flat.
Rectangle {
    id: card
    property url typeIcon
    property string title
    property real titlePixelSize: 16
    // The subtitle's two parts, 10 pixels apart, wrapping when they do not fit one line.
    property string subtitle
    property string subtitleSecond
    property color cardColor: Theme.surfaceContainer
    property color iconColor: Theme.onSurface
    property bool tappable: false
    property url watermark
    default property alias trailing: trailingHolder.data

    signal tapped()

    implicitHeight: Math.max(60, textColumn.implicitHeight) + 24
    radius: 12
    color: cardColor
    border.width: tappable ? 1 : 0
    border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, Theme.dark ? 0.22 : 0.14)
    clip: true

    IconImage {
        objectName: "deviceCardWatermark"
        visible: card.watermark.toString().length > 0
        width: 200
        height: 200
        sourceSize: Qt.size(200, 200)
        x: card.width - width + 5
        y: -5
        source: card.watermark
        color: Theme.primary
        opacity: Theme.dark ? 0.08 : 0.045
    }

    IconImage {
        id: icon
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        width: 40
        height: 40
        sourceSize: Qt.size(40, 40)
        source: card.typeIcon
        color: card.iconColor
    }
    Column {
        id: textColumn
        anchors {
            left: icon.right; leftMargin: 16
            right: parent.right; rightMargin: 16
            verticalCenter: parent.verticalCenter
        }
        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, trailingHolder.childrenRect.height)
            Text {
                id: titleText
                objectName: "deviceCardTitle"
                anchors { left: parent.left; right: trailingHolder.left; rightMargin: 8 }
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: card.titlePixelSize
            }
            Item {
                id: trailingHolder
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: childrenRect.width
                height: childrenRect.height
            }
        }
        Flow {
            width: parent.width
            spacing: 10
            Text {
                objectName: "deviceCardSubtitle"
                text: card.subtitle
                textFormat: Text.PlainText
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Text {
                objectName: "deviceCardSubtitleSecond"
                visible: text.length > 0
                text: card.subtitleSecond
                textFormat: Text.PlainText
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
    }
}
