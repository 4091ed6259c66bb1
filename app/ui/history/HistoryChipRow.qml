import QtQuick
import Tavrimex.Ui

// The history page's one row of filter chips, scrolled sideways when it is wider than the
// page. A mouse has only a vertical wheel, so a vertical turn over the row scrolls it
// sideways (clamped to its range) and is not passed on to the list below.
Flickable {
    id: row
    objectName: "historyChipRow"
    property HistoryViewModel viewModel: null
    property real sidePadding: Theme.spacingL
    property int fadeDuration: Theme.durationMedium3

    implicitHeight: chips.implicitHeight + Theme.spacingL
    contentWidth: chips.implicitWidth + 2 * sidePadding
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    readonly property real scrollRange: Math.max(0, contentWidth - width)
    // Under right-to-left text the chips run from the right, so the row's start ("All") is at
    // the content's right end: the view opens there, keeps its distance from the start while
    // the chips or the width change, and a turn of the wheel towards the end moves left.
    readonly property bool rightToLeft: Theme.rightToLeft
    property real fromStart: 0
    property bool placing: false
    function placeFromStart() {
        placing = true
        const offset = Math.min(fromStart, scrollRange)
        contentX = rightToLeft ? scrollRange - offset : offset
        placing = false
    }
    onScrollRangeChanged: placeFromStart()
    onRightToLeftChanged: placeFromStart()
    // A content or view that changes width is put back in bounds (and on a whole pixel) by
    // the Flickable itself before scrollRange follows; such a move is no scroll of the user's,
    // and placeFromStart() places the view once the range is known.
    onContentXChanged: {
        if (placing || Math.abs(Math.max(0, contentWidth - width) - scrollRange) > 0.001)
            return
        fromStart = rightToLeft ? scrollRange - contentX : contentX
    }
    Component.onCompleted: placeFromStart()

    // The wheel's vertical distance: the finer pixel distance where the device gives one,
    // else about 50 pixels a notch.
    function scrollByWheel(wheel) {
        if (scrollRange <= 0) {
            wheel.accepted = false
            return
        }
        const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y
                    : wheel.angleDelta.y !== 0 ? wheel.angleDelta.y / 120 * 50
                    : wheel.angleDelta.x / 120 * 50
        const towardsEnd = rightToLeft ? delta : -delta
        contentX = Math.max(0, Math.min(scrollRange, contentX + towardsEnd))
        wheel.accepted = true
    }

    Row {
        id: chips
        x: row.sidePadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingS

        HistoryFilterChip {
            objectName: "historyChipAll"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.viewModel ? row.viewModel.allChipVisible : true
            label: row.viewModel ? row.viewModel.allChipLabel : qsTrId("historyTab.all")
            selected: row.viewModel ? row.viewModel.allDevicesShown : true
            onChosen: if (row.viewModel) row.viewModel.chooseChip(-1)
        }
        Repeater {
            model: row.viewModel ? row.viewModel.chips : null
            delegate: HistoryFilterChip {
                id: deviceChip
                required property int index
                required label
                required selected
                required property int deviceType
                iconSource: Icons.deviceType(deviceType)
                objectName: "historyChip_" + deviceChip.index
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            }
            // A chip sees nothing of this file; its tap is wired here. The chips are made anew
            // whenever the list of devices changes, so the index stays the chip's own.
            onItemAdded: (index, item) => (item as HistoryFilterChip).chosen.connect(() => {
                if (row.viewModel)
                    row.viewModel.chooseChip(index)
            })
        }
        TextButton {
            id: selectButton
            objectName: "historySelectButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("panel.select")
            readonly property bool offered: row.viewModel ? row.viewModel.selectEnabled : false
            enabled: offered
            opacity: offered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: row.fadeDuration } }
            onClicked: row.viewModel.startSelection()
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => row.scrollByWheel(wheel)
    }
}
