import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Shapes
import Tavrimex.Ui

// The Wake-on-LAN status below its switch: what the last check found, or that a check runs.
// Each part fades in anew (220 ms, the icon also grows) exactly when the state changes.
Item {
    id: card
    property SettingsPageViewModel model: null
    readonly property string state_: model ? model.wolState : "checking"
    readonly property bool pending: model ? model.wolPending : true
    readonly property color iconColor: {
        const role = model ? model.wolColorRole : "onSurfaceVariant"
        if (role === "green")
            return Theme.success
        if (role === "error")
            return Theme.error
        return Theme.onSurfaceVariant
    }

    objectName: "wolStatusCard"
    width: parent ? parent.width : 0
    implicitHeight: Math.max(64, body.implicitHeight + 20)

    onState_Changed: fade.restart()

    ParallelAnimation {
        id: fade
        NumberAnimation { target: statusIcon; property: "opacity"; from: 0; to: 1; duration: Theme.durationShort4 }
        NumberAnimation { target: statusIcon; property: "scale"; from: 0.6; to: 1; duration: Theme.durationShort4; easing.type: Easing.OutCubic }
        NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: Theme.durationShort4 }
        NumberAnimation { target: trailing; property: "opacity"; from: 0; to: 1; duration: Theme.durationShort4 }
    }

    IconImage {
        id: statusIcon
        objectName: "wol-status-icon-" + card.state_
        anchors { left: parent.left; leftMargin: Theme.spacingL; verticalCenter: parent.verticalCenter }
        width: Theme.iconMedium
        height: Theme.iconMedium
        sourceSize.width: Theme.iconMedium
        sourceSize.height: Theme.iconMedium
        source: card.model ? card.model.wolIconSource : Icons.dotsCircle
        color: card.iconColor
    }

    Column {
        id: body
        anchors {
            left: statusIcon.right
            leftMargin: Theme.spacingL
            right: trailing.left
            rightMargin: Theme.spacingS
            verticalCenter: parent.verticalCenter
        }
        spacing: 2
        AppText {
            objectName: "wol-status-title-" + card.state_
            width: parent.width
            text: card.model ? card.model.wolTitle : ""
            wrapMode: Text.Wrap
            color: Theme.onSurface
            textStyle: Theme.titleMedium
        }
        AppText {
            objectName: "wol-status-message-" + card.state_
            width: parent.width
            text: card.model ? card.model.wolMessage : ""
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodyMedium
        }
    }

    Item {
        id: trailing
        anchors { right: parent.right; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        width: Theme.touchTarget
        height: Theme.touchTarget

        // Pending: a disabled button with a spinning ring.
        ToolButton {
            id: wolLoadingButton
            objectName: "wol-status-loading"
            visible: card.pending
            anchors.fill: parent
            enabled: false
            background: null
            Shape {
                anchors.centerIn: parent
                width: Theme.iconMedium
                height: Theme.iconMedium
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: card.pending && card.visible
                }
                ShapePath {
                    strokeColor: Theme.onSurfaceVariant
                    strokeWidth: Theme.progressStrokeWidth
                    capStyle: ShapePath.RoundCap
                    fillColor: "transparent"
                    PathAngleArc {
                        centerX: 12
                        centerY: 12
                        radiusX: 10.5
                        radiusY: 10.5
                        startAngle: -90
                        sweepAngle: 270
                    }
                }
            }
            FocusRing {
                shown: wolLoadingButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
        ToolButton {
            id: wolRefreshButton
            objectName: "wol-status-refresh"
            visible: !card.pending
            anchors.fill: parent
            icon.source: Icons.refresh
            icon.color: Theme.onSurfaceVariant
            icon.width: Theme.iconMedium
            icon.height: Theme.iconMedium
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("settingsTab.wakeOnLan.checkAgain")
            onClicked: if (card.model) card.model.checkWakeOnLan()
            FocusRing {
                shown: wolRefreshButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
    }
}
