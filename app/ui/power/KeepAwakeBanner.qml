import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// The top of the power tab: while this computer is kept awake, the ring of the time left,
// the countdown and a stop button; otherwise the hint to pick a device. The countdown moves
// with the view model's 1 s tick.
Rectangle {
    id: banner
    objectName: "keepAwakeBanner"
    property KeepAwakeBannerViewModel model
    signal stopClicked()

    readonly property bool active: model ? model.active : false

    implicitHeight: Math.max(Theme.touchTarget, row.implicitHeight) + Theme.spacingXl
    radius: Theme.cornerLarge
    color: Theme.elevated(Theme.surfaceContainerLow, 1)
    border.width: 2
    border.color: Theme.alpha(Theme.primary, Theme.dark ? 0.45 : 0.55)

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingL
        anchors.rightMargin: Theme.spacingS
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingM
        Item {
            width: Theme.iconMedium
            height: Theme.iconMedium
            anchors.verticalCenter: parent.verticalCenter
            DeterminateRing {
                objectName: "keepAwakeBannerRing"
                anchors.fill: parent
                visible: banner.active
                strokeWidth: Theme.progressStrokeWidth
                indeterminate: banner.model ? !banner.model.progressKnown : false
                value: banner.model ? banner.model.progress : 0
            }
            IconImage {
                anchors.fill: parent
                visible: !banner.active
                sourceSize.width: Theme.iconMedium
                sourceSize.height: Theme.iconMedium
                source: Icons.info
                color: Theme.primary
            }
        }
        AppText {
            objectName: "keepAwakeBannerText"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - Theme.iconMedium - row.spacing - (stopButton.visible ? stopButton.width + row.spacing : 0)
            text: banner.model ? banner.model.text : qsTrId("powerTab.selectDevice")
            wrapMode: Text.Wrap
            color: Theme.onSurface
            textStyle: Theme.bodyMedium
        }
        TextButton {
            id: stopButton
            objectName: "keepAwakeBannerStop"
            anchors.verticalCenter: parent.verticalCenter
            visible: banner.active
            text: qsTrId("common.stop")
            onClicked: banner.stopClicked()
        }
    }
}
