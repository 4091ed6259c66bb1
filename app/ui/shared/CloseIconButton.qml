import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The close glyph as an icon button of at least 48 x 48 with the "Close" tooltip.
ToolButton {
    id: control
    objectName: "closeIconButton"
    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    icon.source: Icons.close
    icon.color: Theme.onSurface
    icon.width: 24
    icon.height: 24
    ToolTip.text: qsTrId("common.close")
    ToolTip.visible: hovered
    FocusRing {
        shown: control.visualFocus
        targetRadius: Theme.cornerFull
        gap: 0
    }
}
