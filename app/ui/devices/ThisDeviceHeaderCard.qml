import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrimex.Ui

// The devices tab's header: the name other devices see this computer under, with its rename
// button, and its short fingerprint, which a peer's pairing page shows beside its address. In
// the card style it keeps only a bottom margin; flat, it keeps 16 at the sides.
Item {
    id: card
    property string alias
    property string fingerprint
    property bool wide: false
    signal renameRequested()

    implicitHeight: box.implicitHeight + (wide ? Theme.spacingS : Theme.spacingL)

    Rectangle {
        id: box
        objectName: "thisDeviceCard"
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            leftMargin: card.wide ? 0 : Theme.spacingL
            rightMargin: card.wide ? 0 : Theme.spacingL
            topMargin: card.wide ? 0 : Theme.spacingS
        }
        implicitHeight: column.implicitHeight + 2 * Theme.spacingL
        radius: Theme.cornerLarge
        color: Theme.surfaceContainerHigh

        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingL }
            spacing: Theme.spacingXs
            AppText {
                Layout.fillWidth: true
                text: qsTrId("devicesTab.seenAs")
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                textStyle: Theme.bodyMedium
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingS
                AppText {
                    objectName: "thisDeviceName"
                    Layout.fillWidth: true
                    text: card.alias
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    textStyle: Theme.titleLarge
                }
                ToolButton {
                    id: renameButton
                    objectName: "renameThisDevice"
                    icon.source: Icons.edit
                    icon.color: Theme.onSurfaceVariant
                    icon.width: Theme.iconSmall
                    icon.height: Theme.iconSmall
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("devicesTab.editDeviceName")
                    onClicked: card.renameRequested()
                    FocusRing {
                        shown: renameButton.visualFocus
                        targetRadius: Theme.cornerFull
                        gap: 0
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                visible: card.fingerprint.length > 0
                spacing: Theme.spacingS
                AppText {
                    text: qsTrId("devicesTab.ownFingerprint")
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyMedium
                }
                AppText {
                    objectName: "thisDeviceFingerprint"
                    text: card.fingerprint
                    color: Theme.onSurface
                    textStyle: Theme.bodyMedium
                    font.family: "monospace"
                }
            }
        }
    }
}
