import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrimex.Ui

// The frame of every dialog: the title row on top (the title, on at most two lines, and any
// buttons the dialog puts at its end), the content below it (at most 372 wide), and the actions in a row at the
// bottom. Content taller than the window allows scrolls (wheel, drag, and a scroll bar in a
// lane of its own beside the content) between the title row and the actions, which stay in
// view; a band below the dialog stays free for the toast. It is a route of the
// navigator while open. It never closes on Escape itself: the window's one Escape shortcut
// closes the top route through dismiss(). Closed without answer() it dismisses its request,
// which the caller reads as "no value".
RoutePopup {
    id: frame
    property string title
    property real maxContentWidth: 372
    default property alias content: body.data
    property alias actions: actionRow.data
    // Buttons at the end of the title row.
    property alias headerActions: headerActionRow.data
    // The band kept free below the dialog: as much as a toast of two lines and its gap need
    // (the toast bar shows there while a dialog is open), or the shown toast when it is taller;
    // the dialog then moves up and its content scrolls sooner. Above it a smaller margin.
    readonly property real toastBand: UiContext.toasts ? UiContext.toasts.barHeight + Theme.spacingS : 0
    // How far the dialog keeps from the window's edges: at its sides, and above and below it
    // (below, the toast's band may ask for more).
    property real sideInset: Theme.spacingXl
    property real verticalInset: Theme.spacingXl
    readonly property real freeBand: Math.max(verticalInset, 2 * Theme.spacingXxl + Theme.spacingL, toastBand)
    readonly property real marginAbove: verticalInset
    readonly property real windowHeight: parent ? parent.height : 600
    readonly property real windowWidth: parent ? parent.width : 800
    // Whether the content is taller than the dialog may be, so that it scrolls.
    readonly property bool scrolls: scroller.contentHeight > scroller.height + 0.5
    readonly property bool rightToLeft: Theme.rightToLeft
    // A dialog whose content grows while it is open (a message row appearing) keeps its top
    // where it opened and grows downwards, instead of moving under the pointer.
    property bool holdsTop: false
    property real openedTop: -1
    onOpened: if (holdsTop) openedTop = y
    onClosed: openedTop = -1

    // Centred, unless that would reach into the free band; a dialog taller than the room
    // between the margin and the band scrolls its content.
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Math.max(marginAbove, Math.min(holdsTop && openedTop >= 0 ? openedTop : Math.round((windowHeight - height) / 2),
                                      windowHeight - freeBand - height))
    closePolicy: Popup.CloseOnPressOutside
    padding: Theme.spacingXl
    width: Math.min(parent ? parent.width - 2 * sideInset : maxContentWidth + 2 * padding,
                    maxContentWidth + leftPadding + rightPadding)
    Overlay.modal: Scrim {}

    background: Rectangle {
        objectName: "dialogBackground"
        radius: Theme.cornerExtraLarge
        // A step above the pages' containers, so a dialog stands out from the page in dark too.
        color: Theme.surfaceContainerHigh
    }

    contentItem: Column {
        id: layout
        spacing: Theme.spacingL
        RowLayout {
            id: titleRow
            objectName: "dialogTitleRow"
            width: parent.width
            spacing: Theme.spacingS
            visible: frame.title.length > 0 || headerActionRow.children.length > 0
            AppText {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                visible: text.length > 0
                text: frame.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.onSurface
                textStyle: Theme.headlineSmall
            }
            Row {
                id: headerActionRow
                Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                spacing: Theme.spacingXs
            }
        }
        Flickable {
            id: scroller
            objectName: "dialogScroller"
            width: parent.width
            // What is left of the window for the content: the margin and the band, the frame's
            // padding, the title row and the action row, each with the column's spacing.
            readonly property real available: frame.windowHeight - frame.marginAbove - frame.freeBand
                                              - frame.topPadding - frame.bottomPadding
                                              - (titleRow.visible ? titleRow.height + layout.spacing : 0)
                                              - (actionRow.children.length > 0 ? actionRow.height + layout.spacing : 0)
            // Never squeezed to nothing: at least a few lines stay in view on a very low window.
            height: Math.min(body.implicitHeight, Math.max(2 * Theme.spacingXxl, available))
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: frame.scrolls
            interactive: frame.scrolls
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                objectName: "dialogScrollBar"
                policy: frame.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            Column {
                id: body
                // The scroll bar's lane is kept out of the content while it scrolls.
                readonly property real lane: frame.scrolls ? scrollBar.width + Theme.spacingXs : 0
                x: frame.rightToLeft ? lane : 0
                width: scroller.width - lane
                spacing: Theme.spacingM
            }
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            spacing: Theme.spacingS
        }
    }
}
