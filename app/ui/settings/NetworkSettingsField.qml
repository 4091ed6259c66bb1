import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Tavrimex.Ui

// One text field of the network settings dialog: its hint inside, an info icon at its end
// whose tooltip explains the field. Enter asks the dialog to save.
SettingsTextField {
    id: field
    property string hint
    property bool digitsOnly: false
    signal submitted()

    width: parent ? parent.width : 0
    placeholderText: hint
    // Room for the info icon at the end side (the left under right-to-left).
    readonly property real iconRoom: 44
    leftPadding: Theme.rightToLeft ? iconRoom : Theme.spacingM
    rightPadding: Theme.rightToLeft ? Theme.spacingM : iconRoom
    inputMethodHints: digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
    validator: digitsOnly ? digits : null
    onAccepted: field.submitted()

    RegularExpressionValidator {
        id: digits
        regularExpression: /[0-9]*/
    }

    AbstractButton {
        id: info
        objectName: field.objectName + "Info"
        anchors { right: parent.right; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        width: 32
        height: 32
        hoverEnabled: true
        // A tap opens it as well as hovering, for touch screens.
        property bool tapped: false
        onClicked: tapped = !tapped
        onHoveredChanged: if (!hovered) tapped = false
        contentItem: IconImage {
            width: Theme.iconSmall
            height: Theme.iconSmall
            sourceSize.width: Theme.iconSmall
            sourceSize.height: Theme.iconSmall
            source: Icons.info
            color: Theme.onSurfaceVariant
        }
        background: null

        ToolTip {
            visible: info.hovered || info.tapped
            padding: 10
            width: Math.min(300, implicitContentWidth + 2 * padding)
            contentItem: AppText {
                text: field.tip
                wrapMode: Text.Wrap
                color: Theme.inverseOnSurface
                textStyle: Theme.bodySmall
            }
            background: Rectangle {
                radius: Theme.cornerExtraSmall
                color: Theme.inverseSurface
            }
        }
    }
    property string tip
}
