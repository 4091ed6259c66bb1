import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// A yes/no question: Cancel answers false, OK answers true, dismissing gives no value.
DialogFrame {
    id: dialog
    objectName: "confirmDialog"
    title: request ? request.title : ""

    Text {
        objectName: "confirmDialogMessage"
        width: parent ? parent.width : 0
        text: dialog.request ? dialog.request.message : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 14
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
