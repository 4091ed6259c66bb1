import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// Shows every question of the dialog service with the view of its kind, and destroys the
// view once it has closed.
Item {
    id: host

    // Every view by its file in the module, loaded once per name when first asked for, so
    // that no view's QML types are loaded before a question needs them.
    property var views: ({})
    function ownView(name) {
        if (!views[name])
            views[name] = Qt.createComponent("qrc:/Tavrimex/Ui/" + name + ".qml")
        return views[name]
    }

    function viewFor(request) {
        switch (request.kind) {
        case DialogRequest.View: return ownView(request.view)
        case DialogRequest.ConfirmSheet: return ownView("ConfirmSheet")
        case DialogRequest.TextInput: return ownView("TextInputDialog")
        default: return ownView("ConfirmDialog")
        }
    }

    Connections {
        target: UiContext.dialogs
        function onRequested(request) {
            const component = host.viewFor(request)
            if (component.status === Component.Error)
                console.warn(component.errorString())
            // A screen's own view takes its model as a required property.
            const view = request.kind === DialogRequest.View
                ? component.createObject(host, { request: request, model: request.model })
                : component.createObject(host, { request: request })
            if (!view) {
                request.dismiss()
                return
            }
            view.finished.connect(function() { view.destroy() })
            view.open()
        }
    }
}
