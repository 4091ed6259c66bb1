import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The narrow layout's navigation bar: one destination per entry of `destinations` ({name,
// label, icon}), the selected one with its icon on a pill. Transparent, without elevation.
Item {
    id: bar
    objectName: "bottomTabBar"
    property var destinations: []
    property int selectedIndex: 0

    signal selected(int index)

    implicitHeight: Theme.navigationBarHeight

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.destinations.length
            delegate: AbstractButton {
                id: destination
                required property int index
                readonly property bool current: bar.selectedIndex === index
                objectName: "tab_" + bar.destinations[index].name
                width: bar.width / Math.max(1, bar.destinations.length)
                height: bar.height
                hoverEnabled: true
                // Reached with Tab; Space, Enter and Return choose it.
                focusPolicy: Qt.StrongFocus
                onClicked: bar.selected(index)
                contentItem: Item {
                    Rectangle {
                        objectName: "bottomTabPill_" + bar.destinations[destination.index].name
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: 64
                        height: 32
                        radius: Theme.cornerLarge
                        color: destination.current ? Theme.secondaryContainer : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: Theme.onSurface
                            opacity: destination.down ? Theme.pressedOpacity
                                   : destination.hovered || destination.visualFocus ? Theme.hoverOpacity : 0
                        }
                        // The keyboard focus mark around the pill.
                        FocusRing {
                            objectName: "bottomTabFocus_" + bar.destinations[destination.index].name
                            shown: destination.visualFocus
                            targetRadius: Theme.cornerFull
                        }
                        IconImage {
                            anchors.centerIn: parent
                            width: Theme.iconMedium
                            height: Theme.iconMedium
                            sourceSize.width: Theme.iconMedium
                            sourceSize.height: Theme.iconMedium
                            source: bar.destinations[destination.index].icon
                            color: destination.current ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                        }
                    }
                    // Under the pill (12 down, 32 high), 4 apart.
                    AppText {
                        y: 48
                        anchors { left: parent.left; right: parent.right }
                        horizontalAlignment: Text.AlignHCenter
                        text: bar.destinations[destination.index].label
                        elide: Text.ElideRight
                        color: destination.current ? Theme.onSurface : Theme.onSurfaceVariant
                        textStyle: Theme.labelMedium
                    }
                }
                background: Item {}
            }
        }
    }
}
