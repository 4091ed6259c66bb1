import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The frame of every bottom sheet: it spans the window's width along the bottom edge, its
// body (at most 440 wide, top corners rounded) centred in it. A press on the strips beside the
// body, like one on the dimmed area above, dismisses the sheet; presses on the body do not.
// A destructive sheet takes the error-container colours. A sheet taller than the window allows
// scrolls its body (wheel, drag, and a scroll bar in a lane of its own beside the content);
// a band above it stays free for the toast. A route of the navigator while open.
RoutePopup {
    id: sheet
    routeKind: RouteStack.Sheet
    property string title
    property string message
    property bool hasMessage: false
    property bool destructive: false
    property real bodyMaxWidth: 440
    property real bodyLeftInset: Theme.spacingXl
    property real bodyTopInset: Theme.spacingXl
    property real bodyRightInset: Theme.spacingXl
    property real bodyBottomInset: Theme.spacingXl
    default property alias content: contentColumn.data
    readonly property bool hasHeader: title.length > 0 || hasMessage
    readonly property color headerColor: destructive ? Theme.onErrorContainer : Theme.onSurface
    readonly property bool rightToLeft: Theme.rightToLeft

    // The band above the sheet that stays free: a tenth of the window, and never less than a
    // toast of two lines and its gap need (the toast bar shows there while a sheet is open), or
    // than the shown toast when it is taller.
    readonly property real toastBand: UiContext.toasts ? UiContext.toasts.barHeight + Theme.spacingS : 0
    readonly property real freeBand: parent ? Math.max(parent.height / 10, 2 * Theme.spacingXxl + Theme.spacingL, toastBand) : 0
    readonly property real maxHeight: parent ? Math.max(0, parent.height - freeBand) : bodyColumn.implicitHeight
    // Whether the body is taller than the sheet may be, so that it scrolls.
    readonly property bool scrolls: scroller.contentHeight > scroller.height + 0.5

    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : bodyMaxWidth
    height: Math.min(bodyColumn.implicitHeight, maxHeight)
    closePolicy: Popup.CloseOnPressOutside
    padding: 0
    Overlay.modal: Scrim {}
    background: Item {}

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationShort3 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.durationShort2 }
    }

    contentItem: Item {
        // The strips beside the body: a press there dismisses like one above the sheet.
        MouseArea {
            objectName: "sheetStrips"
            anchors.fill: parent
            onPressed: sheet.dismiss()
        }
        Rectangle {
            id: body
            objectName: "sheetBody"
            width: Math.min(parent.width, sheet.bodyMaxWidth)
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            radius: Theme.cornerSheet
            color: sheet.destructive ? Theme.errorContainer : Theme.surfaceContainer
            // Only the top corners are round: the bottom half is covered square.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.radius
                color: parent.color
            }
            // Presses on the body stay on the body.
            MouseArea {
                anchors.fill: parent
            }
            Flickable {
                id: scroller
                objectName: "sheetScroller"
                anchors.fill: parent
                contentWidth: width
                contentHeight: bodyColumn.implicitHeight
                clip: sheet.scrolls
                interactive: sheet.scrolls
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                    objectName: "sheetScrollBar"
                    policy: sheet.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                Column {
                    id: bodyColumn
                    // The scroll bar's lane is kept out of the content while the body scrolls.
                    readonly property real lane: sheet.scrolls ? scrollBar.width : 0
                    x: sheet.rightToLeft ? lane : 0
                    width: scroller.width - lane
                    topPadding: sheet.bodyTopInset
                    bottomPadding: sheet.bodyBottomInset
                    leftPadding: sheet.bodyLeftInset
                    rightPadding: sheet.bodyRightInset
                    spacing: Theme.spacingS
                    AppText {
                        objectName: "sheetTitle"
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        visible: sheet.title.length > 0
                        text: sheet.title
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: sheet.headerColor
                        textStyle: Theme.titleLarge
                        font.weight: Font.Bold
                    }
                    AppText {
                        objectName: "sheetMessage"
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        visible: sheet.hasMessage
                        text: sheet.message
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: sheet.headerColor
                        textStyle: Theme.bodyMedium
                    }
                    Item {
                        width: 1
                        height: sheet.hasHeader ? Theme.spacingS : 0
                    }
                    Column {
                        id: contentColumn
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        spacing: Theme.spacingS
                    }
                }
            }
        }
    }
}
