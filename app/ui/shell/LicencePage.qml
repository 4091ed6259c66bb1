import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The licences of what the app ships and builds on: each component with its licence and
// what it is used for. The licence's name opens its full text on a page of its own.
PageFrame {
    id: frame
    objectName: "licencePage"
    title: qsTrId("aboutTab.licenses")
    required property AboutViewModel about

    Component {
        id: textComponent
        LicenceTextPage {}
    }
    function showText(row, name) {
        // Beside this page, in the window's overlay: a popup needs an item for its parent.
        const textPage = textComponent.createObject(frame.parent, {
            title: name,
            paragraphs: frame.about ? frame.about.licenceText(row) : []
        })
        textPage.finished.connect(function() { textPage.destroy() })
        textPage.open()
    }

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
            required property int index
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
            AbstractButton {
                id: licenceLink
                objectName: "licenceLink_" + entry.index
                // As wide as its text, at the row's start side.
                anchors.left: parent.left
                width: Math.min(parent.width, implicitContentWidth)
                height: implicitContentHeight
                text: entry.licence
                hoverEnabled: true
                contentItem: AppText {
                    width: licenceLink.width
                    text: licenceLink.text
                    wrapMode: Text.Wrap
                    color: Theme.primary
                    textStyle: Theme.bodyMedium
                    font.underline: licenceLink.hovered || licenceLink.visualFocus
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: frame.showText(entry.index, entry.name)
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
