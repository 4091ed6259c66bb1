import QtQuick
import Tavrimex.Ui

// The wide layout's panel beside the content: the window's gradient behind it and a faint
// divider on its inner edge. Under right-to-left text the window mirrors its layout, so the
// panel stands at the right-hand end and its divider on its left.
Item {
    id: panel
    objectName: "sideNavigationPanel"
    // True when the panel sits at the right-hand side of the window.
    property bool atEnd: Theme.rightToLeft
    default property alias content: holder.data

    GradientBackdrop {
        anchors.fill: parent
        offset: panel.atEnd ? panel.windowWidth - panel.width : 0
    }
    readonly property real windowWidth: Window.width

    Rectangle {
        objectName: "sideNavigationDivider"
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: Theme.dividerThickness
        color: Theme.outlineVariant
        opacity: 0.5
    }
    Item {
        id: holder
        anchors { fill: parent; rightMargin: 1 }
    }
}
