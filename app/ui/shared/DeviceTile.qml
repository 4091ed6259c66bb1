import QtQuick
import Tavrimex.Ui

// A device of the power tab's grid. Its inputs are what deviceTileView() decides (the title
// with " *" for an unpaired peer, whether the badge shows and says online, the subtitle and
// the address, the accent card for a paired device that is online), so the rules stay in C++.
DeviceCardLayout {
    id: tile
    objectName: "deviceTile"
    property bool showBadge: false
    property bool online: false
    property bool accentCard: false

    titlePixelSize: 28
    tappable: true
    watermark: UiContext.iconSource("MI", 0xF00B8)
    // Both colours take the surface tint, as a card raised to level 3 does.
    cardColor: Qt.tint(accentCard ? Theme.secondaryContainer : Theme.surfaceContainer,
                       Qt.rgba(Theme.surfaceTint.r, Theme.surfaceTint.g, Theme.surfaceTint.b, 0.08))
    iconColor: accentCard ? Theme.onSecondaryContainer : Theme.onSurface

    DeviceStatusBadge {
        visible: tile.showBadge
        online: tile.online
    }
}
