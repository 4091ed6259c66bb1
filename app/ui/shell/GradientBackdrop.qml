import QtQuick
import Tavrimex.Ui

// The window's background gradient under a panel (the side panel, a page's app bar): the same
// gradient shifted by the panel's offset within the window so it lines up with what is around
// it, nearly opaque so content passing underneath only shows faintly.
Item {
    id: backdrop
    // The panel's horizontal position within the window.
    property real offset: 0
    // The width and height of the window whose background this continues.
    property real windowWidth: Window.width
    property real windowHeight: Window.height

    clip: true
    opacity: Theme.dark ? 0.93 : 0.95

    // The gradient is composed over the surface colour already: one fill, not two.
    AppBackground {
        x: -backdrop.offset
        y: 0
        width: backdrop.windowWidth
        height: backdrop.windowHeight
    }
}
