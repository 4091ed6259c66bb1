import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// How long to keep a computer awake: minutes or hours, and a whole number on a slider. It
// opens on the last confirmed choice; Set stores it and answers with the seconds, Cancel
// and dismissing answer nothing.
DialogFrame {
    id: dialog
    objectName: "keepAwakeDialog"
    sideInset: Theme.spacingL
    verticalInset: Theme.spacingL
    required property KeepAwakeDialogViewModel model
    title: qsTrId("keepAwakeDialog.title")
    padding: Theme.spacingL

    onAboutToShow: if (model) model.load()

    Connections {
        target: dialog.model
        function onAccepted(seconds) { dialog.answer(seconds) }
    }

    // The unit selector and, 16 below it, the value (the body's own spacing is smaller).
    Column {
        width: parent ? parent.width : 0
        spacing: Theme.spacingL

        // Two segments inside one outline: a single line between them, the chosen one filled.
        Item {
            id: unitSelector
            objectName: "keepAwakeUnit"
            anchors.horizontalCenter: parent.horizontalCenter
            width: segments.width
            height: segments.height

            Row {
                id: segments
                spacing: 0
                Repeater {
                    model: [false, true]
                    delegate: Item {
                        id: unit
                        required property bool modelData
                        required property int index
                        readonly property bool selected: dialog.model ? dialog.model.hoursMode === unit.modelData : !unit.modelData
                        objectName: unit.modelData ? "keepAwakeHours" : "keepAwakeMinutes"
                        width: 120
                        height: Theme.controlHeight
                        // The fill is rounded on the outer side only: a rounded shape with its
                        // inner half squared off by a plain one.
                        Rectangle {
                            anchors.fill: parent
                            visible: unit.selected
                            radius: Theme.cornerLargeIncreased
                            color: Theme.secondaryContainer
                        }
                        Rectangle {
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            anchors.left: unit.index === 0 ? undefined : parent.left
                            anchors.right: unit.index === 0 ? parent.right : undefined
                            width: parent.width / 2
                            visible: unit.selected
                            color: Theme.secondaryContainer
                        }
                        AppText {
                            anchors.centerIn: parent
                            text: unit.modelData ? qsTrId("keepAwakeDialog.hours") : qsTrId("keepAwakeDialog.minutes")
                            color: unit.selected ? Theme.onSecondaryContainer : Theme.onSurface
                            textStyle: Theme.labelLarge
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: if (dialog.model) dialog.model.hoursMode = unit.modelData
                        }
                        // Reached with Tab; Space, Enter or Return choose the unit.
                        activeFocusOnTab: true
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                event.accepted = true
                                if (dialog.model)
                                    dialog.model.hoursMode = unit.modelData
                            }
                        }
                        FocusRing {
                            shown: unit.activeFocus
                            targetRadius: Theme.cornerLargeIncreased
                        }
                    }
                }
            }
            Rectangle {
                objectName: "keepAwakeUnitOutline"
                anchors.fill: parent
                radius: Theme.cornerLargeIncreased
                color: "transparent"
                border.width: Theme.outlineWidth
                border.color: Theme.outline
            }
            Rectangle {
                objectName: "keepAwakeUnitDivider"
                x: (parent.width - width) / 2
                width: Theme.dividerThickness
                height: parent.height
                color: Theme.outline
            }
        }
        AppText {
            objectName: "keepAwakeValue"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.model ? dialog.model.valueText : ""
            color: Theme.onSurface
            textStyle: Theme.displaySmall
            font.weight: Font.DemiBold
        }
    }
    Slider {
        id: slider
        objectName: "keepAwakeSlider"
        width: parent ? parent.width : 0
        implicitHeight: Theme.controlHeight
        from: dialog.model ? dialog.model.minimum : 1
        to: dialog.model ? dialog.model.maximum : 60
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: dialog.model ? dialog.model.value : 30
        onMoved: if (dialog.model) dialog.model.setValue(value)
        // Drawn here, so the slider looks the same in every style and renderer.
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 200
            implicitHeight: 4
            width: slider.availableWidth
            height: 4
            radius: Theme.cornerFull
            color: Theme.surfaceContainerHighest
            // Filled from the slider's start to the handle: the right end under right-to-left
            // text, where the handle's visual position counts from the other side.
            Rectangle {
                objectName: "keepAwakeSliderFill"
                width: slider.position * parent.width
                x: slider.mirrored ? parent.width - width : 0
                height: parent.height
                radius: Theme.cornerFull
                color: Theme.primary
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 20
            implicitHeight: 20
            width: 20
            height: 20
            radius: Theme.cornerFull
            color: Theme.primary
        }
        FocusRing {
            target: slider.handle
            shown: slider.visualFocus
            targetRadius: Theme.cornerFull
        }
        ToolTip {
            parent: slider.handle
            visible: slider.pressed
            text: String(Math.round(slider.value))
        }
    }
    AppText {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        text: qsTrId("keepAwakeDialog.duration")
        color: Theme.onSurfaceVariant
        textStyle: Theme.bodySmall
    }

    actions: [
        TextButton {
            objectName: "keepAwakeCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "keepAwakeSet"
            text: qsTrId("common.set")
            onClicked: if (dialog.model) dialog.model.submit()
        }
    ]
}
