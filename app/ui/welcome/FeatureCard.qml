import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// One page of the welcome wizard: an icon tile, then, pushed to the bottom, the title and the
// description, on a raised card (tinted surface, a primary border and a soft shadow below).
Item {
    id: root
    property url iconSource
    property string title
    property string description

    // Outer margin: 6 left, 12 top, 6 right, 36 bottom.
    readonly property real shadowAlpha: Theme.dark ? 0.20 : 0.10

    implicitWidth: 320
    implicitHeight: 360

    // The shadow: layers widening and fading around an offset of 12 below the card, standing
    // in for a blur of radius 24.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 4
            x: card.x - spread / 2
            y: card.y + 12 - spread / 2
            width: card.width + spread
            height: card.height + spread
            radius: card.radius + spread / 2
            color: Theme.alpha(Theme.shadow, root.shadowAlpha / 6)
        }
    }

    Rectangle {
        id: card
        objectName: "featureCard"
        x: 6
        y: 12
        width: root.width - 12
        height: root.height - 12 - 36
        radius: Theme.cornerExtraLarge
        // The surface raised to level 3 (6 pixels: 11 % of the surface tint).
        color: Theme.elevated(Theme.surface, 6)
        border.width: Theme.outlineWidth
        border.color: Theme.alpha(Theme.primary, 0.25)

        Item {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingXl
            anchors.topMargin: Theme.spacingXl
            anchors.rightMargin: Theme.spacingXl
            anchors.bottomMargin: 20

            // At the card's start side, like its text: anchors follow a mirrored layout.
            Rectangle {
                id: tile
                objectName: "featureCardTile"
                anchors.left: parent.left
                anchors.top: parent.top
                width: Theme.iconLarge + 2 * 14
                height: width
                radius: Theme.cornerLargeIncreased
                color: Theme.secondaryContainer
                IconImage {
                    anchors.centerIn: parent
                    width: Theme.iconLarge
                    height: Theme.iconLarge
                    sourceSize.width: Theme.iconLarge
                    sourceSize.height: Theme.iconLarge
                    source: root.iconSource
                    color: Theme.onSecondaryContainer
                }
            }

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: Theme.spacingM
                AppText {
                    objectName: "featureCardTitle"
                    width: parent.width
                    // Chinese and Japanese titles come with their line breaks joined by phrase
                    // and word (the catalogue's doing).
                    text: root.title
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    textStyle: Theme.headlineSmall
                    font.weight: Font.Bold
                }
                AppText {
                    objectName: "featureCardDescription"
                    width: parent.width
                    text: root.description
                    wrapMode: Text.Wrap
                    lineHeight: 1.45
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyLarge
                }
            }
        }
    }
}
