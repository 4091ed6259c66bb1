import QtQuick
import Tavrimex.Ui

// A yes/no question: Cancel answers false, OK answers true, dismissing gives no value.
DialogFrame {
    id: dialog
    objectName: "confirmDialog"
    title: request ? request.title : ""

    AppText {
        objectName: "confirmDialogMessage"
        width: parent ? parent.width : 0
        text: dialog.request ? dialog.request.message : ""
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        textStyle: Theme.bodyMedium
    }

    actions: [
        TextButton {
            objectName: "confirmDialogCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "confirmDialogOk"
            text: qsTrId("common.ok")
            onClicked: dialog.answer(true)
        }
    ]
}
