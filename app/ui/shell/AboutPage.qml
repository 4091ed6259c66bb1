import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// The about tab (or, pushed in the narrow layout, the about page): the app icon, name,
// version, the maker's link, what the app does, and the licences, terms and privacy links.
Item {
    id: page
    objectName: "aboutPage"
    // True when pushed as a page of its own (the frame then has the back button).
    property bool asPage: false
    required property ShellScreens screens
    readonly property AboutViewModel vm: screens.about

    function actionButtonClicked() {}

    // The year on the copyright line is read again each time the page is shown: a tab made
    // once stays, and the calendar may have turned over meanwhile.
    onVisibleChanged: if (visible && vm) vm.refresh()

    // Read again on a language change (qsTrId makes the binding follow it).
    readonly property string appName: { qsTrId("appName"); return vm ? vm.appName : "" }
    readonly property string versionLine: { qsTrId("aboutTab.version"); return vm ? vm.versionLine : "" }

    ContentWidthLimiter {
        id: limiter
        availableWidth: page.width
        minimum: 16
        extra: page.asPage ? 16 : 0
    }

    Component {
        id: licenceComponent
        LicencePage { about: page.vm }
    }

    Flickable {
        id: scroller
        objectName: "aboutScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: limiter.leftPadding
            width: limiter.contentWidth
            topPadding: page.asPage ? 0 : Theme.spacingL
            bottomPadding: Theme.spacingL

            Image {
                objectName: "aboutIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 256
                height: 256
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 256 * Screen.devicePixelRatio
                sourceSize.height: 256 * Screen.devicePixelRatio
                // Read once the start-up has finished (the shell's precache) or when shown,
                // never before the first frame.
                source: page.visible || (page.screens.shell && page.screens.shell.initialized)
                        ? page.screens.iconUrl(Screen.devicePixelRatio) : ""
            }
            Item { width: 1; height: Theme.spacingL }
            AppText {
                objectName: "aboutAppName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.appName
                wrapMode: Text.Wrap
                color: Theme.onSurface
                textStyle: Theme.headlineLarge
            }
            Item { width: 1; height: Theme.spacingL }
            AppText {
                objectName: "aboutVersion"
                width: parent.width
                visible: page.versionLine.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: page.versionLine
                wrapMode: Text.Wrap
                color: Theme.onSurface
                textStyle: Theme.bodyMedium
            }
            AppText {
                objectName: "aboutCopyright"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.vm ? page.vm.copyrightLine : ""
                wrapMode: Text.Wrap
                color: Theme.onSurface
                textStyle: Theme.bodyMedium
            }
            Item { width: 1; height: Theme.spacingS }
            TextButton {
                objectName: "aboutHomePage"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.vm ? page.vm.makerAddress : ""
                onClicked: page.vm.openHomePage()
            }
            AppText {
                objectName: "aboutDescription"
                width: parent.width - 2 * Theme.spacingS
                x: 8
                topPadding: Theme.spacingL
                bottomPadding: Theme.spacingL
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("aboutTab.description")
                wrapMode: Text.Wrap
                lineHeight: 1.45
                color: Theme.onSurfaceVariant
                textStyle: Theme.bodyLarge
            }
            AppText {
                objectName: "aboutPlatforms"
                width: parent.width - 2 * Theme.spacingS
                x: 8
                bottomPadding: Theme.spacingXxl
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("aboutTab.supportedPlatforms")
                wrapMode: Text.Wrap
                lineHeight: 1.45
                color: Theme.onSurfaceVariant
                textStyle: Theme.bodyLarge
            }
            Item {
                width: parent.width
                height: links.implicitHeight + Theme.spacingS
                Flow {
                    id: links
                    // Centred while the three fit on one line; wrapped below one another else.
                    readonly property real rowWidth: licences.implicitWidth + terms.implicitWidth
                                                     + privacy.implicitWidth
                    width: Math.min(parent.width - 2 * Theme.spacingS, rowWidth + 1)
                    x: (parent.width - width) / 2
                    TextButton {
                        id: licences
                        objectName: "aboutLicenses"
                        text: qsTrId("aboutTab.licenses")
                        onClicked: {
                            const licencePage = licenceComponent.createObject(page)
                            licencePage.finished.connect(function() { licencePage.destroy() })
                            licencePage.open()
                        }
                    }
                    TextButton {
                        id: terms
                        objectName: "aboutTermsOfUse"
                        text: qsTrId("aboutTab.termsOfUse")
                        onClicked: page.vm.openTermsOfUse()
                    }
                    TextButton {
                        id: privacy
                        objectName: "aboutPrivacyPolicy"
                        text: qsTrId("aboutTab.privacyPolicy")
                        onClicked: page.vm.openPrivacyPolicy()
                    }
                }
            }
        }
    }
}
