import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The power action sheet of one device: a grid of its actions while it is online (this
// computer always is), or, for a paired device off the network, the wake tile alone with a
// note on Wake-on-LAN. It switches between the two as the device comes and goes, closes
// when the flow asks, and keeps its state fresh while open (the panel's ticker).
BottomSheetFrame {
    id: sheet
    objectName: "powerActionSheet"
    required property PowerSheetModel model
    readonly property PowerSheetModel sheetModel: model
    readonly property PowerPanelViewModel panel: sheetModel ? sheetModel.panel : null

    title: panel ? panel.title : ""
    bodyLeftInset: 8
    bodyRightInset: 8
    bodyTopInset: 16
    bodyBottomInset: 8

    function iconFor(font, codePoint) {
        return UiContext.iconSource(font === "materialDesign" ? "MDI" : "MI", codePoint)
    }

    onOpened: if (sheetModel) sheetModel.opened()
    onClosed: if (sheetModel) sheetModel.closed()

    Connections {
        target: sheet.panel
        function onCloseRequested() { sheet.dismiss() }
    }

    Grid {
        id: grid
        objectName: "powerActionGrid"
        visible: sheet.panel && !sheet.panel.wakeOnly
        width: parent.width
        columns: width >= 400 ? 4 : 3
        spacing: 8
        readonly property real tileWidth: (width - (columns - 1) * spacing) / columns
        Repeater {
            model: grid.visible ? sheet.panel.tiles : null
            delegate: PowerActionTile {
                objectName: model.tileObjectName
                width: grid.tileWidth
                height: 120
                label: model.label
                iconSource: sheet.iconFor(model.iconFont, model.iconCodePoint)
                available: model.enabled
                busy: model.busy
                secondLine: model.secondLine
                hasSecondLine: model.hasSecondLine
                onTapped: sheet.sheetModel.tap(index)
            }
        }
    }

    Column {
        objectName: "powerWakeOnly"
        visible: sheet.panel && sheet.panel.wakeOnly
        width: parent.width
        spacing: 0
        Item { width: 1; height: 16 }
        Repeater {
            model: parent.visible ? sheet.panel.tiles : null
            delegate: PowerActionTile {
                objectName: model.tileObjectName
                width: parent.width
                height: 112
                label: model.label
                iconSource: sheet.iconFor(model.iconFont, model.iconCodePoint)
                available: model.enabled
                busy: model.busy
                secondLine: model.secondLine
                hasSecondLine: model.hasSecondLine
                onTapped: sheet.sheetModel.tap(index)
            }
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "wakeOnLanNote"
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // The only rich text of the sheet: a fixed catalogue text and its link.
            textFormat: Text.StyledText
            text: UiContext.fill("{hint} <a href=\"learn-more\">{link}</a>", {
                hint: sheet.escapeMarkup(qsTrId("powerTab.wakeOnLanHint")),
                link: sheet.escapeMarkup(qsTrId("powerTab.learnMore")) })
            linkColor: Theme.primary
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 14
            onLinkActivated: Qt.openUrlExternally("https://www.kestro.com/tavrimex/wake-on-lan")
        }
        Item { width: 1; height: 8 }
    }

    function escapeMarkup(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
