import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// Shows every question of the dialog service with the view of its kind, and destroys the
// view once it has closed.
Item {
    id: host

    Component { id: confirmDialog; ConfirmDialog {} }
    Component { id: confirmSheet; ConfirmSheet {} }
    Component { id: textInput; TextInputDialog {} }

    function viewFor(kind) {
        switch (kind) {
        case DialogRequest.ConfirmSheet: return confirmSheet
        case DialogRequest.TextInput: return textInput
        default: return confirmDialog
        }
    }

    Connections {
        target: UiContext.dialogs
        function onRequested(request) {
            const view = host.viewFor(request.kind).createObject(host, { request: request })
            if (!view) {
                request.dismiss()
                return
            }
            view.finished.connect(function() { view.destroy() })
            view.open()
        }
    }
}
