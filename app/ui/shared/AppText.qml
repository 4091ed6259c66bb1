import QtQuick
import Tavrimex.Ui

// Text as every screen shows it: plain (a name from a peer never turns into markup), in the
// language's font at a step of the type scale, in the on-surface colour unless told
// otherwise. `textStyle` picks the step; a weight of its own goes in font.weight.
Text {
    property font textStyle: Theme.bodyMedium

    textFormat: Text.PlainText
    color: Theme.onSurface
    font.family: textStyle.family
    font.pixelSize: textStyle.pixelSize
    font.weight: textStyle.weight
}
