import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// One action of the power sheet: the icon (or, while its command runs, a ring), the label
// and a second line (the countdown, or why the action is not available). A disabled tile
// ignores taps. Its background, content and press layer change together over 200 ms. An available tile takes the keyboard focus (Tab),
// where Enter, Return or Space tap it.
Rectangle {
    id: tile
    property string label
    property url iconSource
    property bool busy: false
    property bool available: true
    property string secondLine
    property bool hasSecondLine: false

    signal tapped()

    readonly property color contentColor: available ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)
    // What the tile shows: its background, icon and texts move to their new colours together,
    // over the same 200 ms.
    property color shownContent: contentColor
    Behavior on shownContent { ColorAnimation { duration: Theme.durationShort4 } }
    property color shownLabel: available ? Theme.onSurface : contentColor
    Behavior on shownLabel { ColorAnimation { duration: Theme.durationShort4 } }
    property color shownSecondLine: available ? Theme.onSurfaceVariant : contentColor
    Behavior on shownSecondLine { ColorAnimation { duration: Theme.durationShort4 } }

    radius: Theme.cornerSmall
    activeFocusOnTab: available
    Keys.onPressed: (event) => {
        if (tile.available && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                tile.tapped()
        }
    }
    color: available ? Qt.tint(Theme.surfaceContainerLow, Theme.alpha(Theme.primary, 0.12))
                     : Theme.surfaceContainerHighest
    Behavior on color { ColorAnimation { duration: Theme.durationShort4 } }

    Column {
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingS
        spacing: Theme.spacingS
        Item {
            width: Theme.avatarSize
            height: Theme.avatarSize
            anchors.horizontalCenter: parent.horizontalCenter
            IconImage {
                anchors.fill: parent
                visible: !tile.busy
                sourceSize.width: Theme.avatarSize
                sourceSize.height: Theme.avatarSize
                source: tile.iconSource
                color: tile.shownContent
            }
            DeterminateRing {
                objectName: "powerActionRing"
                anchors.fill: parent
                visible: tile.busy
                strokeWidth: 4
                roundCap: true
                indeterminate: true
                color: tile.shownContent
            }
        }
        // The label breaks between words only (between characters in Chinese, Japanese and
        // Korean, as their own rules allow), and inside a word at a soft hyphen (U+00AD) of
        // the catalogue's text, where Qt draws a hyphen; where its longest piece is still wider
        // than the tile, the whole label shrinks until that piece fits, never below the type
        // scale's smallest label size.
        // A label written without spaces (Chinese, Japanese) that needs more than one line is
        // split into lines of about equal length, so none is left with a single character.
        AppText {
            id: labelText
            objectName: "powerActionLabel"
            // Never at the start of a line: small kana, the prolonged sound mark, closing marks.
            readonly property string noLineStart: "\u3001\u3002\uFF0C\uFF0E\uFF09\u300D\u300F\u30FC\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
            readonly property string balanced: {
                void labelMetrics.font
                const label = tile.label
                const room = width
                if (room <= 0 || /\s/.test(label) || !/[\u3040-\u30FF\u3400-\u9FFF\uF900-\uFAFF]/.test(label)
                        || labelMetrics.advanceWidth(label) <= room)
                    return label
                const chars = Array.from(label)
                for (let lines = 2; lines <= Math.min(4, chars.length); ++lines) {
                    const parts = []
                    let start = 0
                    let fits = true
                    for (let line = 0; line < lines && fits; ++line) {
                        let end = line === lines - 1 ? chars.length
                                                     : Math.round(chars.length * (line + 1) / lines)
                        // Keep a mark that may not open a line with the character before it.
                        while (end < chars.length && end > start + 1 && noLineStart.indexOf(chars[end]) >= 0)
                            ++end
                        const part = chars.slice(start, end).join("")
                        fits = part.length > 0 && labelMetrics.advanceWidth(part) <= room
                        parts.push(part)
                        start = end
                    }
                    if (fits && start === chars.length)
                        return parts.join("\n")
                }
                return label
            }
            readonly property real longestWord: {
                // Measured again when the font changes (a language switch, a new type scale).
                void labelMetrics.font
                let widest = 0
                const words = tile.label.replace(/[\u2E80-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFF00-\uFFEF]/g, " $& ")
                                        .split(/\s+/)
                for (const word of words) {
                    // A piece that ends at a soft hyphen ends its line with a hyphen.
                    const pieces = word.split("\u00AD")
                    for (let i = 0; i < pieces.length; ++i)
                        widest = Math.max(widest, labelMetrics.advanceWidth(pieces[i] + (i < pieces.length - 1 ? "-" : "")))
                }
                return widest
            }
            width: parent.width
            text: balanced
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 4
            elide: Text.ElideRight
            color: tile.shownLabel
            textStyle: Theme.labelLarge
            font.pixelSize: longestWord > width && width > 0
                            ? Math.max(Theme.labelSmall.pixelSize,
                                       Math.floor(textStyle.pixelSize * width / longestWord))
                            : textStyle.pixelSize
            // The words are measured in the label's font at its full size.
            AppText {
                id: fullSizeLabel
                visible: false
                textStyle: labelText.textStyle
            }
            FontMetrics {
                id: labelMetrics
                font: fullSizeLabel.font
            }
        }
        AppText {
            id: secondLineText
            objectName: "powerActionSecondLine"
            visible: tile.hasSecondLine
            width: parent.width
            text: tile.secondLine
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            color: tile.shownSecondLine
            textStyle: Theme.bodySmall
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Theme.primary
        opacity: area.pressed ? Theme.pressedOpacity : area.containsMouse && tile.available ? Theme.hoverOpacity : 0
        Behavior on opacity { NumberAnimation { duration: Theme.durationShort4 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: tile.available
        cursorShape: tile.available ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.tapped()
    }

    FocusRing {
        shown: tile.activeFocus
        targetRadius: tile.radius
    }
}
