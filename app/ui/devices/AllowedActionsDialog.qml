import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Tavrimex.Ui

// What one paired device may do on this computer, its name here and whether the power tab
// hides it. Edits stay in the model until OK, which answers with the edited device; Cancel,
// Escape or a tap outside answer nothing.
DialogFrame {
    id: dialog
    objectName: "allowedActionsDialog"
    sideInset: Theme.spacingL
    verticalInset: Theme.spacingL
    required property AllowedActionsViewModel model
    readonly property AllowedActionsViewModel vm: model

    RowLayout {
        width: parent ? parent.width : 0
        spacing: Theme.spacingS
        visible: dialog.vm && !dialog.vm.editingName
        AppText {
            objectName: "allowedActionsName"
            Layout.fillWidth: true
            text: dialog.vm ? dialog.vm.name : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.onSurface
            textStyle: Theme.headlineSmall
        }
        ToolButton {
            id: editNameButton
            objectName: "allowedActionsEditName"
            icon.source: Icons.edit
            icon.color: Theme.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("devicesTab.editName")
            onClicked: {
                dialog.vm.startEditingName()
                nameField.forceActiveFocus()
            }
            FocusRing {
                shown: editNameButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
    }
    RowLayout {
        width: parent ? parent.width : 0
        spacing: Theme.spacingS
        visible: dialog.vm && dialog.vm.editingName
        AppTextField {
            id: nameField
            objectName: "allowedActionsNameField"
            Layout.fillWidth: true
            text: dialog.vm ? dialog.vm.nameField : ""
            color: Theme.onSurface
            onTextEdited: dialog.vm.nameField = text
            onAccepted: dialog.vm.commitName()
        }
        ToolButton {
            id: nameDoneButton
            objectName: "allowedActionsNameDone"
            icon.source: Icons.checkCircle
            icon.color: Theme.primary
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("common.done")
            onClicked: dialog.vm.commitName()
            FocusRing {
                shown: nameDoneButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
    }

    AppText {
        width: parent ? parent.width : 0
        text: qsTrId("permissions.title")
        color: Theme.onSurface
        textStyle: Theme.titleMedium
    }

    Column {
        width: parent ? parent.width : 0
        spacing: 0
        Repeater {
            model: dialog.vm ? dialog.vm.rows : null
            delegate: RowLayout {
                id: permission
                required property int index
                required property string key
                required property string labelKey
                required property url iconSource
                required property bool ticked
                width: parent ? parent.width : 0
                spacing: Theme.spacingXs
                CheckBox {
                    id: permissionBox
                    objectName: "permission_" + permission.key
                    checked: permission.ticked
                    onToggled: dialog.vm.rows.setTicked(permission.index, checked)
                    FocusRing {
                        shown: permissionBox.visualFocus
                        targetRadius: Theme.cornerSmall
                        gap: 0
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    text: qsTrId(permission.labelKey)
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    textStyle: Theme.bodyMedium
                }
                IconImage {
                    color: Theme.onSurface
                    Layout.preferredWidth: Theme.iconMedium
                    Layout.preferredHeight: Theme.iconMedium
                    Layout.rightMargin: Theme.spacingS
                    sourceSize.width: Theme.iconMedium
                    sourceSize.height: Theme.iconMedium
                    source: permission.iconSource
                    opacity: permission.ticked ? 1 : 0.5
                }
            }
        }
    }

    Rectangle {
        width: parent ? parent.width : 0
        height: Theme.dividerThickness
        color: Theme.outlineVariant
    }

    RowLayout {
        width: parent ? parent.width : 0
        AppText {
            Layout.fillWidth: true
            text: qsTrId("devicesTab.hideFromList")
            color: Theme.onSurface
            textStyle: Theme.bodyMedium
        }
        AppSwitch {
            id: hiddenSwitch
            objectName: "allowedActionsHidden"
            checked: dialog.vm ? dialog.vm.hidden : false
            onToggled: dialog.vm.hidden = checked
        }
    }

    actions: [
        TextButton {
            objectName: "allowedActionsCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "allowedActionsOk"
            text: qsTrId("common.ok")
            onClicked: {
                dialog.vm.ok()
                dialog.answer(true)
            }
        }
    ]
}
