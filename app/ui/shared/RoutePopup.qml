import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// What every dialog, sheet and page has in common: it answers its request at most once,
// closes when the request ends elsewhere (the window going, the service dismissing it),
// and, closed or destroyed without an answer, dismisses it, which the caller reads as "no
// value". While open it is a route of the navigator, so the window's one Escape shortcut
// closes it through dismiss(); a popup that Escape must not close (the welcome wizard)
// sets `navigatorRoute` false.
Popup {
    id: route
    property DialogRequest request: null
    property int routeKind: RouteStack.Dialog
    property bool navigatorRoute: true
    property bool answered: false
    // A page's buttons that the toast bar keeps clear of (it keeps clear of a whole dialog or
    // sheet by itself).
    property list<Item> toastKeepsClear

    // Closed, answered or not: the host destroys the view.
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
    modal: true
    focus: true
    Material.elevation: 0

    Connections {
        target: route.request
        function onFinished() {
            if (route.visible)
                route.close()
        }
    }

    onAboutToShow: if (navigatorRoute) UiContext.navigator.push(route, routeKind)
    onAboutToHide: if (navigatorRoute) UiContext.navigator.remove(route)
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
