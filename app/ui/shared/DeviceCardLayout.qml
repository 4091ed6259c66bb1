import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// The card of a device row: the type icon, the title line (with an optional trailing item at
// its end) over a subtitle, and optionally a large faint watermark glyph at the top right. A
// tappable card is raised (elevation 8: a soft shadow and a faint primary border) and shows
// a state layer under the pointer; one without a tap action is flat and borderless.
Item {
    id: card
    property url typeIcon
    property string title
    property font titleStyle: Theme.bodyLarge
    // The subtitle's two parts, 10 pixels apart, wrapping when they do not fit one line.
    property string subtitle
    property string subtitleSecond
    property color cardColor: Theme.surfaceContainer
    // The icon's, the texts' and the state layer's colour.
    property color contentColor: Theme.onSurface
    property bool tappable: false
    property url watermark
    default property alias trailing: trailingHolder.data

    signal tapped()

    implicitHeight: Math.max(60, textColumn.implicitHeight) + 2 * Theme.spacingL

    // The elevation drawn as soft layers under the card (no shader effects).
    Repeater {
        model: card.tappable ? 3 : 0
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 2
            x: surface.x - spread / 2
            y: surface.y + 3 - spread / 2
            width: surface.width + spread
            height: surface.height + spread
            radius: surface.radius + spread / 2
            color: Theme.alpha(Theme.shadow, Theme.dark ? 0.10 : 0.05)
        }
    }

    Rectangle {
        id: surface
        objectName: "deviceCardSurface"
        anchors.fill: parent
        radius: Theme.cornerLarge
        color: card.cardColor
        border.width: card.tappable ? 1 : 0
        border.color: Theme.alpha(Theme.primary, Theme.dark ? 0.22 : 0.14)
        clip: true

        IconImage {
            objectName: "deviceCardWatermark"
            visible: card.watermark.toString().length > 0
            width: 200
            height: 200
            sourceSize: Qt.size(200, 200)
            x: surface.width - width + 5
            y: -5
            source: card.watermark
            color: Theme.primary
            opacity: Theme.dark ? 0.08 : 0.045
        }

        IconImage {
            id: icon
            anchors { left: parent.left; leftMargin: Theme.spacingL; verticalCenter: parent.verticalCenter }
            width: 40
            height: 40
            sourceSize: Qt.size(40, 40)
            source: card.typeIcon
            color: card.contentColor
        }
        Column {
            id: textColumn
            anchors {
                left: icon.right; leftMargin: Theme.spacingL
                right: parent.right; rightMargin: Theme.spacingL
                verticalCenter: parent.verticalCenter
            }
            spacing: 2
            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, trailingHolder.childrenRect.height)
                AppText {
                    id: titleText
                    objectName: "deviceCardTitle"
                    anchors { left: parent.left; right: trailingHolder.left; rightMargin: trailingHolder.width > 0 ? Theme.spacingS : 0 }
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: card.contentColor
                    textStyle: card.titleStyle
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
                AppText {
                    objectName: "deviceCardSubtitle"
                    text: card.subtitle
                    color: card.contentColor
                    opacity: 0.8
                }
                AppText {
                    objectName: "deviceCardSubtitleSecond"
                    visible: text.length > 0
                    text: card.subtitleSecond
                    color: card.contentColor
                    opacity: 0.8
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: card.contentColor
            opacity: area.pressed ? Theme.pressedOpacity : area.containsMouse ? Theme.hoverOpacity : 0
        }
        MouseArea {
            id: area
            anchors.fill: parent
            enabled: card.tappable
            hoverEnabled: true
            cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: card.tapped()
        }
    }
}
