import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The reference for the app's idle cost and start-up: a Material window with one button.
ApplicationWindow {
    width: 820
    height: 680
    visible: true
    title: "bare window"

    Button {
        anchors.centerIn: parent
        text: "Button"
    }
}
