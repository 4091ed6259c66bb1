import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The theme row: the current mode's name, and three toggle buttons (light, system, dark)
// with exactly one selected. Pressing the row itself moves on to the next mode.
SettingsRow {
    id: row
    // AppThemeMode: 0 system, 1 light, 2 dark.
    property int mode
    signal modeSelected(int mode)
    signal cycled()

    onClicked: row.cycled()

    trailing: Row {
        spacing: 4
        Repeater {
            // In the row's order: light, system, dark.
            model: [
                { mode: 1, font: "MI", glyph: 0xE37A, name: "light" },
                { mode: 0, font: "MDI", glyph: 0xF050E, name: "system" },
                { mode: 2, font: "MI", glyph: 0xE1B0, name: "dark" }
            ]
            delegate: AbstractButton {
                id: toggle
                required property var modelData
                required property int index
                readonly property bool selected: row.mode === modelData.mode
                objectName: "themeMode_" + modelData.name
                width: 44
                height: 36
                onClicked: row.modeSelected(modelData.mode)
                background: Rectangle {
                    color: toggle.selected ? Theme.secondaryContainer : "transparent"
                    border.width: toggle.selected ? 0 : 1
                    border.color: Theme.outline
                    radius: 10
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Theme.onSurface
                        opacity: toggle.pressed ? 0.10 : toggle.hovered ? 0.06 : 0
                    }
                }
                contentItem: Item {
                    IconImage {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize: Qt.size(20, 20)
                        source: UiContext.iconSource(toggle.modelData.font, toggle.modelData.glyph)
                        color: toggle.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
