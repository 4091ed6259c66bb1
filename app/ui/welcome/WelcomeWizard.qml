import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The welcome wizard over the whole window: the language selector and the close button on
// top, the headline and introduction, the three pages as a strip that swipes, the page
// dots and one button (Next, then Get started). Finishing stores "welcome_completed" and
// fades the wizard out. Its model is request.model when the opener gives one, else the one
// its adapter builds from the window's services (the first start and the settings page
// open it with none). Not a navigator route: Escape does not skip it, only Finish ends it.
RoutePopup {
    id: wizard
    objectName: "welcomeWizard"
    navigatorRoute: false

    required property WelcomeViewModel model
    readonly property WelcomeViewModel vm: model ? model : screens.model

    WelcomeScreens {
        id: screens
    }

    // Layout metrics: the content-width rule, the page width and the strip's height.
    readonly property real windowWidth: width
    readonly property real layoutWidth: limiter.contentWidth
    ContentWidthLimiter {
        id: limiter
        availableWidth: wizard.windowWidth
    }
    readonly property real pageWidth: layoutWidth * 0.88
    readonly property bool rightToLeft: Theme.rightToLeft
    readonly property real buttonHeight: Math.max(Theme.touchTarget, Math.ceil(labelMetrics.height) + 2 * Theme.spacingL)
    readonly property real buttonGap: 16
    readonly property real bottomBand: buttonHeight + buttonGap + 8
    // Of that band, what the scrolling content keeps free above the bar itself.
    readonly property real bandAboveBar: bottomBand - buttonHeight - buttonGap
    readonly property real stripHeight: {
        let tallest = 0
        for (let i = 0; i < measures.count; ++i) {
            const m = measures.itemAt(i)
            if (m)
                tallest = Math.max(tallest, 176 + m.titleHeight + m.descriptionHeight)
        }
        return Math.ceil(tallest)
    }

    readonly property var pages: [
        { icon: Icons.power, title: qsTrId("welcome.pages.control.title"), description: qsTrId("welcome.pages.control.description") },
        { icon: Icons.verifiedUser, title: qsTrId("welcome.pages.pairing.title"), description: qsTrId("welcome.pages.pairing.description") },
        { icon: Icons.history, title: qsTrId("welcome.pages.history.title"), description: qsTrId("welcome.pages.history.description") }
    ]

    // A new page controller when the viewport fraction moved by 1e-4 or more: the strip
    // stands on the current page again.
    onWindowWidthChanged: relayout()
    onPageWidthChanged: relayout()
    function relayout() {
        if (!vm)
            return
        if (vm.takeViewportFraction(vm.viewportFraction(layoutWidth, windowWidth))) {
            pageTurn.stop()
            strip.position = vm.currentPage
        }
    }

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    closePolicy: Popup.NoAutoClose
    padding: 0
    enter: null
    // The home page fades the wizard out once it is finished.
    exit: Transition {
        NumberAnimation {
            property: "opacity"; from: 1; to: 0
            duration: Theme.durationLong2
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.easeInOut
        }
    }
    Overlay.modal: Item {}

    background: Rectangle {
        objectName: "welcomeBackground"
        color: Theme.surface
        AppBackground { anchors.fill: parent }
    }

    FontMetrics {
        id: labelMetrics
        font.family: Theme.titleLarge.family
        font.pixelSize: Theme.titleLarge.pixelSize
        font.weight: Font.Bold
    }

    // Measures each page's title and description at the card's text width.
    Repeater {
        id: measures
        model: wizard.pages.length
        delegate: Item {
            id: measure
            required property int index
            readonly property real titleHeight: titleMeasure.implicitHeight
            readonly property real descriptionHeight: descriptionMeasure.implicitHeight
            visible: false
            AppText {
                id: titleMeasure
                width: wizard.pageWidth - 60
                text: wizard.pages[measure.index].title
                wrapMode: Text.Wrap
                textStyle: Theme.headlineSmall
                font.weight: Font.Bold
            }
            AppText {
                id: descriptionMeasure
                width: wizard.pageWidth - 60
                text: wizard.pages[measure.index].description
                wrapMode: Text.Wrap
                lineHeight: 1.45
                textStyle: Theme.bodyLarge
            }
        }
    }

    Connections {
        target: wizard.vm
        function onCloseRequested() { wizard.answer(true) }
        function onAnimateRequested(page, resetContent) {
            pageTurn.stop()
            pageTurn.from = strip.position
            pageTurn.to = page
            contentReset.stop()
            contentReset.from = content.contentY
            if (resetContent && content.contentY >= 1)
                contentReset.start()
            pageTurn.start()
        }
    }

    NumberAnimation {
        id: pageTurn
        target: strip
        property: "position"
        duration: Theme.durationExtraLong1
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.fastOutSlowIn
        onStopped: wizard.animationEnded(contentReset.running)
    }
    NumberAnimation {
        id: contentReset
        target: content
        property: "contentY"
        to: 0
        duration: Theme.durationExtraLong1
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.fastOutSlowIn
        onStopped: wizard.animationEnded(pageTurn.running)
    }
    // An animation's own running flag may still be set inside its stopped handler: each
    // asks only about the other one.
    function animationEnded(otherRunning) {
        if (!otherRunning && vm)
            vm.animationFinished()
    }

    contentItem: Item {
        // The content ends above the button bar: what does not fit scrolls (the bar's fade
        // lies over its lower edge), so no line or dot is ever left under the button.
        Flickable {
            id: content
            objectName: "welcomeContent"
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bottomBar.top }
            contentWidth: width
            contentHeight: Math.max(height, titleBar.height + rest.implicitHeight + wizard.bandAboveBar)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            readonly property bool scrolls: contentHeight > height + 0.5
            // While it scrolls, the scroll bar has a lane of its own beside the content (on the
            // layout's end side), so it never lies over the next page peeking in.
            readonly property real lane: scrolls ? welcomeScrollBar.width : 0
            ScrollBar.vertical: ScrollBar {
                id: welcomeScrollBar
                objectName: "welcomeScrollBar"
                policy: content.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            Item {
                id: titleBar
                objectName: "welcomeTitleBar"
                x: rest.x + (rest.width - width) / 2
                width: wizard.layoutWidth
                height: Theme.appBarHeight
                LanguageSelector {
                    objectName: "welcomeLanguageSelector"
                    anchors { left: parent.left; right: closeButton.left; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                    languages: wizard.vm ? wizard.vm.languages : null
                    storedTag: wizard.vm ? wizard.vm.storedTag : ""
                    shownTag: wizard.vm ? wizard.vm.shownTag : "en"
                    onChosen: function(tag) { wizard.vm.changeLocale(tag) }
                }
                CloseIconButton {
                    id: closeButton
                    objectName: "welcomeClose"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    enabled: wizard.vm ? !wizard.vm.finishing : false
                    onClicked: wizard.vm.finish()
                }
            }

            // The rest fills at least the remaining height, its items spread evenly.
            Column {
                id: rest
                x: wizard.rightToLeft ? content.lane : 0
                y: titleBar.height
                width: content.width - content.lane
                readonly property real available: content.height - titleBar.height - wizard.bandAboveBar
                readonly property real itemsHeight: headline.height + intro.height + stripArea.height + dots.height
                // The headline and the introduction may take the window's width beyond the
                // content's, so that in the longer languages the card's last line and the
                // dots still stand above the button at rest; the gaps close to spacingS
                // before the content scrolls.
                readonly property real textWidth: Math.max(wizard.layoutWidth, Math.min(width - 2 * Theme.spacingXl, 720))
                spacing: Math.max(Theme.spacingS, (available - itemsHeight) / 5)
                topPadding: spacing
                bottomPadding: spacing

                AppText {
                    id: headline
                    objectName: "welcomeHeadline"
                    x: (rest.width - width) / 2
                    width: rest.textWidth
                    text: qsTrId("welcome.startUsing")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.onSurface
                    textStyle: Theme.headlineLarge
                    font.weight: Font.Bold
                }
                AppText {
                    id: intro
                    objectName: "welcomeIntro"
                    x: (rest.width - width) / 2
                    width: rest.textWidth
                    text: qsTrId("aboutTab.description")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    lineHeight: 1.45
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyLarge
                }

                // The page strip: the current page centred, its neighbours peeking in.
                Item {
                    id: stripArea
                    objectName: "welcomePages"
                    width: rest.width
                    height: wizard.stripHeight
                    clip: true

                    HoverHandler { id: stripHover }

                    // Under right-to-left text the pages run from the right: the first page
                    // is the strip's rightmost, the next one peeks in from the left, and a
                    // swipe to the right turns forward.
                    Item {
                        id: strip
                        property real position: 0
                        readonly property real start: (stripArea.width - wizard.pageWidth) / 2
                        readonly property real last: wizard.pages.length - 1
                        x: start - (wizard.rightToLeft ? last - position : position) * wizard.pageWidth
                        width: wizard.pageWidth * wizard.pages.length
                        height: parent.height
                        Repeater {
                            model: wizard.pages.length
                            FeatureCard {
                                required property int index
                                objectName: "welcomePage" + index
                                x: (wizard.rightToLeft ? strip.last - index : index) * wizard.pageWidth
                                width: wizard.pageWidth
                                height: wizard.stripHeight
                                iconSource: wizard.pages[index].icon
                                title: wizard.pages[index].title
                                description: wizard.pages[index].description
                            }
                        }
                    }

                    DragHandler {
                        id: swipe
                        target: null
                        xAxis.enabled: true
                        yAxis.enabled: false
                        enabled: wizard.vm ? !wizard.vm.animating : false
                        property real startPosition: 0
                        onActiveChanged: {
                            if (active) {
                                settle.stop()
                                startPosition = strip.position
                            } else {
                                const moved = strip.position - startPosition
                                let target = Math.round(strip.position)
                                if (Math.abs(moved) > 0.15 && target === Math.round(startPosition))
                                    target += moved > 0 ? 1 : -1
                                settle.to = Math.max(0, Math.min(wizard.pages.length - 1, target))
                                settle.start()
                            }
                        }
                        onTranslationChanged: {
                            if (active && wizard.pageWidth > 0) {
                                const forward = wizard.rightToLeft ? translation.x : -translation.x
                                const next = startPosition + forward / wizard.pageWidth
                                strip.position = Math.max(-0.25, Math.min(wizard.pages.length - 0.75, next))
                            }
                        }
                    }
                    NumberAnimation {
                        id: settle
                        target: strip
                        property: "position"
                        duration: Theme.durationMedium2
                        easing.type: Easing.OutCubic
                        onStopped: if (wizard.vm) wizard.vm.pageSettled(Math.round(strip.position))
                    }
                }

                Row {
                    id: dots
                    objectName: "welcomeDots"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.spacingS
                    height: 8
                    Repeater {
                        model: wizard.pages.length
                        Rectangle {
                            required property int index
                            objectName: "welcomeDot" + index
                            readonly property bool current: wizard.vm ? wizard.vm.currentPage === index : index === 0
                            width: current ? 24 : 8
                            height: 8
                            radius: Theme.cornerExtraSmall
                            color: current ? Theme.primary : Theme.alpha(Theme.onSurface, 0.28)
                            Behavior on width { NumberAnimation { duration: Theme.durationShort4; easing.type: Easing.OutCubic } }
                        }
                    }
                }
            }
        }

        // The wheel turns the page over the strip or at the top of the content; a claimed
        // signal does not scroll the content.
        MouseArea {
            anchors.fill: content
            acceptedButtons: Qt.NoButton
            onWheel: function(wheel) {
                if (!wizard.vm) {
                    wheel.accepted = false
                    return
                }
                // Qt's positive delta scrolls up: the next page lies the other way.
                // A sideways turn follows the strip's direction.
                const sideways = wizard.rightToLeft ? wheel.angleDelta.x : -wheel.angleDelta.x
                wheel.accepted = wizard.vm.wheel(sideways, -wheel.angleDelta.y,
                                                 stripHover.hovered, content.contentY <= 0)
            }
        }

        // The bottom bar: one full-width button, and above it a fade from the page colour
        // into the content scrolling out of view. It shows only while some of the content
        // (the dots at its end) is below the view: when only the gap under the dots is, the
        // dots stand clear above the button.
        Rectangle {
            objectName: "welcomeBarFade"
            anchors { left: parent.left; right: parent.right; bottom: bottomBar.top }
            height: wizard.bandAboveBar + Theme.spacingL
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.alpha(Theme.surface, 0) }
                GradientStop { position: 1; color: Theme.surface }
            }
            visible: rest.y + dots.y + dots.height - content.contentY > content.height + 0.5
        }
        Item {
            id: bottomBar
            objectName: "welcomeBottomBar"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: wizard.buttonHeight + wizard.buttonGap
            FilledButton {
                id: primaryButton
                objectName: "welcomePrimary"
                containerInDark: true
                x: (parent.width - width) / 2
                width: wizard.layoutWidth
                height: wizard.buttonHeight
                enabled: wizard.vm ? !(wizard.vm.lastPage && wizard.vm.finishing) : false
                font.pixelSize: Theme.titleLarge.pixelSize
                font.weight: Font.Bold
                onClicked: wizard.vm.primaryAction()
                contentItem: Item {
                    readonly property bool last: wizard.vm ? wizard.vm.lastPage : false
                    readonly property bool busy: wizard.vm ? wizard.vm.finishing : false
                    Text {
                        anchors.fill: parent
                        text: qsTrId("welcome.next")
                        textFormat: Text.PlainText
                        font: primaryButton.font
                        color: primaryButton.labelColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        opacity: !parent.busy && !parent.last ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: Theme.durationMedium1 } }
                    }
                    Text {
                        objectName: "welcomeGetStarted"
                        anchors.fill: parent
                        text: qsTrId("welcome.getStarted")
                        textFormat: Text.PlainText
                        font: primaryButton.font
                        color: primaryButton.labelColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        opacity: !parent.busy && parent.last ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: Theme.durationMedium1 } }
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: Theme.iconMedium
                        height: Theme.iconMedium
                        running: parent.busy
                        visible: parent.busy
                        Material.accent: primaryButton.labelColor
                    }
                }
            }
        }
    }
}
