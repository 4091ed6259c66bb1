#pragma once

// moc never sees this header; the record header pulls in the JSON library.
#include "core/records/device.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavrimex {

// Marks an online peer that is not paired yet.
inline constexpr auto kUnpairedMark = " *";

// What a device tile shows, decided apart from how it is drawn.
struct DeviceTileView {
    QString title;
    // The status badge shows only for a paired device whose tile asks for a status.
    bool showBadge = false;
    bool online = false;
    // The device model, else the type's label; beside it the address.
    QString subtitle;
    QString ip;
    DeviceType deviceType = DeviceType::unknown;
    // A paired device that is online gets the accent card colour; every other the surface.
    bool accentCard = false;

    bool operator==(const DeviceTileView&) const = default;
};

// The tile of a favourite (or of an online peer standing in as one). The subtitle comes
// from the online Device when there is one, else from the favourite's stored fields;
// typeLabel gives the current language's label of a device type.
DeviceTileView deviceTileView(const FavoriteDevice& favorite, const std::optional<Device>& online,
                              bool showStatus, bool paired,
                              const std::function<QString(DeviceType)>& typeLabel);

} // namespace tavrimex
