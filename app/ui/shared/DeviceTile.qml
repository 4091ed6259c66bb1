import QtQuick
import QtQuick.Controls
import Tavrimex.Ui

// A device of the power tab. Its inputs are what deviceTileView() decides (the title with
// " *" for an unpaired peer, whether the badge shows and says online, the subtitle and the
// address, the accent card for a paired device that is online), so the rules stay in C++.
DeviceCardLayout {
    id: tile
    objectName: "deviceTile"
    property bool showBadge: false
    property bool online: false
    property bool accentCard: false
    // An online peer not paired yet: its title ends with the mark, which the tooltip explains.
    property bool unpaired: false
    property int deviceType: DeviceType.Unknown

    titleStyle: Theme.headlineMedium
    tappable: true
    typeIcon: Icons.deviceType(deviceType)
    watermark: Icons.powerWatermark
    // The power glyph inks 3 to 21 of its 24 units (25 to 175 of 200), a pixel more for its
    // antialiased edge.
    watermarkInk: Qt.rect(24, 24, 152, 152)
    // Both colours take the surface tint of a card raised to elevation 3.
    cardColor: Theme.elevated(accentCard ? Theme.secondaryContainer : Theme.surfaceContainer, 3)
    contentColor: accentCard ? Theme.onSecondaryContainer : Theme.onSurface
    ToolTip.visible: unpaired && hovered
    ToolTip.delay: Theme.durationLong2
    ToolTip.text: qsTrId("powerTab.unpairedHint")

    DeviceStatusBadge {
        visible: tile.showBadge
        online: tile.online
        labelColor: tile.contentColor
    }
}
