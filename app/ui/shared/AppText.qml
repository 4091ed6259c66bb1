import QtQuick
import Tavrimex.Ui

// Text as every screen shows it: plain (a name from a peer never turns into markup), in the
// language's font at a step of the type scale, in the on-surface colour unless told
// otherwise. `textStyle` picks the step; a weight of its own goes in font.weight.
// It keeps to the layout's start side: left, or right under right-to-left text, whatever the
// direction of its own characters (a Latin device name under an Arabic title aligns right).
// Qt mirrors only an alignment that is set, so it is set here, not left to the text.
Text {
    property font textStyle: Theme.bodyMedium

    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignLeft
    color: Theme.onSurface
    font.family: textStyle.family
    font.pixelSize: textStyle.pixelSize
    font.weight: textStyle.weight
}
