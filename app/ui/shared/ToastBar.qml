import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Tavrimex.Ui

// The window's toast: a bar with an icon, the text (wrapping beside it) and a close button. A
// new toast replaces the shown one at once, without animation. It closes by itself when its
// time has passed (the presenter keeps the time), on its close button, or when swiped down.
//
// It never covers what the pointer is meant for: on the bare window it sits along the bottom
// edge above the shell's bars and action button (`bottomClearance`); while a sheet or a dialog
// is open it sits in the free band beside it (below a dialog, else above it; the frames keep
// such a band, as tall as the shown toast needs), over the dim. Only a toast too tall for any
// band goes under the open sheet or dialog, beside its edge, rather than over its buttons. A
// page fills the window: the toast keeps clear of the buttons the page names
// (`toastKeepsClear`), else sits on its bottom edge, in the band the page's content leaves
// free for it while it shows (PageFrame), so it lies over no button of the page.
Popup {
    id: bar
    property ToastPresenter presenter: null
    // How much of the window's bottom the shell needs to stay reachable (its bars and its
    // action button); covered by the dim while a sheet or dialog is open, and by a page.
    property real bottomClearance: 0
    readonly property bool error: presenter ? presenter.error : false
    readonly property color fill: error ? Theme.error : Theme.inverseSurface
    readonly property color ink: error ? Theme.onError : Theme.inverseOnSurface

    // The open route the pointer goes to; none on the bare window.
    readonly property RoutePopup route: {
        const top = UiContext.navigator.top as RoutePopup
        return top && top.visible ? top : null
    }
    readonly property bool onPage: route !== null && route.routeKind === RouteStack.Page
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property real gap: Theme.spacingS
    // What to keep clear of, from its top to its bottom in the window: the whole sheet or
    // dialog, or the named buttons of a page (read again for each toast, as a page's content
    // may have moved); empty when there is nothing.
    readonly property var keepClear: {
        if (!route)
            return null
        if (!onPage)
            return { top: route.y, bottom: route.y + route.height }
        // Read with each toast (the presenter's every change) and each window height.
        if (!presenter || !presenter.shown)
            return null
        let top = windowHeight
        let bottom = 0
        for (let i = 0; i < route.toastKeepsClear.length; ++i) {
            const item = route.toastKeepsClear[i]
            if (!item || !item.visible)
                continue
            const at = item.mapToItem(null, 0, 0)
            top = Math.min(top, at.y)
            bottom = Math.max(bottom, at.y + item.height)
        }
        return bottom > top ? { top: top, bottom: bottom } : null
    }
    // The bar's own height, from its content: the placement never reads back the height that
    // placing the popup sets (that would be a binding loop, and a stale place).
    readonly property real barHeight: implicitHeight
    readonly property bool fitsBelow: keepClear !== null && windowHeight - keepClear.bottom >= barHeight + gap
    readonly property bool fitsAbove: keepClear !== null && keepClear.top >= barHeight + gap
    // No band is tall enough beside a sheet or dialog: under it, beside its larger free side.
    readonly property bool underRoute: keepClear !== null && !onPage && !fitsBelow && !fitsAbove
    readonly property bool besideBelow: keepClear !== null && windowHeight - keepClear.bottom > keepClear.top

    objectName: "toastBar"
    parent: Overlay.overlay
    x: 0
    y: {
        if (!route)
            return windowHeight - bottomClearance - barHeight
        if (fitsBelow || keepClear === null)
            return windowHeight - barHeight
        if (fitsAbove)
            return keepClear.top - gap - barHeight
        if (onPage)
            return windowHeight - barHeight
        return besideBelow ? keepClear.bottom : Math.max(0, keepClear.top - barHeight)
    }
    z: underRoute ? -1 : 1000
    width: parent ? parent.width : 400
    height: barHeight
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    enter: null
    exit: null
    Material.elevation: 0

    visible: presenter ? presenter.shown : false

    // The frames read how much room the shown toast needs beside them.
    Binding {
        target: bar.presenter
        when: bar.presenter !== null
        property: "barHeight"
        value: bar.visible ? bar.barHeight : 0
    }

    background: Rectangle {
        objectName: "toastBackground"
        color: bar.fill
    }

    contentItem: Item {
        // 48 for one line, 20 more for each further line (the close button fits the first).
        implicitHeight: Math.max(Theme.touchTarget, toastText.implicitHeight + 28)
        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacingL
            anchors.rightMargin: Theme.spacingS
            spacing: 10
            IconImage {
                objectName: "toastIcon"
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconMedium
                height: Theme.iconMedium
                sourceSize.width: Theme.iconMedium
                sourceSize.height: Theme.iconMedium
                source: bar.error ? Icons.error : Icons.infoOutlined
                color: bar.ink
            }
            AppText {
                id: toastText
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - Theme.iconMedium - closeButton.width - 2 * row.spacing
                text: bar.presenter ? bar.presenter.text : ""
                wrapMode: Text.Wrap
                color: bar.ink
                textStyle: Theme.bodyMedium
            }
            ToolButton {
                id: closeButton
                objectName: "toastClose"
                anchors.verticalCenter: parent.verticalCenter
                icon.source: Icons.close
                icon.color: bar.ink
                icon.width: Theme.iconSmall
                icon.height: Theme.iconSmall
                onClicked: if (bar.presenter) bar.presenter.close()
                FocusRing {
                    shown: closeButton.visualFocus
                    targetRadius: Theme.cornerFull
                    gap: 0
                }
            }
        }
        DragHandler {
            id: swipe
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (!active && translation.y > 24 && bar.presenter)
                    bar.presenter.close()
            }
        }
    }
}
