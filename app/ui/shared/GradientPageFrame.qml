import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// A page of its own (the settings and about pages when pushed): the surface colour with the
// app background gradient over the whole page, the header included, so the gradient runs on
// unbroken under the page's bar.
Page {
    id: page
    padding: 0
    background: Rectangle {
        color: Theme.surface
        AppBackground {
            anchors.fill: parent
        }
    }
}
