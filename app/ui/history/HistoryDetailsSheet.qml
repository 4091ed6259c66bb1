import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// The details of one history entry as a bottom sheet: its title, the device, time and status
// lines, and a button that closes the sheet asking for a repeat. Closed any other way it
// answers nothing.
BottomSheetFrame {
    id: sheet
    objectName: "historyDetailsSheet"
    required property HistoryDetailsModel model
    readonly property HistoryDetailsModel details: model
    title: details ? details.title : ""
    bodyMaxWidth: 440
    bodyTopInset: Theme.spacingL
    bodyBottomInset: Theme.spacingL

    Repeater {
        model: sheet.details ? sheet.details.lines : []
        delegate: Row {
            id: line
            required property var modelData
            readonly property bool failedStatus: modelData.kind === "status" && !sheet.details.performed
            readonly property color ink: failedStatus ? Theme.error : Theme.onSurface
            objectName: "historyDetail_" + modelData.kind
            width: parent ? parent.width : 0
            spacing: Theme.spacingM
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconLarge
                height: Theme.iconLarge
                sourceSize.width: Theme.iconLarge
                sourceSize.height: Theme.iconLarge
                // No glyph of its own: the device line of an entry with a device type.
                source: line.modelData.iconFont.length > 0
                        ? UiContext.iconSource(line.modelData.iconFont, line.modelData.iconCode)
                        : Icons.deviceType(line.modelData.deviceType)
                color: line.failedStatus ? Theme.error : Theme.onSurfaceVariant
            }
            AppText {
                objectName: "historyDetailText_" + line.modelData.kind
                anchors.verticalCenter: parent.verticalCenter
                width: line.width - Theme.iconLarge - line.spacing
                text: line.modelData.text
                wrapMode: Text.Wrap
                color: line.ink
                textStyle: Theme.bodyLarge
            }
        }
    }

    Item {
        width: parent ? parent.width : 0
        height: repeatButton.implicitHeight + Theme.spacingL
        FilledButton {
            id: repeatButton
            objectName: "historyDetailsRepeat"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            leftPadding: Theme.spacingXl
            rightPadding: Theme.spacingXl
            topPadding: Theme.spacingL
            bottomPadding: Theme.spacingL
            text: qsTrId("historyTab.repeat")
            contentItem: Row {
                spacing: Theme.spacingS
                IconImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.iconSmall
                    height: Theme.iconSmall
                    sourceSize.width: Theme.iconSmall
                    sourceSize.height: Theme.iconSmall
                    source: Icons.replay
                    color: repeatButton.labelColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: repeatButton.text
                    textFormat: Text.PlainText
                    font: repeatButton.font
                    color: repeatButton.labelColor
                }
            }
            onClicked: sheet.answer(sheet.details ? sheet.details.repeatAnswer() : true)
        }
    }
}
