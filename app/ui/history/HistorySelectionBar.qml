import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The bar that floats over the bottom of the history page in selection mode: close, the
// selected count, delete and a menu with "Select all" and "Invert selection". It stays in
// the tree while hidden so that it can slide and fade in and out; hidden, it takes no input.
Item {
    id: bar
    objectName: "historySelectionBar"
    property bool shown: false
    property int selectedCount: 0
    // The count as shown, in the language's digits.
    property string selectedCountText: String(selectedCount)
    property int totalCount: 0
    property bool canDelete: false
    readonly property color fill: Theme.dark ? Theme.primaryContainer : Theme.primary
    readonly property color ink: Theme.dark ? Theme.onPrimaryContainer : Theme.onPrimary
    readonly property color iconInk: Theme.alpha(ink, 205 / 255)
    readonly property color disabledInk: Theme.alpha(ink, 80 / 255)
    // Showing and hiding: 350 ms, ease-out cubic (0.215, 0.61, 0.355, 1.0).
    property int animationDuration: Theme.durationMedium3

    signal closeClicked()
    signal selectAllClicked()
    signal invertClicked()
    signal deleteClicked()

    height: Theme.appBarHeight
    width: limiter.contentWidth
    // At most 500 wide, at least 16 from the page's sides.
    ContentWidthLimiter {
        id: limiter
        availableWidth: bar.parent ? bar.parent.width : limiter.maxWidth
    }
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: Theme.spacingL

    opacity: shown ? 1 : 0
    enabled: shown
    visible: opacity > 0
    transform: Translate {
        y: bar.shown ? 0 : bar.height * 2 / 7
        Behavior on y { NumberAnimation { duration: bar.animationDuration; easing.type: Easing.OutCubic } }
    }
    Behavior on opacity { NumberAnimation { duration: bar.animationDuration; easing.type: Easing.OutCubic } }

    // Presses on the bar never reach the rows beneath it.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        objectName: "historySelectionBarBackground"
        anchors.fill: parent
        radius: Theme.cornerLarge
        color: bar.fill
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXs
        anchors.rightMargin: Theme.spacingXs
        spacing: 0

        ToolButton {
            id: closeButton
            objectName: "historySelectionClose"
            anchors.verticalCenter: parent.verticalCenter
            icon.source: Icons.close
            icon.color: bar.iconInk
            icon.width: Theme.iconMedium
            icon.height: Theme.iconMedium
            ToolTip.text: qsTrId("common.cancel")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: bar.closeClicked()
            FocusRing {
                shown: closeButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
                ringColor: bar.ink
            }
        }
        AppText {
            objectName: "historySelectionCount"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - closeButton.width - deleteButton.width - menuButton.width
            leftPadding: Theme.spacingS
            text: bar.selectedCountText
            elide: Text.ElideRight
            color: bar.ink
            textStyle: Theme.titleLarge
            font.weight: Font.Medium
        }
        ToolButton {
            id: deleteButton
            objectName: "historySelectionDelete"
            anchors.verticalCenter: parent.verticalCenter
            enabled: bar.canDelete
            icon.source: Icons.deleteOutline
            icon.color: enabled ? bar.iconInk : bar.disabledInk
            icon.width: Theme.iconMedium
            icon.height: Theme.iconMedium
            ToolTip.text: qsTrId("panel.delete")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: bar.deleteClicked()
            FocusRing {
                shown: deleteButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
                ringColor: bar.ink
            }
        }
        ToolButton {
            id: menuButton
            objectName: "historySelectionMenuButton"
            anchors.verticalCenter: parent.verticalCenter
            icon.source: Icons.moreVert
            icon.color: bar.iconInk
            icon.width: Theme.iconMedium
            icon.height: Theme.iconMedium
            ToolTip.text: qsTrId("common.menu")
            ToolTip.visible: hovered && !selectionMenu.visible
            ToolTip.delay: 600
            onClicked: selectionMenu.open()

            Menu {
                id: selectionMenu
                // The one Escape route: the navigator closes the menu, not the menu itself.
                closePolicy: Popup.CloseOnPressOutside
                onAboutToShow: UiContext.navigator.push(selectionMenu, RouteStack.Dialog)
                onAboutToHide: UiContext.navigator.remove(selectionMenu)
                objectName: "historySelectionMenu"
                // Over the button, 108 px higher, without animation.
                y: -108
                enter: null
                exit: null
                background: Rectangle {
                    implicitWidth: 200
                    radius: Theme.cornerExtraSmall
                    color: Theme.surfaceContainer
                    border.width: Theme.outlineWidth
                    border.color: Theme.alpha(Theme.outline, 0.3)
                }
                MenuItem {
                    objectName: "historySelectAll"
                    text: qsTrId("panel.selectAll")
                    height: Theme.touchTarget
                    enabled: bar.selectedCount < bar.totalCount
                    onTriggered: bar.selectAllClicked()
                }
                MenuItem {
                    objectName: "historyInvertSelection"
                    text: qsTrId("panel.invertSelection")
                    height: Theme.touchTarget
                    onTriggered: bar.invertClicked()
                }
            }
            FocusRing {
                shown: menuButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
                ringColor: bar.ink
            }
        }
    }
}
