import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// A filter chip of the history page: the label (already cut to 32 characters by the view
// model) on at most two lines, with an optional 20 px icon 4 px before it. A selected chip
// is filled and has no border; an unselected one has a 1 px outline.
AbstractButton {
    id: chip
    property string label
    property url iconSource
    property bool selected: false
    readonly property bool hasIcon: String(iconSource).length > 0
    readonly property color ink: selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant

    signal chosen()

    implicitHeight: Math.max(Theme.chipHeight, contentItem.implicitHeight + topPadding + bottomPadding)
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: hasIcon ? Theme.spacingS : Theme.spacingL
    rightPadding: Theme.spacingL
    topPadding: 6
    bottomPadding: 6
    focusPolicy: Qt.StrongFocus
    onClicked: chosen()

    contentItem: Row {
        spacing: Theme.spacingXs
        IconImage {
            visible: chip.hasIcon
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSmall
            height: Theme.iconSmall
            sourceSize.width: Theme.iconSmall
            sourceSize.height: Theme.iconSmall
            source: chip.iconSource
            color: chip.ink
        }
        AppText {
            objectName: "chipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: chip.ink
            textStyle: Theme.labelLarge
        }
    }

    background: Rectangle {
        radius: Theme.cornerSmall
        color: chip.selected ? Theme.secondaryContainer : "transparent"
        border.width: chip.selected ? 0 : Theme.outlineWidth
        border.color: Theme.outline
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: chip.ink
            opacity: chip.down ? Theme.pressedOpacity : chip.hovered || chip.visualFocus ? Theme.hoverOpacity : 0
        }
    }
    FocusRing {
        target: chip.background
        shown: chip.visualFocus
        targetRadius: Theme.cornerSmall
    }
}
