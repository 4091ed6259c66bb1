import QtQuick
import Tavrimex.Ui

// A one-button confirmation: the button answers true; dismissing gives no value.
BottomSheetFrame {
    id: sheet
    objectName: "confirmSheet"
    title: request ? request.title : ""
    message: request ? request.message : ""
    hasMessage: request ? request.hasMessage : false
    destructive: request ? request.destructive : false

    FilledButton {
        objectName: "confirmSheetButton"
        width: parent ? parent.width : implicitWidth
        text: sheet.request ? sheet.request.buttonText : ""
        destructive: sheet.destructive
        onClicked: sheet.answer(true)
    }
}
