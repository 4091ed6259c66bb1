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
            id: entry
            required property string name
            required property string licence
            required property string usage
            x: limiter.leftPadding
            width: limiter.contentWidth
            topPadding: Theme.spacingM
            bottomPadding: Theme.spacingM
            spacing: 2
            AppText {
                width: parent.width
                text: entry.name
                wrapMode: Text.Wrap
                color: Theme.onSurface
                textStyle: Theme.titleMedium
            }
            AppText {
                width: parent.width
                text: entry.licence
                wrapMode: Text.Wrap
                color: Theme.primary
                textStyle: Theme.bodyMedium
            }
            AppText {
                width: parent.width
                text: entry.usage
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                textStyle: Theme.bodyMedium
            }
        }
    }
}
