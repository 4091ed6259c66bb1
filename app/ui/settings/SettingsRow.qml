import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// A list row of the settings page: icon, title, optional subtitle and a trailing control;
// the whole row is pressable when `clickable`, and then takes the keyboard focus (Tab), where
// Enter, Return or Space press it.
Item {
    id: row
    property url iconSource
    property string title
    property string subtitle
    property color titleColor: Theme.onSurface
    property bool clickable: true
    // A hint wraps to as many lines as it needs; a row that shows a value of one line (a
    // name, a number) may cut it at its end instead.
    property int subtitleLines: 0
    // Space at both ends (the dialogs' rows sit flush with their fields).
    property real inset: Theme.spacingL
    property alias trailing: trailingSlot.data
    // The row is its card's last and the card's lower corners are round: its press and hover
    // fill follows them (its card sets it).
    property real bottomRadius: 0
    readonly property bool hovered: mouse.containsMouse

    signal clicked()

    width: parent ? parent.width : 0
    implicitHeight: Math.max(Theme.listRowHeight, texts.implicitHeight + 20)
    opacity: enabled ? 1 : 0.5
    activeFocusOnTab: clickable && enabled

    Keys.onPressed: (event) => {
        if (row.clickable && row.enabled && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                            || event.key === Qt.Key_Space)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                row.clicked()
        }
    }

    // Rounded at the bottom only: the fill reaches above the row by its radius, and the part
    // above the row is cut off.
    Item {
        anchors.fill: parent
        clip: row.bottomRadius > 0
        Rectangle {
            objectName: "rowStateLayer"
            anchors.fill: parent
            anchors.topMargin: -row.bottomRadius
            radius: row.bottomRadius
            color: Theme.onSurface
            opacity: !row.clickable || !row.enabled ? 0 : mouse.pressed ? Theme.pressedOpacity : mouse.containsMouse ? Theme.hoverOpacity : 0
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: row.clickable && row.enabled
        hoverEnabled: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.clicked()
    }

    IconImage {
        id: icon
        visible: String(row.iconSource).length > 0
        anchors { left: parent.left; leftMargin: row.inset; verticalCenter: parent.verticalCenter }
        width: Theme.iconMedium
        height: Theme.iconMedium
        sourceSize.width: Theme.iconMedium
        sourceSize.height: Theme.iconMedium
        source: row.iconSource
        color: Theme.onSurfaceVariant
    }

    Column {
        id: texts
        anchors {
            left: icon.visible ? icon.right : parent.left
            leftMargin: icon.visible ? Theme.spacingL : row.inset
            right: trailingSlot.left
            rightMargin: trailingSlot.width > 0 ? Theme.spacingM : 0
            verticalCenter: parent.verticalCenter
        }
        spacing: 2
        AppText {
            objectName: "rowTitle"
            width: parent.width
            text: row.title
            wrapMode: Text.Wrap
            color: row.titleColor
            textStyle: Theme.bodyLarge
        }
        AppText {
            objectName: "rowSubtitle"
            width: parent.width
            visible: text.length > 0
            text: row.subtitle
            wrapMode: row.subtitleLines === 1 ? Text.NoWrap : Text.Wrap
            maximumLineCount: row.subtitleLines > 0 ? row.subtitleLines : undefined
            elide: row.subtitleLines > 0 ? Text.ElideRight : Text.ElideNone
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodyMedium
        }
    }

    Item {
        id: trailingSlot
        anchors { right: parent.right; rightMargin: row.inset; verticalCenter: parent.verticalCenter }
        width: childrenRect.width
        height: childrenRect.height
    }

    // Inside the row: rows sit flush with their card's edges.
    FocusRing {
        shown: row.activeFocus
        targetRadius: Theme.cornerSmall
        gap: 0
    }
}
