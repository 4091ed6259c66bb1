import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// One history entry: the action's icon, the title with the result badge, the summary, and
// at the end the row menu's button (outside selection mode) or the selection check (in it).
// A tap opens the details or, in selection mode, toggles the entry; a long press selects it.
// The row takes the keyboard focus (Tab), where Enter, Return or Space tap it.
//
// A list of a thousand entries builds and rebinds this row at every step of a scroll, so it
// is kept small: one fill for the card, the selection and the hover state together, plain
// anchors instead of positioners, and no menu of its own (menuRequested asks the page to open
// its one row menu at the button).
Item {
    id: row
    // The entry, as the list's roles give it.
    required property int index
    required property string entryId
    required property string title
    required property string summary
    required property int result
    required property string resultLabel
    required property string iconFont
    required property int iconCode
    required property bool selected
    property bool selecting: false
    // Separate rounded cards (wide) or full-width rows.
    property bool card: true
    // More room at the row's end than its own (the list's floating button lies over it there).
    property real endRoom: 0
    property int fadeDuration: Theme.durationMedium3
    readonly property Item menuButton: menuButton

    signal tapped()
    signal longPressed()
    signal toggled()
    signal menuRequested()

    implicitHeight: Math.max(Theme.listRowTwoLineHeight, textBlock.height + Theme.spacingXl)
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                row.tapped()
        }
    }

    // The primary colour over a selected row, the state layer over a hovered or pressed one:
    // drawn as one fill, the two layers composed here (over the card's surface, or over
    // whatever lies beneath a full-width row).
    readonly property real highlightOpacity: selected ? (Theme.dark ? 0.24 : 0.16) : 0
    readonly property real stateOpacity: touch.pressed ? Theme.pressedOpacity
                                       : touch.containsMouse ? Theme.hoverOpacity : 0

    function layered(under: color, underOpacity: real, over: color, overOpacity: real): color {
        const a = underOpacity + overOpacity - underOpacity * overOpacity
        if (a <= 0)
            return "transparent"
        const w = overOpacity / a
        return Qt.rgba(under.r * (1 - w) + over.r * w, under.g * (1 - w) + over.g * w,
                       under.b * (1 - w) + over.b * w, a)
    }

    Rectangle {
        objectName: "historyRowBackground"
        anchors.fill: parent
        radius: row.card ? Theme.cornerLarge : 0
        color: row.card
               ? Qt.tint(Qt.tint(Theme.surfaceContainerLow, Theme.alpha(Theme.primary, row.highlightOpacity)),
                         Theme.alpha(Theme.onSurface, row.stateOpacity))
               : row.layered(Theme.primary, row.highlightOpacity, Theme.onSurface, row.stateOpacity)
    }

    MouseArea {
        id: touch
        objectName: "historyRowTouch"
        anchors.fill: parent
        hoverEnabled: true
        pressAndHoldInterval: 500
        onClicked: row.tapped()
        onPressAndHold: row.longPressed()
    }

    IconImage {
        id: actionIcon
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.iconMedium
        height: Theme.iconMedium
        sourceSize.width: Theme.iconMedium
        sourceSize.height: Theme.iconMedium
        source: UiContext.iconSource(row.iconFont, row.iconCode)
        color: Theme.primary
    }

    // The title line over the summary, centred as one block.
    Item {
        id: textBlock
        anchors.left: actionIcon.right
        anchors.leftMargin: Theme.spacingL
        anchors.right: trailing.left
        anchors.rightMargin: Theme.spacingXs
        anchors.verticalCenter: parent.verticalCenter
        height: titleLine.height + 2 + summaryText.height

        Item {
            id: titleLine
            width: parent.width
            height: Math.max(titleText.height, badge.height)
            AppText {
                id: titleText
                objectName: "historyRowTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                // Wraps rather than cuts: a keep-awake title ends with its duration.
                width: Math.min(implicitWidth, parent.width - badge.width - Theme.spacingS)
                text: row.title
                wrapMode: Text.Wrap
                color: Theme.onSurface
                textStyle: Theme.titleMedium
            }
            HistoryResultBadge {
                id: badge
                anchors.left: titleText.right
                anchors.leftMargin: Theme.spacingS
                anchors.verticalCenter: parent.verticalCenter
                result: row.result
                label: row.resultLabel
            }
        }
        AppText {
            id: summaryText
            objectName: "historyRowSummary"
            anchors.top: titleLine.bottom
            anchors.topMargin: 2
            width: parent.width
            text: row.summary
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodyMedium
        }
    }

    // The menu button and the check cross-fade as selection mode comes and goes.
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXs + row.endRoom
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.touchTarget
        height: Theme.touchTarget

        ToolButton {
            id: menuButton
            objectName: "historyRowMenuButton"
            anchors.fill: parent
            opacity: row.selecting ? 0 : 1
            visible: opacity > 0
            enabled: !row.selecting
            Behavior on opacity { NumberAnimation { duration: row.fadeDuration } }
            icon.source: Icons.moreHoriz
            icon.color: Theme.onSurfaceVariant
            onClicked: row.menuRequested()
            FocusRing {
                shown: menuButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
        ToolButton {
            id: checkButton
            objectName: "historyRowCheck"
            anchors.fill: parent
            opacity: row.selecting ? 1 : 0
            visible: opacity > 0
            enabled: row.selecting
            Behavior on opacity { NumberAnimation { duration: row.fadeDuration } }
            icon.source: row.selected ? Icons.checkCircleOutlined : Icons.circleOutlined
            icon.color: row.selected ? Theme.primary : Theme.onSurfaceVariant
            onClicked: row.toggled()
            FocusRing {
                shown: checkButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
    }

    // Inside the row: full-width rows span the list's clipped width.
    FocusRing {
        shown: row.activeFocus
        targetRadius: row.card ? Theme.cornerLarge : 0
        gap: 0
    }
}
