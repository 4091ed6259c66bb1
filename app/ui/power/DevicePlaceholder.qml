import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// The skeleton of a device row while nothing is listed or a scan runs: the dot in place of
// the type icon, a title bar sized like a name at 28 px with a badge bar at the row's end, two
// chip bars, on a faint card that shimmers while `scanning`. The sample texts only size the bars.
Item {
    id: placeholder
    objectName: "devicePlaceholder"
    property bool scanning: false
    readonly property color barColor: Theme.alpha(Theme.onSurface, 0.07)

    implicitHeight: card.implicitHeight

    component SkeletonBar: Rectangle {
        property string sample
        property font textStyle: Theme.bodyMedium
        radius: Theme.cornerSkeleton
        color: placeholder.barColor
        implicitWidth: sampleText.implicitWidth + 10
        width: implicitWidth
        height: sampleText.implicitHeight
        AppText {
            id: sampleText
            anchors.centerIn: parent
            text: parent.sample
            textStyle: parent.textStyle
            opacity: 0
        }
    }

    Rectangle {
        id: card
        width: parent.width
        implicitHeight: Math.max(60, content.implicitHeight) + 2 * Theme.spacingL
        height: implicitHeight
        radius: Theme.cornerLarge
        clip: true
        color: Theme.alpha(Theme.surface, 0.3)

        Row {
            id: content
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingL
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingL
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingL
            IconImage {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.avatarSize
                height: Theme.avatarSize
                sourceSize.width: Theme.avatarSize
                sourceSize.height: Theme.avatarSize
                source: Icons.dot
                color: placeholder.barColor
            }
            Column {
                width: content.width - dot.width - content.spacing
                spacing: 6
                // The badge's bar at the row's end, where a tile's badge stands.
                Item {
                    width: parent.width
                    height: Math.max(titleBar.height, badgeBar.height)
                    SkeletonBar {
                        id: titleBar
                        objectName: "placeholderTitleBar"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        sample: "PC, Mac, Windows"
                        textStyle: Theme.headlineMedium
                        width: Math.min(implicitWidth, parent.width - badgeBar.width - 10)
                    }
                    SkeletonBar {
                        id: badgeBar
                        objectName: "placeholderBadgeBar"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        sample: "Offline"
                    }
                }
                Row {
                    spacing: 10
                    SkeletonBar { sample: "Linux" }
                    SkeletonBar { sample: "192.168.0.1" }
                }
            }
        }

        PlaceholderShimmer {
            objectName: "devicePlaceholderShimmer"
            anchors.fill: parent
            running: placeholder.scanning
            radius: card.radius
        }
    }
}
