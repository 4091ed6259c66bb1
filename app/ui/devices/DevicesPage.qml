import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrimex.Ui

// The devices tab: this computer's name with its rename, and the paired devices in the user's
// order; a row moves by its handle, opens its allowed actions when tapped, and is deleted
// after a confirmation. The shell's action button opens the nearby devices.
Item {
    id: page
    objectName: "devicesPage"

    DevicesScreens { id: screens }
    readonly property DevicesViewModel vm: screens.devices
    readonly property bool wide: (Window.window ? Window.window.width : width) >= 700
    readonly property bool cardStyle: wide || limiter.contentWidth >= limiter.maxWidth
    // Room below the list's end for the shell's action button and a shown toast (0 while neither).
    property real actionButtonRoom: 0
    // How far the shell's action button reaches in from the page's end side, a gap included
    // (0 while it does not show). Once the rows reach down to it with the list at its top,
    // every row keeps its drag handle clear of the button's side.
    property real actionButtonEndRoom: 0
    readonly property real rowEndRoom: actionButtonEndRoom > 0 && favorites.contentHeight > favorites.height - Theme.fabSize - 2 * Theme.spacingL
        ? Math.max(0, actionButtonEndRoom - (width - favorites.x - favorites.width) - Theme.spacingXs) : 0

    function actionButtonClicked() {
        screens.openNearbyDevices()
    }

    // The content-width rule: at most 500 wide and centred, at least 16 from each side.
    ContentWidthLimiter {
        id: limiter
        availableWidth: page.width
    }

    Component {
        id: headerCard
        ThisDeviceHeaderCard {
            width: page.cardStyle ? limiter.contentWidth : page.width
            alias: page.vm ? page.vm.thisDeviceName : "-"
            fingerprint: page.vm ? page.vm.thisDeviceFingerprint : ""
            wide: page.cardStyle
            onRenameRequested: screens.renameThisDevice()
        }
    }

    DevicesEmptyList {
        objectName: "devicesEmptyList"
        visible: !page.vm || page.vm.empty
        x: page.cardStyle ? limiter.leftPadding : 0
        y: page.cardStyle ? (page.wide ? 16 : 8) : 0
        width: page.cardStyle ? limiter.contentWidth : page.width
        height: page.height - y
        header: headerCard
    }

    ReorderableItems {
        id: favorites
        objectName: "favoriteList"
        visible: page.vm && !page.vm.empty
        x: page.cardStyle ? limiter.leftPadding : 0
        y: page.cardStyle ? (page.wide ? 16 : 8) : 0
        width: page.cardStyle ? limiter.contentWidth : page.width
        height: page.height - y - (page.cardStyle ? y : 0)
        spacing: page.cardStyle ? Theme.spacingS : 0
        rowHeight: Theme.listRowTwoLineHeight
        // The action button's room, less the gap the list already leaves below itself.
        bottomMargin: Math.max(0, page.actionButtonRoom - (page.height - y - height))
        model: screens.order
        header: headerCard
        onDropped: (oldIndex, dropIndex) => screens.drop(oldIndex, dropIndex)

        // A focus scope, so the row keeps the focus as the list moves its delegate.
        delegate: FocusScope {
            id: slot
            required property int index
            required property string key
            required property string name
            required property int deviceType
            width: favorites.width
            height: favorites.rowHeight

            Rectangle {
                id: row
                objectName: "favoriteRow_" + slot.name
                width: slot.width
                height: slot.height
                radius: page.cardStyle ? Theme.cornerLarge : 0
                readonly property bool lifted: favorites.draggedIndex === slot.index
                color: lifted ? Theme.surfaceContainerHighest : page.cardStyle ? Theme.surfaceContainer : "transparent"
                border.width: lifted ? Theme.outlineWidth : 0
                border.color: Theme.outlineVariant
                // Reached with Tab; Enter, Return or Space open the device's allowed actions,
                // Ctrl+Up and Ctrl+Down move it.
                focus: true
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    if (favorites.moveOnKey(event, slot.index))
                        return
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        if (!event.isAutoRepeat)
                            screens.editFavorite(slot.key)
                    }
                }

                MouseArea {
                    objectName: "favoriteOpen_" + slot.name
                    anchors.fill: parent
                    onClicked: screens.editFavorite(slot.key)
                }

                RowLayout {
                    anchors { fill: parent; leftMargin: Theme.spacingL; rightMargin: Theme.spacingXs + page.rowEndRoom }
                    spacing: Theme.spacingM
                    DevicesTypeIcon {
                        deviceType: slot.deviceType
                        size: 40
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: slot.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.onSurface
                        textStyle: Theme.bodyLarge
                    }
                    ToolButton {
                        id: deleteButton
                        objectName: "favoriteDelete_" + slot.name
                        icon.source: Icons.deleteOutline
                        icon.color: Theme.error
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("common.delete")
                        onClicked: screens.removeFavorite(slot.key)
                        FocusRing {
                            shown: deleteButton.visualFocus
                            targetRadius: Theme.cornerFull
                            gap: 0
                        }
                    }
                    DragHandle {
                        objectName: "favoriteDrag_" + slot.index
                        index: slot.index
                        target: row
                        list: favorites
                    }
                }
                // Inside the row: in the narrow layout rows span the list's clipped width.
                FocusRing {
                    shown: row.activeFocus
                    targetRadius: row.radius
                    gap: 0
                }
            }
        }
    }
}
