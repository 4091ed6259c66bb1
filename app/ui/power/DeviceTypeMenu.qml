import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The filter button of the power tab and its pop-up: one entry per listed type with a box
// ticked while the type is shown, and, after a divider, this computer's card. A pick toggles
// the box at once and stores the setting; the pop-up stays open for the next pick.
ToolButton {
    id: button
    objectName: "deviceTypeMenuButton"
    property DeviceTypeMenuModel menuModel
    property PowerScreens powerScreens

    ToolTip.visible: hovered && !popup.visible
    ToolTip.text: qsTrId("powerTab.filter")
    icon.source: Icons.filter
    icon.color: Theme.onSurfaceVariant
    icon.width: Theme.iconMedium
    icon.height: Theme.iconMedium
    onClicked: {
        if (!menuModel)
            return
        menuModel.open()
        popup.open()
    }

    Popup {
        id: popup
        objectName: "deviceTypeMenu"
        y: button.height
        x: button.width - width
        padding: 0
        topPadding: Theme.spacingS
        bottomPadding: Theme.spacingS
        closePolicy: Popup.CloseOnPressOutside
        background: Rectangle {
            radius: Theme.cornerExtraSmall
            color: Theme.surfaceContainer
            border.width: Theme.outlineWidth
            border.color: Theme.outlineVariant
        }
        onAboutToShow: UiContext.navigator.push(popup, RouteStack.Dialog)
        onAboutToHide: UiContext.navigator.remove(popup)
        function dismiss() { close() }

        contentItem: Column {
            Repeater {
                model: button.menuModel ? button.menuModel.entries : []
                delegate: DeviceTypeMenuEntry {
                    menuModel: button.menuModel
                    powerScreens: button.powerScreens
                }
            }
        }
    }
    FocusRing {
        shown: button.visualFocus
        targetRadius: Theme.cornerFull
        gap: 0
    }
}
