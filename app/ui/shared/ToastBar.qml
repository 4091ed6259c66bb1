import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Tavrimex.Ui

// The window's toast: a bar along the bottom edge with an icon, the text (wrapping beside
// it) and a close button. A new toast replaces the shown one at once, without animation.
// It closes by itself when its time has passed (the presenter keeps the time), on its
// close button, or when swiped down.
Popup {
    id: bar
    property ToastPresenter presenter: null
    readonly property bool error: presenter ? presenter.error : false
    readonly property color fill: error ? Theme.error : Theme.inverseSurface
    readonly property color ink: error ? Theme.onError : Theme.inverseOnSurface

    objectName: "toastBar"
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    z: 1000
    width: parent ? parent.width : 400
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    enter: null
    exit: null
    Material.elevation: 0

    visible: presenter ? presenter.shown : false

    background: Rectangle {
        objectName: "toastBackground"
        color: bar.fill
    }

    contentItem: Item {
        implicitHeight: Math.max(48, row.implicitHeight + 28)
        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 10
            IconImage {
                objectName: "toastIcon"
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize: Qt.size(24, 24)
                source: bar.error ? Icons.error : Icons.infoOutlined
                color: bar.ink
            }
            AppText {
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 24 - closeButton.width - 2 * row.spacing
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
                icon.width: 20
                icon.height: 20
                onClicked: if (bar.presenter) bar.presenter.close()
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
