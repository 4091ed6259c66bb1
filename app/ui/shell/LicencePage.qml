import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The licences of what the app ships and builds on: each component with its licence and
// what it is used for.
PageFrame {
    id: frame
    objectName: "licencePage"
    title: qsTrId("aboutTab.licenses")
    required property AboutViewModel about

    ListView {
        id: list
        objectName: "licenceList"
        anchors.fill: parent
        clip: true
        model: frame.about ? frame.about.licences : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ContentWidthLimiter {
            id: limiter
            availableWidth: list.width
            minimum: 16
        }

        delegate: Column {
            required property string name
            required property string licence
            required property string usage
            x: limiter.leftPadding
            width: limiter.contentWidth
            topPadding: 12
            bottomPadding: 12
            spacing: 2
            Text {
                width: parent.width
                text: name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            Text {
                width: parent.width
                text: licence
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Text {
                width: parent.width
                text: usage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
    }
}
