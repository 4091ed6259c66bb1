import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The close glyph as an icon button of at least 48 x 48 with the "Close" tooltip.
ToolButton {
    id: control
    objectName: "closeIconButton"
    implicitWidth: Math.max(Theme.touchTarget, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchTarget, implicitContentHeight + topPadding + bottomPadding)
    icon.source: Icons.close
    icon.color: Theme.onSurface
    icon.width: Theme.iconMedium
    icon.height: Theme.iconMedium
    ToolTip.text: qsTrId("common.close")
    ToolTip.visible: hovered
    FocusRing {
        shown: control.visualFocus
        targetRadius: Theme.cornerFull
        gap: 0
    }
}
