import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// One text field: OK or Enter answer with its text (trimmed by the request), Cancel and
// dismissing give no value. A numeric field keeps only the digits of what is typed or pasted.
DialogFrame {
    id: dialog
    objectName: "textInputDialog"
    title: request ? request.title : ""

    AppTextField {
        id: field
        objectName: "textInputField"
        width: parent ? parent.width : 0
        text: dialog.request ? dialog.request.initialText : ""
        focus: true
        selectByMouse: true
        color: Theme.onSurface
        inputMethodHints: dialog.request && dialog.request.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
        onTextEdited: {
            if (!dialog.request)
                return
            const kept = dialog.request.filterInput(text)
            if (kept !== text) {
                const cursor = Math.min(cursorPosition - (text.length - kept.length), kept.length)
                text = kept
                cursorPosition = Math.max(0, cursor)
            }
        }
        onAccepted: dialog.answer(text)
    }

    onOpened: field.forceActiveFocus()

    actions: [
        TextButton {
            objectName: "textInputCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "textInputOk"
            text: qsTrId("common.ok")
            onClicked: dialog.answer(field.text)
        }
    ]
}
