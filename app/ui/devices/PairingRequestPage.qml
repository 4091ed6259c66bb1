import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Tavrimex.Ui

// Another installation asks to pair: a full page over everything, opened by the request itself.
// Approve stores the (possibly edited) requester and answers; Decline, the back control and
// Escape answer no. Nothing takes the keyboard focus when the page opens, so keys typed for
// something else never approve; the short fingerprint beside the address tells two devices
// with the same claimed name apart.
PageFrame {
    id: frame
    objectName: "pairingRequestPage"
    title: ""
    toastKeepsClear: [advanced, decisions]
    required property PairingRequestViewModel model
    readonly property PairingRequestViewModel vm: model
    readonly property bool compact: vm ? vm.compact : true
    readonly property real gap: compact ? 8 : 16

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationMedium2 } }

    Binding {
        target: frame.vm
        when: frame.vm !== null
        property: "availableHeight"
        value: Math.round(frame.height)
    }

    Connections {
        target: frame.vm
        function onCloseRequested() { frame.answer(true) }
    }

    // The content-width rule: at most 500 wide and centred, at least 16 from each side. The
    // decision buttons alone may use the page's whole width between those margins: two of
    // them at their least size do not fit side by side in 500.
    ContentWidthLimiter {
        id: limiter
        availableWidth: scroller.width
    }

    Flickable {
        id: scroller
        objectName: "pairingScroller"
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 2 * frame.gap)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Stacked buttons at a narrow window may end below the fold: the bar shows that the
        // page scrolls, in the column's side margin, clear of its content.
        ScrollBar.vertical: ScrollBar {
            objectName: "pairingScrollBar"
            policy: scroller.contentHeight > scroller.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            width: Math.max(limiter.contentWidth, scroller.width - 2 * Theme.spacingL)
            height: Math.max(implicitHeight, scroller.height - 2 * frame.gap)
            x: (scroller.width - width) / 2
            y: frame.gap
            spacing: frame.gap

            AppText {
                objectName: "pairingTitle"
                Layout.fillWidth: true
                Layout.maximumWidth: limiter.contentWidth
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("pairingRequest.title")
                wrapMode: Text.Wrap
                color: Theme.onSurface
                textStyle: frame.compact ? Theme.titleMedium : Theme.titleLarge
            }

            Item { Layout.fillHeight: true }

            DevicesTypeIcon {
                Layout.alignment: Qt.AlignHCenter
                deviceType: frame.vm ? frame.vm.deviceType : DeviceType.Unknown
                size: frame.compact ? 80 : 140
                color: Theme.primary
            }
            AppText {
                objectName: "pairingName"
                Layout.fillWidth: true
                Layout.maximumWidth: limiter.contentWidth
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                text: frame.vm ? frame.vm.displayName : ""
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.onSurface
                textStyle: frame.compact ? Theme.headlineMedium : Theme.headlineLarge
            }
            Flow {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                // On one line where the text column holds both (the Flow's own implicit width
                // follows the width it was given, so it is not asked).
                Layout.maximumWidth: Math.min(address.implicitWidth + spacing + fingerprint.implicitWidth,
                                              limiter.contentWidth)
                spacing: Theme.spacingM
                AppText {
                    id: address
                    objectName: "pairingAddress"
                    text: frame.vm ? frame.vm.address : ""
                    color: Theme.onSurfaceVariant
                    textStyle: frame.compact ? Theme.bodyMedium : Theme.bodyLarge
                }
                AppText {
                    id: fingerprint
                    objectName: "pairingFingerprint"
                    text: frame.vm ? frame.vm.fingerprint : ""
                    color: Theme.onSurfaceVariant
                    textStyle: frame.compact ? Theme.bodyMedium : Theme.bodyLarge
                    font.family: "monospace"
                }
            }

            // This computer's own, to hold against what the requester shows of itself.
            // On one line where it fits, else the label centred over the digits.
            Grid {
                visible: ownFingerprint.text.length > 0
                Layout.alignment: Qt.AlignHCenter
                columns: ownLabel.implicitWidth + columnSpacing + ownFingerprint.implicitWidth <= limiter.contentWidth
                         ? 2 : 1
                columnSpacing: Theme.spacingS
                horizontalItemAlignment: Grid.AlignHCenter
                AppText {
                    id: ownLabel
                    width: Math.min(implicitWidth, limiter.contentWidth)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTrId("devicesTab.ownFingerprint")
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyMedium
                }
                AppText {
                    id: ownFingerprint
                    objectName: "pairingOwnFingerprint"
                    text: frame.vm ? frame.vm.ownFingerprint : ""
                    color: Theme.onSurfaceVariant
                    textStyle: Theme.bodyMedium
                    font.family: "monospace"
                }
            }

            Item { Layout.fillHeight: true }

            TextButton {
                id: advanced
                objectName: "pairingAdvanced"
                Layout.alignment: Qt.AlignHCenter
                focusPolicy: Qt.TabFocus
                enabled: frame.vm && !frame.vm.busy
                text: qsTrId("settingsTab.sections.advanced")
                contentItem: RowLayout {
                    spacing: Theme.spacingS
                    IconImage {
                        Layout.preferredWidth: Theme.iconSmall
                        Layout.preferredHeight: Theme.iconSmall
                        sourceSize.width: Theme.iconSmall
                        sourceSize.height: Theme.iconSmall
                        source: Icons.settings
                        color: Theme.primary
                    }
                    AppText {
                        text: qsTrId("settingsTab.sections.advanced")
                        color: Theme.primary
                        textStyle: Theme.labelLarge
                    }
                }
                onClicked: frame.vm.editPermissions()
            }

            AppText {
                objectName: "pairingStatus"
                Layout.fillWidth: true
                Layout.maximumWidth: limiter.contentWidth
                Layout.alignment: Qt.AlignHCenter
                visible: text.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: frame.vm ? frame.vm.statusText : ""
                wrapMode: Text.Wrap
                color: Theme.error
                textStyle: Theme.bodyMedium
                font.weight: Font.Bold
            }

            // Never smaller than 280 x 100 (200 x 70 compact) as drawn: side by side where the
            // page is wide enough for both, else one under the other as wide as the text.
            GridLayout {
                id: decisions
                objectName: "pairingDecisions"
                Layout.alignment: Qt.AlignHCenter
                readonly property real leastWidth: frame.compact ? 200 : 280
                readonly property real leastHeight: frame.compact ? 70 : 100
                readonly property bool sideBySide: column.width >= 2 * leastWidth + frame.gap
                readonly property real buttonWidth: sideBySide ? leastWidth : Math.max(leastWidth, limiter.contentWidth)
                columns: sideBySide ? 2 : 1
                rowSpacing: frame.gap
                columnSpacing: frame.gap

                Repeater {
                    model: [
                        { name: "pairingApprove", label: qsTrId("pairingRequest.approve"), icon: Icons.check, fill: Theme.success },
                        { name: "pairingDecline", label: qsTrId("pairingRequest.decline"), icon: Icons.close, fill: Theme.danger }
                    ]
                    delegate: Button {
                        id: decision
                        required property var modelData
                        objectName: modelData.name
                        Layout.preferredWidth: decisions.buttonWidth
                        Layout.maximumWidth: column.width
                        Layout.minimumWidth: decisions.leastWidth
                        Layout.preferredHeight: decisions.leastHeight
                        Layout.minimumHeight: decisions.leastHeight
                        // The whole box is the drawn button (the style's default insets would
                        // paint it smaller than its size).
                        topInset: 0
                        bottomInset: 0
                        leftInset: 0
                        rightInset: 0
                        // Reachable by Tab on purpose, never focused by opening or a click,
                        // and never pressed by a key: Space (and so Enter and Return, which
                        // the window passes on as Space) goes nowhere.
                        focusPolicy: Qt.TabFocus
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                event.accepted = true
                        }
                        Keys.onReleased: (event) => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                event.accepted = true
                        }
                        enabled: frame.vm && !frame.vm.busy
                        onClicked: {
                            if (modelData.name === "pairingApprove")
                                frame.vm.approve()
                            else
                                frame.vm.decline()
                        }
                        background: Rectangle {
                            radius: Theme.cornerLarge
                            color: decision.modelData.fill
                            opacity: decision.enabled ? 1 : 0.5
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: "white"
                                opacity: decision.down ? 0.16 : decision.hovered || decision.visualFocus ? Theme.hoverOpacity : 0
                            }
                        }
                        FocusRing {
                            target: decision.background
                            shown: decision.visualFocus
                            targetRadius: Theme.cornerLarge
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            Item { Layout.fillWidth: true }
                            IconImage {
                                readonly property real side: frame.compact ? 28 : 40
                                Layout.preferredWidth: side
                                Layout.preferredHeight: side
                                sourceSize.width: side
                                sourceSize.height: side
                                source: decision.modelData.icon
                                color: "white"
                            }
                            AppText {
                                text: decision.modelData.label
                                color: "white"
                                elide: Text.ElideRight
                                textStyle: frame.compact ? Theme.titleMedium : Theme.titleLarge
                                font.weight: Font.Medium
                            }
                            Item { Layout.fillWidth: true }
                        }
                    }
                }
            }
        }
    }
}
