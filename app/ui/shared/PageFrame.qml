import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The frame of a page pushed over the shell (the pairing request, the network log, the
// licences): it fills the window, has a top bar with a close button and its title, and its
// content below. A page the shell pushes in its narrow layout (settings, about) has a back
// arrow in a lower bar instead, and the app's gradient behind it. A route of the navigator
// while open; Escape (the navigator) and the close
// button dismiss it. Closed without answer() it dismisses its request.
Popup {
    id: frame
    property string title
    property DialogRequest request: null
    // A page that must be answered (the pairing request) hides the close button.
    property bool showCloseButton: true
    // A back arrow (mirrored under right-to-left text) in a 56-pixel bar instead of the close
    // button in a 64-pixel one.
    property bool backNavigation: false
    // The app background gradient over the surface, the bar included.
    property bool gradientBackground: false
    default property alias content: body.data
    property alias headerActions: actionRow.data
    property bool answered: false

    signal finished()

    function answer(value) {
        if (answered || !visible)
            return
        answered = true
        if (request)
            request.answer(value)
        close()
    }
    function dismiss() { close() }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    Material.elevation: 0
    enter: null
    exit: null

    background: Rectangle {
        objectName: "pageBackground"
        color: Theme.surface
        AppBackground {
            anchors.fill: parent
            visible: frame.gradientBackground
        }
    }

    contentItem: Item {
        Item {
            id: topBar
            objectName: "pageTopBar"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: frame.backNavigation ? 56 : 64
            ToolButton {
                id: closeButton
                objectName: frame.backNavigation ? "pageBackButton" : "pageCloseButton"
                visible: frame.showCloseButton
                anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
                icon.source: UiContext.iconSource("MI", frame.backNavigation ? 0xE092 : 0xE16A)
                icon.color: Theme.onSurface
                icon.width: 24
                icon.height: 24
                // The arrow points back, against the reading direction.
                transform: Scale {
                    origin.x: closeButton.width / 2
                    xScale: frame.backNavigation && Theme.rightToLeft ? -1 : 1
                }
                onClicked: frame.dismiss()
            }
            Text {
                objectName: "pageTitle"
                anchors {
                    left: closeButton.visible ? closeButton.right : parent.left
                    leftMargin: closeButton.visible ? 8 : 16
                    right: actionRow.left
                    rightMargin: 8
                    verticalCenter: parent.verticalCenter
                }
                text: frame.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 22
            }
            Row {
                id: actionRow
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 4
            }
        }
        Item {
            id: body
            anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: parent.bottom }
        }
    }

    Connections {
        target: frame.request
        function onFinished() {
            if (frame.visible)
                frame.close()
        }
    }

    onAboutToShow: UiContext.navigator.push(frame, RouteStack.Page)
    onAboutToHide: UiContext.navigator.remove(frame)
    onClosed: {
        if (!answered && request)
            request.dismiss()
        finished()
    }
    Component.onDestruction: {
        if (!answered && request)
            request.dismiss()
    }
}
