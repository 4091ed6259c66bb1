import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// One computer on the power tab: the type icon, the name (28 px, one line, " *" after an
// online peer that is not paired) with its status badge, and under it the model (or type)
// and the address. A paired device that is online sits on the accent card; every other on
// the surface card, both tinted like elevation 3. Tappable tiles are raised with a faint
// primary border and carry the watermark. What the tile shows is decided in C++ (the
// device tile rules); this only draws it.
Item {
    id: tile
    property string title
    property string subtitle
    property string ip
    property bool showBadge: false
    property bool online: false
    property string statusText
    property bool accentCard: false
    property bool tappable: true

    signal tapped()

    implicitHeight: Math.max(60, column.implicitHeight) + 32

    readonly property color baseColor: accentCard ? Theme.primaryContainer : Theme.surfaceContainer
    readonly property color cardColor: Qt.tint(baseColor, Qt.rgba(Theme.surfaceTint.r, Theme.surfaceTint.g, Theme.surfaceTint.b, 0.11))
    readonly property color contentColor: accentCard ? Theme.onPrimaryContainer : Theme.onSurface

    // Elevation drawn as two soft layers under a tappable card (no shader effects).
    Repeater {
        model: tile.tappable ? 3 : 0
        Rectangle {
            readonly property real spread: (index + 1) * 2
            x: card.x - spread / 2
            y: card.y + 3 - spread / 2
            width: card.width + spread
            height: card.height + spread
            radius: card.radius + spread / 2
            color: Qt.rgba(Theme.shadow.r, Theme.shadow.g, Theme.shadow.b, Theme.dark ? 0.10 : 0.05)
        }
    }

    Rectangle {
        id: card
        objectName: "powerTileCard"
        anchors.fill: parent
        radius: 16
        clip: true
        color: tile.cardColor
        border.width: tile.tappable ? 1 : 0
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, Theme.dark ? 0.22 : 0.14)

        IconImage {
            visible: tile.tappable
            x: parent.width - 200 + 5
            y: -5
            width: 200
            height: 200
            sourceSize: Qt.size(200, 200)
            source: UiContext.iconSource("MI", 0xF00B8)
            color: Theme.primary
            opacity: Theme.dark ? 0.08 : 0.045
        }

        IconImage {
            id: typeIcon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            sourceSize: Qt.size(40, 40)
            source: UiContext.iconSource("MDI", 0xF0379)
            color: tile.contentColor
        }

        Column {
            id: column
            anchors.left: typeIcon.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Item {
                width: parent.width
                height: titleText.implicitHeight
                Text {
                    id: titleText
                    objectName: "powerTileTitle"
                    anchors.left: parent.left
                    anchors.right: badge.visible ? badge.left : parent.right
                    anchors.rightMargin: badge.visible ? 8 : 0
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: tile.contentColor
                    font.family: Theme.fontFamily
                    font.pixelSize: 28
                }
                Row {
                    id: badge
                    objectName: "powerTileBadge"
                    visible: tile.showBadge
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    IconImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        sourceSize: Qt.size(10, 10)
                        source: UiContext.iconSource("MI", 0xE163)
                        color: tile.online ? "#4CAF50" : Theme.error
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.statusText
                        textFormat: Text.PlainText
                        color: tile.contentColor
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 10
                Text {
                    objectName: "powerTileSubtitle"
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    color: tile.contentColor
                    opacity: 0.8
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Text {
                    objectName: "powerTileIp"
                    text: tile.ip
                    textFormat: Text.PlainText
                    color: tile.contentColor
                    opacity: 0.8
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: tile.contentColor
            opacity: area.pressed ? 0.12 : area.containsMouse ? 0.06 : 0
        }
        MouseArea {
            id: area
            anchors.fill: parent
            enabled: tile.tappable
            hoverEnabled: true
            cursorShape: tile.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: tile.tapped()
        }
    }
}
