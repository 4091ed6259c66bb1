import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// One action of the power sheet: the icon (or, while its command runs, a ring), the label
// and a second line (the countdown, or why the action is not available). A disabled tile
// ignores taps. Colours change over 200 ms. An available tile takes the keyboard focus (Tab),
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
        width: parent.width - 16
        spacing: Theme.spacingS
        Item {
            width: 40
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            IconImage {
                anchors.fill: parent
                visible: !tile.busy
                sourceSize.width: 40
                sourceSize.height: 40
                source: tile.iconSource
                color: tile.contentColor
            }
            DeterminateRing {
                objectName: "powerActionRing"
                anchors.fill: parent
                visible: tile.busy
                strokeWidth: 4
                roundCap: true
                indeterminate: true
                color: tile.contentColor
            }
        }
        // The label breaks between words only (between characters in Chinese, Japanese and
        // Korean, as their own rules allow); where its longest word is wider than the tile,
        // the whole label shrinks until that word fits, down to the second line's smallest size.
        AppText {
            id: labelText
            objectName: "powerActionLabel"
            readonly property real longestWord: {
                // Measured again when the font changes (a language switch, a new type scale).
                void labelMetrics.font
                let widest = 0
                const words = tile.label.replace(/[\u2E80-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFF00-\uFFEF]/g, " $& ")
                                        .split(/\s+/)
                for (const word of words)
                    widest = Math.max(widest, labelMetrics.advanceWidth(word))
                return widest
            }
            width: parent.width
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 4
            elide: Text.ElideRight
            color: tile.available ? Theme.onSurface : tile.contentColor
            textStyle: Theme.labelLarge
            font.pixelSize: longestWord > width && width > 0
                            ? Math.max(secondLineText.minimumPixelSize,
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
            color: tile.available ? Theme.onSurfaceVariant : tile.contentColor
            textStyle: Theme.bodySmall
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Theme.primary
        opacity: area.pressed ? Theme.pressedOpacity : area.containsMouse && tile.available ? Theme.hoverOpacity : 0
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
