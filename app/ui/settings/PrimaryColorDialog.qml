import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The accent colour dialog: swatches or a colour wheel, the colour code, and the dynamic
// colour toggle. Every pick is stored at once, so the whole app re-themes while it is open;
// Cancel puts back the colour it opened with, OK and a dismissal keep the last one.
DialogFrame {
    id: dialog
    objectName: "primaryColorDialog"
    required property PrimaryColorDialogViewModel model
    readonly property PrimaryColorDialogViewModel vm: model
    readonly property color current: vm ? vm.currentColor : Theme.primary
    property int pageIndex: 0
    maxContentWidth: 258

    // The picker's pages.
    Row {
        spacing: Theme.spacingS
        Repeater {
            model: [qsTrId("colorPicker.custom"), qsTrId("colorPicker.palette")]
            delegate: AbstractButton {
                id: tab
                required property string modelData
                required property int index
                readonly property bool selected: dialog.pageIndex === index
                objectName: index === 0 ? "colorPageCustom" : "colorPagePalette"
                height: Theme.chipHeight
                width: implicitContentWidth + 2 * Theme.spacingL
                onClicked: dialog.pageIndex = index
                background: Rectangle {
                    radius: Theme.cornerSmall
                    color: tab.selected ? Theme.secondaryContainer : "transparent"
                    border.width: tab.selected ? 0 : Theme.outlineWidth
                    border.color: Theme.outline
                }
                contentItem: AppText {
                    text: tab.modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: tab.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                    textStyle: Theme.labelLarge
                }
            }
        }
    }

    Grid {
        objectName: "colorSwatches"
        visible: dialog.pageIndex === 0
        columns: 5
        spacing: Theme.spacingXs
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        Repeater {
            model: dialog.vm ? dialog.vm.swatches : []
            delegate: AbstractButton {
                id: swatch
                required property color modelData
                required property int index
                readonly property color swatchColor: modelData
                readonly property bool chosen: dialog.vm !== null && Qt.colorEqual(dialog.vm.currentColor, modelData)
                objectName: "colorSwatch_" + index
                width: 40
                height: 40
                onClicked: dialog.vm.pick(modelData)
                background: Rectangle {
                    radius: Theme.cornerSmall
                    color: swatch.swatchColor
                    border.width: Theme.outlineWidth
                    border.color: Theme.alpha(Theme.outlineVariant, 0.5)
                }
                contentItem: Item {
                    IconImage {
                        visible: swatch.chosen
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        sourceSize.width: 22
                        sourceSize.height: 22
                        source: Icons.check
                        color: swatch.swatchColor.hslLightness > 0.6 ? "black" : "white"
                    }
                }
            }
        }
    }

    ColorWheel {
        objectName: "colorWheel"
        visible: dialog.pageIndex === 1
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: 216
        height: 216
        color: dialog.current
        onPicked: c => dialog.vm.pick(c)
    }

    // The colour code, RRGGBB without alpha; typing a whole code picks it.
    Row {
        spacing: Theme.spacingS
        Rectangle {
            objectName: "colorCurrentSwatch"
            width: 32
            height: 32
            radius: Theme.cornerLarge
            anchors.verticalCenter: parent.verticalCenter
            color: dialog.current
            border.width: Theme.outlineWidth
            border.color: Theme.alpha(Theme.onSurface, 0.2)
        }
        SettingsTextField {
            id: hexField
            objectName: "colorHexField"
            width: 140
            maximumLength: 7
            font.family: "monospace"
            validator: RegularExpressionValidator { regularExpression: /#?[0-9A-Fa-f]{0,6}/ }
            text: dialog.vm ? dialog.vm.currentHex : ""
            onTextEdited: {
                if (text.replace("#", "").length === 6)
                    dialog.vm.pickHex(text)
            }
        }
    }

    AbstractButton {
        id: dynamicToggle
        objectName: "colorDynamicToggle"
        height: Theme.controlHeight
        width: parent ? parent.width : 0
        onClicked: dialog.vm.toggleDynamic()
        background: Rectangle {
            radius: Theme.cornerLargeIncreased
            color: Theme.onSurface
            opacity: dynamicToggle.pressed ? Theme.pressedOpacity : dynamicToggle.hovered ? Theme.hoverOpacity : 0
        }
        contentItem: Row {
            spacing: Theme.spacingS
            leftPadding: Theme.spacingS
            IconImage {
                objectName: "colorDynamicIcon"
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconMedium
                height: Theme.iconMedium
                sourceSize.width: Theme.iconMedium
                sourceSize.height: Theme.iconMedium
                source: dialog.vm && dialog.vm.dynamicChecked ? Icons.checkBox : Icons.checkBoxBlank
                color: Theme.onSurfaceVariant
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("colorPicker.dynamicColor")
                color: Theme.onSurfaceVariant
                textStyle: Theme.bodyMedium
            }
        }
    }

    // Ctrl+C copies the colour code, Ctrl+V reads one; inside the code field the field's own
    // keys apply.
    TextInput {
        id: clipboard
        visible: false
    }
    Shortcut {
        sequences: [StandardKey.Copy]
        enabled: dialog.visible && !hexField.activeFocus
        onActivated: {
            clipboard.text = dialog.vm ? dialog.vm.currentHex : ""
            clipboard.selectAll()
            clipboard.copy()
        }
    }
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: dialog.visible && !hexField.activeFocus
        onActivated: {
            clipboard.text = ""
            clipboard.paste()
            if (dialog.vm)
                dialog.vm.pickHex(clipboard.text)
        }
    }

    actions: [
        TextButton {
            objectName: "colorDialogCancel"
            text: qsTrId("common.cancel")
            onClicked: {
                // Started before the close: the model goes with the dialog.
                if (dialog.vm)
                    dialog.vm.cancel()
                dialog.dismiss()
            }
        },
        FilledButton {
            objectName: "colorDialogOk"
            text: qsTrId("common.ok")
            onClicked: dialog.answer(true)
        }
    ]
}
