import QtQuick
import Tavrimex.Ui

// The dimmed area behind a modal dialog or sheet: the scheme's scrim at 32 %.
Rectangle {
    color: Theme.alpha(Theme.scrim, 0.32)
}
