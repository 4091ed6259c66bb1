import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The language drop-down of the welcome wizard: the 22 languages, each as its code badge
// and its own name (its tag while its catalogue is not loaded). It shows `storedTag`; with
// none it shows the language now displayed as a hint, with no entry selected. It stores
// nothing: a choice is handed to `chosen`.
ComboBox {
    id: control
    objectName: "languageSelector"
    property LanguageListModel languages: null
    property string storedTag: ""
    property string shownTag: "en"
    signal chosen(string tag)

    readonly property string displayTag: storedTag !== "" ? storedTag : shownTag
    readonly property int displayRow: languages ? languages.indexOfTag(displayTag) : -1
    // What the layout offers, less the field's padding, the arrow, the badge and the gaps.
    readonly property real nameWidth: Math.max(0, width - 92)

    function nameOf(row, tag, revision) {
        const name = languages ? languages.ownName(row) : ""
        return name !== "" ? name : tag
    }

    model: languages
    textRole: "tag"
    valueRole: "tag"
    currentIndex: storedTag !== "" && languages ? languages.indexOfTag(storedTag) : -1
    implicitHeight: Theme.touchTarget
    hoverEnabled: true
    ToolTip.visible: hovered && !popup.visible
    ToolTip.text: qsTrId("settingsTab.language")
    ToolTip.delay: 600

    onActivated: function(index) {
        const tag = languages.data(languages.index(index, 0), LanguageListModel.TagRole)
        currentIndex = Qt.binding(function() {
            return control.storedTag !== "" && control.languages ? control.languages.indexOfTag(control.storedTag) : -1
        })
        control.chosen(tag)
    }

    component Badge: Rectangle {
        property string code
        width: 32
        height: 32
        radius: Theme.cornerBadge
        color: Theme.primary
        AppText {
            anchors.centerIn: parent
            text: parent.code
            color: Theme.onPrimary
            font.weight: Font.Bold
            font.pixelSize: parent.code.length < 4 ? Theme.codeBadgeLarge : Theme.codeBadgeSmall
            lineHeight: 1.0
        }
    }

    background: Rectangle {
        radius: Theme.cornerMedium
        color: Theme.surfaceContainerHigh
    }
    FocusRing {
        target: control.background
        shown: control.visualFocus
        targetRadius: Theme.cornerMedium
    }

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: Theme.touchTarget
        Row {
            anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
            spacing: Theme.spacingS
            opacity: control.storedTag !== "" ? 1 : 0.7
            Badge {
                objectName: "languageSelectorBadge"
                code: control.languages && control.displayRow >= 0
                      ? control.languages.data(control.languages.index(control.displayRow, 0), LanguageListModel.ShortCodeRole)
                      : ""
            }
            AppText {
                objectName: "languageSelectorName"
                width: control.nameWidth
                anchors.verticalCenter: parent.verticalCenter
                text: control.displayRow >= 0 ? control.nameOf(control.displayRow, control.displayTag, control.languages.revision) : ""
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                color: Theme.onSurface
                textStyle: Theme.bodyLarge
                font.family: control.languages && control.displayRow >= 0
                             ? control.languages.data(control.languages.index(control.displayRow, 0), LanguageListModel.FontFamilyRole)
                             : Theme.bodyLarge.family
            }
        }
    }

    delegate: ItemDelegate {
        id: item
        required property int index
        required property string tag
        required property string shortCode
        required property string ownName
        required property string fontFamily
        objectName: "languageItem_" + tag
        width: ListView.view ? ListView.view.width : control.width
        highlighted: control.highlightedIndex === index
        contentItem: Row {
            spacing: Theme.spacingS
            Badge { code: item.shortCode }
            AppText {
                width: control.nameWidth
                anchors.verticalCenter: parent.verticalCenter
                text: item.ownName !== "" ? item.ownName : item.tag
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                color: Theme.onSurface
                textStyle: Theme.bodyLarge
                // Each name in its own language's family.
                font.family: item.fontFamily
            }
        }
    }
}
