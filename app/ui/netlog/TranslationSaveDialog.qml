import QtQuick
import QtQuick.Dialogs
import Tavrimex.Ui

// The save dialog of the translation export, offered the suggested file name in the user's
// documents folder; answers the chosen file's URL, nothing when cancelled. A route of the
// navigator while open, so Escape closes it first.
Item {
    id: root
    property DialogRequest request: null
    required property LanguageScreens model
    property bool answered: false
    signal finished()

    function open() {
        UiContext.navigator.push(root, RouteStack.Dialog)
        fileDialog.open()
    }
    function dismiss() { fileDialog.reject() }

    function end() {
        UiContext.navigator.remove(root)
        finished()
    }

    FileDialog {
        id: fileDialog
        objectName: "translationSaveDialog"
        fileMode: FileDialog.SaveFile
        title: qsTrId("languagePicker.editTranslation")
        // Qt's own dialog offers "Open" in every mode: the save button takes the toolkit's
        // own "Save", which Qt's shipped translations (installed with the app's language)
        // carry in every language Qt has.
        acceptLabel: qsTranslate("QPlatformTheme", "Save")
        currentFolder: root.model ? root.model.exportFolder : ""
        selectedFile: root.model ? root.model.exportSuggestedFile : ""
        nameFilters: ["JSON (*.json)"]
        onAccepted: {
            root.answered = true
            if (root.request)
                root.request.answer(selectedFile)
            root.end()
        }
        onRejected: {
            if (root.request)
                root.request.dismiss()
            root.end()
        }
    }

    Connections {
        target: root.request
        function onFinished() {
            if (fileDialog.visible)
                fileDialog.close()
        }
    }

    Component.onDestruction: {
        if (!answered && request)
            request.dismiss()
    }
}
