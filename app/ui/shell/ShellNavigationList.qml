import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The list of the five tabs, in its drawer form (the narrow layout) or its panel form (the
// side panel). Only the panel form shows the server-failure entry, index 5.
Column {
    id: list
    property bool drawerForm: false
    property int selectedIndex: 0
    property bool showFailure: false
    // Drawer entries are named drawer_<tab>, panel entries tab_<tab>.
    readonly property string namePrefix: drawerForm ? "drawer_" : "tab_"

    signal selected(int index)

    readonly property var tabs: [
        { name: "power", label: qsTrId("powerTab.title"), icon: Icons.power },
        { name: "history", label: qsTrId("historyTab.title"), icon: Icons.history },
        { name: "devices", label: qsTrId("devicesTab.title"), icon: Icons.devices },
        { name: "settings", label: qsTrId("settingsTab.title"), icon: Icons.settings },
        { name: "about", label: qsTrId("aboutTab.title"), icon: Icons.info }
    ]

    // Inline components do not see this file's ids: their users give them the width.
    component Divider: Item {
        width: parent ? parent.width : 0
        height: 36
        Rectangle {
            anchors { left: parent.left; right: parent.right; leftMargin: 28; rightMargin: 28 }
            anchors.verticalCenter: parent.verticalCenter
            height: Theme.dividerThickness
            color: Theme.outlineVariant
        }
    }

    component Destination: AbstractButton {
        id: entry
        property url iconSource
        property color inkColor: checked ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
        height: Theme.listRowHeight
        leftInset: Theme.spacingM
        rightInset: Theme.spacingM
        leftPadding: 28
        rightPadding: 28
        checkable: false
        hoverEnabled: true
        // Reached with Tab; Space, Enter and Return choose it.
        focusPolicy: Qt.StrongFocus
        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: entry.checked ? Theme.secondaryContainer : Theme.onSurface
                opacity: entry.checked ? 1 : entry.down ? Theme.pressedOpacity
                       : entry.hovered || entry.visualFocus ? Theme.hoverOpacity : 0
            }
            // The keyboard focus mark.
            FocusRing {
                shown: entry.visualFocus
                targetRadius: Theme.cornerFull
            }
        }
        contentItem: Row {
            spacing: Theme.spacingM
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconMedium
                height: Theme.iconMedium
                sourceSize.width: Theme.iconMedium
                sourceSize.height: Theme.iconMedium
                source: entry.iconSource
                color: entry.inkColor
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: entry.availableWidth - 36
                text: entry.text
                elide: Text.ElideRight
                color: entry.inkColor
                textStyle: Theme.labelLarge
            }
        }
    }

    // The drawer's title, or a small gap above the panel's first entry.
    Item {
        width: list.width
        height: list.drawerForm ? header.implicitHeight + 48 : 12
        AppText {
            id: header
            visible: list.drawerForm
            anchors { left: parent.left; leftMargin: 28; top: parent.top; topMargin: Theme.spacingXxl }
            text: "Tavrimex"
            color: Theme.onSurfaceVariant
            textStyle: Theme.titleLarge
        }
    }

    Repeater {
        model: list.tabs.length
        delegate: Column {
            id: row
            required property int index
            width: list.width
            Divider { visible: row.index === 3 }
            Destination {
                width: row.width
                objectName: list.namePrefix + list.tabs[row.index].name
                text: list.tabs[row.index].label
                iconSource: list.tabs[row.index].icon
                checked: list.selectedIndex === row.index
                onClicked: list.selected(row.index)
            }
        }
    }

    Divider { visible: list.showFailure && !list.drawerForm }
    Destination {
        objectName: "serverFailureEntry"
        width: list.width
        visible: list.showFailure && !list.drawerForm
        text: qsTrId("common.error")
        iconSource: Icons.warning
        inkColor: Theme.error
        checked: false
        onClicked: list.selected(5)
    }
}
