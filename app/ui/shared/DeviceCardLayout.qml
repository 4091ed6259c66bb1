import QtQuick
import Tavrimex.Ui

// The card of a device row: the type icon, the title line (with an optional trailing item at
// its end) over a subtitle, and optionally a large faint watermark glyph at the top right. A
// tappable card is raised (elevation 8: a soft shadow and a faint primary border), shows a
// state layer under the pointer, and takes the keyboard focus (Tab), where Enter or Space
// taps it; one without a tap action is flat and borderless.
// Its icons come from UiContext.tintedIcon: every card of a list shares one image and one
// texture of each, so a card costs its items and texts, not pictures of its own.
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
    // The part of the watermark's 200-pixel square that its glyph inks (none of the glyph is
    // outside it); the whole square unless told.
    property rect watermarkInk: Qt.rect(0, 0, 200, 200)
    // More room at the texts' end than the card's padding (the list's floating button lies
    // over the card there).
    property real endRoom: 0
    default property alias trailing: trailingHolder.data
    readonly property bool hovered: area.containsMouse

    signal tapped()

    implicitHeight: Math.max(60, textColumn.implicitHeight) + 2 * Theme.spacingL
    activeFocusOnTab: tappable

    Keys.onPressed: (event) => {
        if (card.tappable && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                              || event.key === Qt.Key_Space)) {
            event.accepted = true
            card.tapped()
        }
    }

    // A raised card's surface, border and elevation (soft bands under it, 3 lower than the
    // card and a little wider) are one picture that every card in the same colours shares,
    // stretched between its corners as a BorderImage stretches it. Its geometry is
    // RaisedCardProvider's: the shadow 3 past the card's sides and 6 below it, corners of
    // radius + 4 (radius + 6 at the bottom). Only the parts of it outside the inside's two
    // fills are drawn (its edge, corners and shadow): the fills hide the rest, which the
    // renderer would otherwise shade and blend for nothing.
    Image {
        id: raisedPicture
        objectName: "deviceCardPicture"
        // Only the texture of the drawing below.
        visible: false
        source: card.tappable ? UiContext.raisedCard(surface.radius, card.cardColor,
                                                     Theme.alpha(Theme.primary, Theme.dark ? 0.22 : 0.14),
                                                     Theme.alpha(Theme.shadow, Theme.dark ? 0.10 : 0.05),
                                                     Screen.devicePixelRatio)
                              : ""
    }
    EdgeBorderImage {
        objectName: "deviceCardRaised"
        visible: card.tappable
        x: surface.x - 3
        y: surface.y
        width: surface.width + 6
        height: surface.height + 6
        source: raisedPicture
        pixelRatio: Screen.devicePixelRatio
        borderLeft: surface.radius + 4
        borderRight: surface.radius + 4
        borderTop: surface.radius + 4
        borderBottom: surface.radius + 6
        hollows: [Qt.rect(insideWide.x + 3, insideWide.y, insideWide.width, insideWide.height),
                  Qt.rect(insideTall.x + 3, insideTall.y, insideTall.width, insideTall.height)]
    }

    Rectangle {
        id: surface
        objectName: "deviceCardSurface"
        anchors.fill: parent
        radius: Theme.cornerLarge
        // A raised card's surface is the picture's.
        color: card.tappable ? "transparent" : card.cardColor

        // The picture's surface inside its border and clear of its rounded corners, again as
        // two opaque fills in the same colour: the picture is not drawn beneath them, so of it
        // only the edge, the corners and the shadow are shaded and blended. One pixel in from
        // where the picture's own fill starts, so that a card between pixels, whose picture is
        // sampled between texels, looks the same.
        Rectangle {
            id: insideWide
            objectName: "deviceCardInside"
            visible: card.tappable
            x: 2
            y: surface.radius + 1
            width: surface.width - 4
            height: surface.height - 2 * surface.radius - 2
            antialiasing: false
            color: card.cardColor
        }
        Rectangle {
            id: insideTall
            objectName: "deviceCardInside"
            visible: card.tappable
            x: surface.radius + 1
            y: 2
            width: surface.width - 2 * surface.radius - 2
            height: surface.height - 4
            antialiasing: false
            color: card.cardColor
        }

        // The glyph is 200 square, 5 past the card's top and right edges; the image is the
        // part of its inked box (watermarkInk) inside them, and Pad shows no more of it than
        // the card has room for. Every pixel of the image is blended, so none of the glyph's
        // empty margin is drawn.
        Image {
            objectName: "deviceCardWatermark"
            readonly property real inkLeft: Math.max(0, card.watermarkInk.x)
            readonly property real inkTop: Math.max(5, card.watermarkInk.y)
            readonly property real inkRight: Math.min(195, card.watermarkInk.x + card.watermarkInk.width)
            readonly property real inkBottom: card.watermarkInk.y + card.watermarkInk.height
            x: Math.max(0, surface.width - 195 + inkLeft)
            y: inkTop - 5
            width: Math.max(0, Math.min(inkRight - inkLeft, surface.width - 195 + inkRight))
            height: Math.max(0, Math.min(inkBottom - inkTop, surface.height - y))
            fillMode: Image.Pad
            horizontalAlignment: Image.AlignRight
            verticalAlignment: Image.AlignTop
            sourceSize.width: 200
            sourceSize.height: 200
            // None without a watermark: an empty icon gives an empty source.
            source: UiContext.tintedIcon(card.watermark, Theme.alpha(Theme.primary, Theme.dark ? 0.08 : 0.045),
                                         Qt.rect(inkLeft, inkTop, inkRight - inkLeft, inkBottom - inkTop))
        }

        Image {
            id: icon
            anchors { left: parent.left; leftMargin: Theme.spacingL; verticalCenter: parent.verticalCenter }
            width: Theme.avatarSize
            height: Theme.avatarSize
            sourceSize.width: Theme.avatarSize
            sourceSize.height: Theme.avatarSize
            source: UiContext.tintedIcon(card.typeIcon, card.contentColor)
        }
        Column {
            id: textColumn
            anchors {
                left: icon.right; leftMargin: Theme.spacingL
                right: parent.right; rightMargin: Theme.spacingL + card.endRoom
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
                    // A long name ("This device" in Russian beside its badge on a narrow
                    // window) shrinks, down to the title size of a list row, before it is cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.titleMedium.pixelSize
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

        // The state layer: pressed, hovered, or focused from the keyboard.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: card.contentColor
            opacity: area.pressed ? Theme.pressedOpacity
                     : area.containsMouse ? Theme.hoverOpacity
                     : card.activeFocus ? Theme.focusOpacity : 0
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

    // The keyboard focus mark, around the card (only the keyboard focuses it).
    FocusRing {
        objectName: "deviceCardFocus"
        target: surface
        shown: card.activeFocus
        targetRadius: surface.radius
    }
}
