import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The language dialog: follow the device, or one of the 22 languages under its own name
// (empty until its catalogue has loaded); a choice is stored and closes the dialog. The
// title row's button exports the stored language's shipped file. Its model is
// request.model when the opener gives one, else the one its adapter builds from the
// window's services (the settings page opens it with none).
DialogFrame {
    id: dialog
    objectName: "languageDialog"
    title: qsTrId("settingsTab.language")

    required property LanguageDialogViewModel model
    readonly property LanguageDialogViewModel vm: model ? model : screens.model

    LanguageScreens {
        id: screens
    }

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.dismiss() }
    }

    // At the end of the title row: export the stored language's file.
    headerActions: [
        ToolButton {
            id: exportButton
            objectName: "languageExport"
            icon.source: Icons.editNote
            icon.color: Theme.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("languagePicker.editTranslation")
            onClicked: if (dialog.vm) dialog.vm.exportTranslation()
            FocusRing {
                shown: exportButton.visualFocus
                targetRadius: Theme.cornerFull
                gap: 0
            }
        }
    ]

    ButtonGroup { id: choices }

    // The entries are one radio group: the arrow keys move the focus to the entry before or
    // after (Up and Left go back, mirrored under right-to-left text), round from the last to
    // the first. The focus moves without choosing: Space or Enter chooses, as a click does.
    function focusNext(from, step) {
        const column = from.parent
        const entries = []
        for (let i = 0; i < column.children.length; ++i) {
            const entry = column.children[i]
            if (entry.objectName.startsWith("languageChoice_") && entry.visible)
                entries.push(entry)
        }
        const at = entries.indexOf(from)
        if (at < 0 || entries.length === 0)
            return
        entries[(at + step + entries.length) % entries.length].forceActiveFocus(Qt.TabFocusReason)
    }
    function stepOf(key, mirrored) {
        if (key === Qt.Key_Down || key === (mirrored ? Qt.Key_Left : Qt.Key_Right))
            return 1
        if (key === Qt.Key_Up || key === (mirrored ? Qt.Key_Right : Qt.Key_Left))
            return -1
        return 0
    }

    Column {
        width: parent ? parent.width : 0
        spacing: 0

        RadioButton {
            id: systemChoice
            objectName: "languageChoice_system"
            width: parent.width
            ButtonGroup.group: choices
            checkable: false
            checked: dialog.vm ? dialog.vm.storedTag === "" : false
            text: qsTrId("settingsTab.languageChoice.system")
            contentItem: AppText {
                // The circle's side (the end of the row under right-to-left text) stays free.
                leftPadding: systemChoice.mirrored ? 0 : systemChoice.indicator.width + systemChoice.spacing
                rightPadding: systemChoice.mirrored ? systemChoice.indicator.width + systemChoice.spacing : 0
                text: systemChoice.text
                color: Theme.onSurface
                textStyle: Theme.bodyLarge
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            onClicked: dialog.vm.choose("")
            Keys.onPressed: (event) => {
                const step = dialog.stepOf(event.key, systemChoice.mirrored)
                if (step !== 0) {
                    event.accepted = true
                    dialog.focusNext(systemChoice, step)
                }
            }
            FocusRing {
                shown: systemChoice.visualFocus
                targetRadius: Theme.cornerSmall
                gap: 0
            }
        }
        Repeater {
            model: dialog.vm ? dialog.vm.languages : null
            delegate: RadioButton {
                id: choice
                required property string tag
                required property string ownName
                objectName: "languageChoice_" + tag
                width: parent.width
                ButtonGroup.group: choices
                checkable: false
                checked: dialog.vm.storedTag === tag
                text: ownName
                contentItem: AppText {
                    // The circle's side (the end of the row under right-to-left text) stays free.
                    leftPadding: choice.mirrored ? 0 : choice.indicator.width + choice.spacing
                    rightPadding: choice.mirrored ? choice.indicator.width + choice.spacing : 0
                    text: choice.text
                    color: Theme.onSurface
                    textStyle: Theme.bodyLarge
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onClicked: dialog.vm.choose(choice.tag)
                Keys.onPressed: (event) => {
                    const step = dialog.stepOf(event.key, choice.mirrored)
                    if (step !== 0) {
                        event.accepted = true
                        dialog.focusNext(choice, step)
                    }
                }
                FocusRing {
                    shown: choice.visualFocus
                    targetRadius: Theme.cornerSmall
                    gap: 0
                }
            }
        }
    }

    actions: [
        TextButton {
            objectName: "languageDialogCancel"
            text: qsTrId("common.cancel")
            onClicked: dialog.dismiss()
        }
    ]
}
