import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The frame of every dialog: the title on top, the content below it (at most 372 wide,
// scrolling when the window is too low), and the actions in a row at the bottom. It is a
// route of the navigator while open. It never closes on Escape itself: the window's one
// Escape shortcut closes the top route through dismiss(). Closed without answer() it
// dismisses its request, which the caller reads as "no value".
RoutePopup {
    id: frame
    property string title
    property real maxContentWidth: 372
    default property alias content: body.data
    property alias actions: actionRow.data

    anchors.centerIn: parent
    closePolicy: Popup.CloseOnPressOutside
    padding: 24
    width: Math.min(parent ? parent.width - 48 : maxContentWidth + 2 * padding, maxContentWidth + leftPadding + rightPadding)
    Overlay.modal: Scrim {}

    background: Rectangle {
        objectName: "dialogBackground"
        radius: Theme.cornerExtraLarge
        color: Theme.surfaceContainer
    }

    contentItem: Column {
        spacing: 16
        AppText {
            objectName: "dialogTitle"
            width: parent.width
            visible: text.length > 0
            text: frame.title
            wrapMode: Text.Wrap
            color: Theme.onSurface
            textStyle: Theme.headlineSmall
        }
        Flickable {
            id: scroller
            width: parent.width
            readonly property real available: (frame.parent ? frame.parent.height : 600) - 48 - 2 * frame.padding - 140
            height: Math.max(0, Math.min(body.implicitHeight, available))
            contentHeight: body.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            Column {
                id: body
                width: scroller.width
                spacing: 12
            }
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            spacing: 8
        }
    }
}
