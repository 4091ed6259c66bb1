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
    required property PairingRequestViewModel model
    readonly property PairingRequestViewModel vm: model
    readonly property bool compact: vm ? vm.compact : true
    readonly property real gap: compact ? 8 : 16

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 } }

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

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 2 * frame.gap)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(500, scroller.width - 32)
            height: Math.max(implicitHeight, scroller.height - 2 * frame.gap)
            x: (scroller.width - width) / 2
            y: frame.gap
            spacing: frame.gap

            Text {
                objectName: "pairingTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("pairingRequest.title")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: frame.compact ? 16 : 22
                font.weight: Font.Medium
            }

            Item { Layout.fillHeight: true }

            DevicesTypeIcon {
                Layout.alignment: Qt.AlignHCenter
                deviceType: frame.vm ? frame.vm.deviceType : 5
                size: frame.compact ? 80 : 140
                color: Theme.primary
            }
            Text {
                objectName: "pairingName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: frame.vm ? frame.vm.displayName : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: frame.compact ? 28 : 32
            }
            Flow {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: implicitWidth
                spacing: 12
                Text {
                    objectName: "pairingAddress"
                    text: frame.vm ? frame.vm.address : ""
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: frame.compact ? 14 : 16
                }
                Text {
                    objectName: "pairingFingerprint"
                    text: frame.vm ? frame.vm.fingerprint : ""
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                    font.family: "monospace"
                    font.pixelSize: frame.compact ? 14 : 16
                }
            }

            Item { Layout.fillHeight: true }

            TextButton {
                objectName: "pairingAdvanced"
                Layout.alignment: Qt.AlignHCenter
                focusPolicy: Qt.TabFocus
                enabled: frame.vm && !frame.vm.busy
                text: qsTrId("settingsTab.sections.advanced")
                contentItem: RowLayout {
                    spacing: 8
                    IconImage {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        sourceSize: Qt.size(20, 20)
                        source: UiContext.iconSource("MI", 0xE57F)
                        color: Theme.primary
                    }
                    Text {
                        text: qsTrId("settingsTab.sections.advanced")
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                }
                onClicked: frame.vm.editPermissions()
            }

            Text {
                objectName: "pairingStatus"
                Layout.fillWidth: true
                visible: text.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: frame.vm ? frame.vm.statusText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
            }

            RowLayout {
                id: decisions
                Layout.alignment: Qt.AlignHCenter
                spacing: frame.gap
                readonly property real buttonWidth: Math.min(frame.compact ? 200 : 280, (column.width - spacing) / 2)
                readonly property real buttonHeight: frame.compact ? 70 : 100

                Repeater {
                    model: [
                        { name: "pairingApprove", key: "pairingRequest.approve", glyph: 0xE156, fill: "#4CAF50" },
                        { name: "pairingDecline", key: "pairingRequest.decline", glyph: 0xE16A, fill: "#F44336" }
                    ]
                    delegate: Button {
                        id: decision
                        required property var modelData
                        objectName: modelData.name
                        Layout.preferredWidth: decisions.buttonWidth
                        Layout.preferredHeight: decisions.buttonHeight
                        // Reachable by Tab on purpose, never focused by opening or a click.
                        focusPolicy: Qt.TabFocus
                        enabled: frame.vm && !frame.vm.busy
                        onClicked: {
                            if (modelData.name === "pairingApprove")
                                frame.vm.approve()
                            else
                                frame.vm.decline()
                        }
                        background: Rectangle {
                            radius: 16
                            color: decision.modelData.fill
                            opacity: decision.enabled ? 1 : 0.5
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: "white"
                                opacity: decision.down ? 0.16 : decision.hovered || decision.visualFocus ? 0.08 : 0
                            }
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            Item { Layout.fillWidth: true }
                            IconImage {
                                readonly property real side: frame.compact ? 28 : 40
                                Layout.preferredWidth: side
                                Layout.preferredHeight: side
                                sourceSize: Qt.size(side, side)
                                source: UiContext.iconSource("MI", decision.modelData.glyph)
                                color: "white"
                            }
                            Text {
                                text: qsTrId(decision.modelData.key)
                                textFormat: Text.PlainText
                                color: "white"
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: frame.compact ? 18 : 22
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
