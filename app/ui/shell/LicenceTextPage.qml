import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// One component's licence texts, as the package ships them, in a list of paragraphs that
// scrolls (a text of a few hundred kilobytes is laid out a screenful at a time).
PageFrame {
    id: frame
    objectName: "licenceTextPage"
    property var paragraphs: []

    ListView {
        id: list
        objectName: "licenceText"
        anchors.fill: parent
        clip: true
        model: frame.paragraphs
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ContentWidthLimiter {
            id: limiter
            availableWidth: list.width
            minimum: 16
        }

        header: Item { width: 1; height: Theme.spacingS }
        footer: Item { width: 1; height: Theme.spacingL }
        // The texts are English documents laid out with indents: they keep to the left in
        // every language, where their own layout reads.
        delegate: AppText {
            required property string modelData
            LayoutMirroring.enabled: false
            x: limiter.leftPadding
            width: limiter.contentWidth
            topPadding: Theme.spacingXs
            bottomPadding: Theme.spacingXs
            text: modelData
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            textStyle: Theme.bodySmall
        }
    }
}
