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
RoutePopup {
    id: frame
    routeKind: RouteStack.Page
    property string title
    // A page that must be answered (the pairing request) hides the close button.
    property bool showCloseButton: true
    // A back arrow (mirrored under right-to-left text) in a 56-pixel bar instead of the close
    // button in a 64-pixel one.
    property bool backNavigation: false
    // The app background gradient over the surface, the bar included.
    property bool gradientBackground: false
    default property alias content: body.data
    property alias headerActions: actionRow.data

    // While the window's toast shows over this page, the page's content ends above it, so no
    // button of the page lies under the toast however the page is scrolled. A page that names
    // its buttons (`toastKeepsClear`) keeps its size: the toast goes beside those instead.
    readonly property real toastBand: visible && toastKeepsClear.length === 0 && UiContext.toasts
                                      && UiContext.navigator.top === frame ? UiContext.toasts.barHeight : 0

    // Covered by a later route (a page pushed over the narrow layout's settings page, a
    // dialog), the page stops being modal: Qt's overlay otherwise swallows the wheel meant
    // for the route above it. It fills the window, so nothing beneath it takes input anyway.
    readonly property bool covered: visible && navigatorRoute && UiContext.navigator.depth > 0
                                    && UiContext.navigator.top !== frame
    modal: !covered
    // It covers the window: no dimmer behind it (nor one made again as the modality returns).
    dim: false

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    closePolicy: Popup.NoAutoClose
    padding: 0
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
            height: frame.backNavigation ? Theme.appBarHeight : Theme.appBarHeightLarge
            ToolButton {
                id: closeButton
                objectName: frame.backNavigation ? "pageBackButton" : "pageCloseButton"
                visible: frame.showCloseButton
                anchors { left: parent.left; leftMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
                icon.source: frame.backNavigation ? Icons.arrowBack : Icons.close
                icon.color: Theme.onSurface
                icon.width: Theme.iconMedium
                icon.height: Theme.iconMedium
                // The arrow points back, against the reading direction.
                transform: Scale {
                    origin.x: closeButton.width / 2
                    xScale: frame.backNavigation && Theme.rightToLeft ? -1 : 1
                }
                onClicked: frame.dismiss()
                FocusRing {
                    shown: closeButton.visualFocus
                    targetRadius: Theme.cornerFull
                    gap: 0
                }
            }
            AppText {
                objectName: "pageTitle"
                anchors {
                    left: closeButton.visible ? closeButton.right : parent.left
                    leftMargin: closeButton.visible ? Theme.spacingS : Theme.spacingL
                    right: actionRow.left
                    rightMargin: Theme.spacingS
                    top: parent.top
                    bottom: parent.bottom
                }
                // A title too long for the bar takes a second line, and shrinks if two lines
                // of the full size do not fit either.
                text: frame.title
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                fontSizeMode: Text.Fit
                minimumPixelSize: Theme.labelMedium.pixelSize
                color: Theme.onSurface
                textStyle: Theme.titleLarge
            }
            Row {
                id: actionRow
                anchors { right: parent.right; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                spacing: Theme.spacingXs
            }
        }
        Item {
            id: body
            anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: parent.bottom }
            anchors.bottomMargin: frame.toastBand
        }
    }
}
