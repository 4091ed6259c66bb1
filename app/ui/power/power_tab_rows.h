#pragma once

#include "core/favorites/favorite_actions.h"
#include "core/records/device.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tavrimex {

// Types whose power the tab can control. Linux is listed like Windows: this build runs on
// Linux and describes itself as `linux`, so two Linux installations control each other.
bool isPowerControllableType(DeviceType type);

// The types whose bit is set in the hideDeviceTypes mask, in the enum's order.
QList<DeviceType> hiddenDeviceTypes(int mask);

// Fingerprints are hex digests, so letter case carries no meaning; an empty one matches
// nothing.
bool sameFingerprintIgnoringCase(const QString& a, const QString& b);

// The display-only favourite of an online peer that is not paired; never stored.
FavoriteDevice unpairedFavoriteFor(const Device& device);

// This computer as a favourite for its card and its power sheet; never stored. `label` is
// the current language's "This Device".
FavoriteDevice thisComputerFavorite(const Device& thisDevice, const QString& label);

struct PowerTabRow {
    enum class Kind { favorite, unpaired, thisDevice };
    Kind kind = Kind::favorite;
    FavoriteDevice favorite;
    // Absent while the device is not online.
    std::optional<Device> device;
    // In the collapsible section below the list.
    bool hidden = false;

    bool paired() const { return favorite.pairId.has_value(); }
    bool operator==(const PowerTabRow&) const = default;
};

struct PowerTabInputs {
    FavoriteList favorites;
    std::vector<Device> nearby;
    bool scanningNow = false;
    int hideDeviceTypes = 0;
    bool hideUnpaired = false;
    Device thisDevice;
    QString thisDeviceLabel;
};

struct PowerTabLayout {
    // In screen order: visible favourites, visible unpaired peers, this computer's card when
    // visible, then the hidden section in the same order.
    QList<PowerTabRow> rows;
    bool ownTypeShown = false;
    bool thisVisible = false;
    bool thisHidden = false;
    // Visible rows, this computer's card included.
    int visibleCount = 0;
    int hiddenCount = 0;
    bool showPlaceholder = true;

    bool operator==(const PowerTabLayout&) const = default;
};

PowerTabLayout buildPowerTabLayout(const PowerTabInputs& inputs);

// The tab as its list shows it: the visible rows, the hidden section's toggle, then the
// hidden rows while the section is open.
int powerListRowCount(const PowerTabLayout& layout, bool hiddenSectionOpen);
// The layout row that a row of the list shows, kPowerListToggle for the toggle, or -1 for a
// row the list does not have.
constexpr int kPowerListToggle = -2;
int powerListTabRow(const PowerTabLayout& layout, bool hiddenSectionOpen, int listRow);

} // namespace tavrimex
