import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Tavrimex.Ui

// One history entry: the action's icon, the title with the result badge, the summary, and
// at the end the row menu (outside selection mode) or the selection check (in it). A tap
// opens the details or, in selection mode, toggles the entry; a long press selects it.
Item {
    id: row
    property string entryId
    property string title
    property string summary
    property int result: 0
    property string resultLabel
    property string iconFont
    property int iconCode: 0
    property bool selected: false
    property bool selecting: false
    // Separate rounded cards (wide) or full-width rows.
    property bool card: true
    property int fadeDuration: 350

    signal tapped()
    signal longPressed()
    signal toggled()
    signal repeatChosen()
    signal detailsChosen()
    signal deleteChosen()

    implicitHeight: Math.max(72, textColumn.implicitHeight + 24)

    Rectangle {
        id: background
        objectName: "historyRowBackground"
        anchors.fill: parent
        radius: row.card ? 16 : 0
        color: row.card ? Theme.surfaceContainerLow : "transparent"
        Rectangle {
            objectName: "historyRowHighlight"
            anchors.fill: parent
            radius: parent.radius
            color: Theme.primary
            opacity: row.selected ? (Theme.dark ? 0.24 : 0.16) : 0
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: touch.pressed ? Theme.pressedOpacity : touch.containsMouse ? Theme.hoverOpacity : 0
        }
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
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        sourceSize: Qt.size(24, 24)
        source: UiContext.iconSource(row.iconFont, row.iconCode)
        color: Theme.primary
    }

    Column {
        id: textColumn
        anchors.left: actionIcon.right
        anchors.leftMargin: 16
        anchors.right: trailing.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Row {
            width: parent.width
            spacing: 8
            AppText {
                id: titleText
                objectName: "historyRowTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - badge.width - parent.spacing)
                text: row.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurface
                textStyle: Theme.titleMedium
            }
            HistoryResultBadge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                result: row.result
                label: row.resultLabel
            }
        }
        AppText {
            objectName: "historyRowSummary"
            width: parent.width
            text: row.summary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodyMedium
        }
    }

    // The menu button and the check cross-fade as selection mode comes and goes.
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48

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
            onClicked: rowMenu.open()

            Menu {
                id: rowMenu
                // The one Escape route: the navigator closes the menu, not the menu itself.
                closePolicy: Popup.CloseOnPressOutside
                onAboutToShow: UiContext.navigator.push(rowMenu, RouteStack.Dialog)
                onAboutToHide: UiContext.navigator.remove(rowMenu)
                objectName: "historyRowMenu"
                y: menuButton.height
                background: Rectangle {
                    implicitWidth: 200
                    radius: Theme.cornerExtraSmall
                    color: Theme.surfaceContainer
                    border.width: 1
                    border.color: Theme.alpha(Theme.outline, 0.3)
                }
                MenuItem {
                    objectName: "historyRowRepeat"
                    height: 48
                    text: qsTrId("historyTab.repeat")
                    icon.source: Icons.replay
                    icon.color: Theme.onSurface
                    onTriggered: row.repeatChosen()
                }
                MenuItem {
                    objectName: "historyRowDetails"
                    height: 48
                    text: qsTrId("historyTab.details")
                    icon.source: Icons.info
                    icon.color: Theme.onSurface
                    onTriggered: row.detailsChosen()
                }
                MenuSeparator {
                    leftPadding: 12
                    rightPadding: 12
                    contentItem: Rectangle {
                        implicitHeight: 1
                        color: Theme.outlineVariant
                    }
                }
                MenuItem {
                    id: deleteItem
                    objectName: "historyRowDelete"
                    height: 48
                    text: qsTrId("panel.delete")
                    icon.source: Icons.deleteOutline
                    icon.color: Theme.error
                    Material.foreground: Theme.error
                    onTriggered: row.deleteChosen()
                }
            }
        }
        ToolButton {
            objectName: "historyRowCheck"
            anchors.fill: parent
            opacity: row.selecting ? 1 : 0
            visible: opacity > 0
            enabled: row.selecting
            Behavior on opacity { NumberAnimation { duration: row.fadeDuration } }
            icon.source: row.selected ? Icons.checkCircleOutlined : Icons.circleOutlined
            icon.color: row.selected ? Theme.primary : Theme.onSurfaceVariant
            onClicked: row.toggled()
        }
    }
}
