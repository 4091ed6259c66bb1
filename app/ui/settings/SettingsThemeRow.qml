import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The theme row: the current mode's name, and three toggle buttons (light, system, dark)
// with exactly one selected. Pressing the row itself moves on to the next mode.
SettingsRow {
    id: row
    // A SettingsPageViewModel.ThemeMode.
    property int mode
    signal modeSelected(int mode)
    signal cycled()

    onClicked: row.cycled()

    trailing: Row {
        spacing: Theme.spacingXs
        Repeater {
            // In the row's order: light, system, dark.
            model: [
                { mode: SettingsPageViewModel.Light, icon: Icons.lightMode, name: "light" },
                { mode: SettingsPageViewModel.System, icon: Icons.themeLightDark, name: "system" },
                { mode: SettingsPageViewModel.Dark, icon: Icons.darkMode, name: "dark" }
            ]
            delegate: AbstractButton {
                id: toggle
                required property var modelData
                required property int index
                readonly property bool selected: row.mode === modelData.mode
                objectName: "themeMode_" + modelData.name
                width: 44
                height: 36
                onClicked: row.modeSelected(toggle.modelData.mode)
                background: Rectangle {
                    color: toggle.selected ? Theme.secondaryContainer : "transparent"
                    border.width: toggle.selected ? 0 : Theme.outlineWidth
                    border.color: Theme.outline
                    radius: Theme.cornerMedium
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Theme.onSurface
                        opacity: toggle.pressed ? Theme.pressedOpacity : toggle.hovered ? Theme.hoverOpacity : 0
                    }
                }
                FocusRing {
                    target: toggle.background
                    shown: toggle.visualFocus
                    targetRadius: Theme.cornerMedium
                }
                contentItem: Item {
                    IconImage {
                        anchors.centerIn: parent
                        width: Theme.iconSmall
                        height: Theme.iconSmall
                        sourceSize.width: Theme.iconSmall
                        sourceSize.height: Theme.iconSmall
                        source: toggle.modelData.icon
                        color: toggle.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
