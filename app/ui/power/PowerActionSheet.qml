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
    readonly property bool wakeOnly: panel ? panel.wakeOnly : false

    title: panel ? panel.title : ""
    bodyLeftInset: Theme.spacingS
    bodyRightInset: Theme.spacingS
    bodyTopInset: Theme.spacingL
    bodyBottomInset: Theme.spacingS

    onOpened: if (sheetModel) sheetModel.opened()
    onClosed: if (sheetModel) sheetModel.closed()

    Connections {
        target: sheet.panel
        function onCloseRequested() { sheet.dismiss() }
    }

    // The actions' tiles; a paired device off the network has the wake tile alone, full
    // width, between gaps and above a note on Wake-on-LAN.
    Column {
        width: parent.width
        Item { width: 1; height: sheet.wakeOnly ? Theme.spacingL : 0 }
        Grid {
            id: grid
            objectName: sheet.wakeOnly ? "powerWakeOnly" : "powerActionGrid"
            width: parent.width
            columns: sheet.wakeOnly ? 1 : width >= 400 ? 4 : 3
            spacing: Theme.spacingS
            readonly property real tileWidth: (width - (columns - 1) * spacing) / columns
            Repeater {
                model: sheet.panel ? sheet.panel.tiles : null
                delegate: PowerActionTile {
                    required property int index
                    // The tile's roles; some share a name with the tile's own properties.
                    required property var model
                    objectName: model.tileObjectName
                    width: grid.tileWidth
                    height: sheet.wakeOnly ? 112 : 120
                    label: model.label
                    iconSource: model.iconSource
                    available: model.enabled
                    busy: model.busy
                    secondLine: model.secondLine
                    hasSecondLine: model.hasSecondLine
                    onTapped: sheet.sheetModel.tap(index)
                }
            }
        }
        Item { width: 1; height: sheet.wakeOnly ? Theme.spacingM : 0 }
        AppText {
            objectName: "wakeOnLanNote"
            visible: sheet.wakeOnly
            width: parent.width
            leftPadding: Theme.spacingL
            rightPadding: Theme.spacingL
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("powerTab.wakeOnLanHint")
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodyMedium
        }
        // The note's link as a button of its own, so Tab reaches it and Enter or Space open it.
        TextButton {
            objectName: "wakeOnLanLearnMore"
            visible: sheet.wakeOnly
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("powerTab.learnMore")
            onClicked: Qt.openUrlExternally("https://www.kestro.com/tavrimex/wake-on-lan")
        }
        Item { width: 1; height: sheet.wakeOnly ? Theme.spacingS : 0 }
    }
}
