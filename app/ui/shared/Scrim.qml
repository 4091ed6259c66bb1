import QtQuick
import Tavrimex.Ui

// The dimmed area behind a modal dialog or sheet: the scheme's scrim at 32 %.
Rectangle {
    color: Qt.rgba(Theme.scrim.r, Theme.scrim.g, Theme.scrim.b, 0.32)
}
