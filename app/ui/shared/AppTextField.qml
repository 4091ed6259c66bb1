import QtQuick
import QtQuick.Controls

// A text field as every screen has it: its text keeps to the layout's start side whatever the
// typed characters (a port or an address typed under right-to-left stands at the right), as
// AppText does for shown text. Qt mirrors only an alignment that is set, and a field that
// comes into a mirrored layout after it was made (a dialog's field when the dialog opens)
// reports the mirrored alignment but keeps drawing its text where it was until the text
// changes: the field lays its text out again when its alignment turns.
TextField {
    id: field
    horizontalAlignment: TextInput.AlignLeft

    property bool relayingOut: false
    onEffectiveHorizontalAlignmentChanged: {
        if (relayingOut)
            return
        relayingOut = true
        const alignment = horizontalAlignment
        horizontalAlignment = alignment === TextInput.AlignHCenter ? TextInput.AlignLeft : TextInput.AlignHCenter
        horizontalAlignment = alignment
        relayingOut = false
    }
}
