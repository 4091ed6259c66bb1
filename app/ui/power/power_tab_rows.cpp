/*
 * Turns the favourites, the nearby devices and the hide settings into the ordered rows of the
 * power tab, and maps positions in the on-screen list back to those rows. buildPowerTabLayout does
 * the merging in one pass over the favourites and one over the nearby devices, then adds this
 * computer's row. The list functions rely on the order and counts it leaves behind: visible rows
 * first, hidden ones after. The layout holds copies, so it has to be built again when an input
 * changes.
 */
#include "ui/power/power_tab_rows.h"

#include <QSet>

namespace tavrimex {

bool isPowerControllableType(DeviceType type) {
    return type == DeviceType::mac || type == DeviceType::windows || type == DeviceType::linux;
}

QList<DeviceType> hiddenDeviceTypes(int mask) {
    QList<DeviceType> out;
    for (int i = 0; i < kDeviceTypeCount; ++i) {
        // Bit i stands for the enum value i, so a mask of 5 gives the types with values 0 and 2.
        if ((mask & (1 << i)) != 0) {
            out.push_back(static_cast<DeviceType>(i));
        }
    }
    return out;
}

bool sameFingerprintIgnoringCase(const QString& a, const QString& b) {
    // Testing one side for emptiness is enough: a non-empty string never compares equal to an
    // empty one.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

FavoriteDevice unpairedFavoriteFor(const Device& device) {
    FavoriteDevice f;
    f.id = QStringLiteral("unpaired_") + device.fingerprint;
    f.fingerprint = device.fingerprint;
    f.ip = device.ip;
    f.port = device.port;
    f.alias = device.alias;
    f.deviceType = device.deviceType;
    f.deviceModel = device.deviceModel;
    // Without the peer's consent to Wake-on-LAN the address list stays as a new favourite has it,
    // even if the device record carries addresses.
    if (device.allowWakeOnLan) {
        f.macAddresses = device.macAddresses;
    }
    // This side starts from the default actions, while the remote side repeats what the peer's own
    // record allows.
    f.allowedPowerActions = kDefaultAllowedActions;
    f.remoteAllowedPowerActions = device.allowedPowerActions;
    f.hideDevice = false;
    return f;
}

FavoriteDevice thisComputerFavorite(const Device& thisDevice, const QString& label) {
    FavoriteDevice f;
    f.id = QStringLiteral("this_device");
    f.alias = label;
    f.fingerprint = thisDevice.fingerprint;
    f.ip = thisDevice.ip;
    f.port = thisDevice.port;
    f.deviceModel = thisDevice.deviceModel;
    f.deviceType = thisDevice.deviceType;
    f.allowedPowerActions = kDefaultAllowedActions;
    f.remoteAllowedPowerActions = kDefaultAllowedActions;
    return f;
}

namespace {

std::optional<Device> onlineDeviceOf(const std::vector<Device>& nearby, const QString& fingerprint) {
    for (const Device& d : nearby) {
        if (sameFingerprintIgnoringCase(fingerprint, d.fingerprint)) {
            return d;
        }
    }
    return std::nullopt;
}

} // namespace

PowerTabLayout buildPowerTabLayout(const PowerTabInputs& in) {
    const int hiddenMask = in.hideDeviceTypes;
    auto typeHidden = [hiddenMask](DeviceType t) { return (hiddenMask & deviceTypeBit(t)) != 0; };

    PowerTabLayout out;
    out.ownTypeShown = isPowerControllableType(in.thisDevice.deviceType);
    // This computer is hidden through its own thisDevice bit, not through the bit of its real
    // type. At most one of the two flags is true, and both are false when its type cannot be
    // controlled.
    out.thisVisible = out.ownTypeShown && !typeHidden(DeviceType::thisDevice);
    out.thisHidden = out.ownTypeShown && typeHidden(DeviceType::thisDevice);

    // Fingerprints that already have a row or must not get one: every favourite of every
    // type (a paired Android peer is not offered for pairing again), and this computer,
    // which may hear its own announcements.
    QSet<QString> known;
    // Runs over all favourites before any row is built, so those the next loop skips for their
    // type still block an unpaired row.
    for (const FavoriteDevice& f : in.favorites) {
        known.insert(f.fingerprint.toLower());
    }
    known.insert(in.thisDevice.fingerprint.toLower());
    known.remove(QString());

    QList<PowerTabRow> visible;
    QList<PowerTabRow> hidden;
    for (const FavoriteDevice& f : in.favorites) {
        if (!isPowerControllableType(f.deviceType)) {
            continue;
        }
        PowerTabRow row{PowerTabRow::Kind::favorite, f, onlineDeviceOf(in.nearby, f.fingerprint), false};
        // Must be settled before the row is moved, because it picks the list the row goes to.
        row.hidden = f.hideDevice || typeHidden(f.deviceType);
        (row.hidden ? hidden : visible).push_back(std::move(row));
    }
    for (const Device& d : in.nearby) {
        const QString key = d.fingerprint.toLower();
        // A peer without an identity cannot be paired; a peer heard at two addresses gets one row.
        if (key.isEmpty() || known.contains(key) || !isPowerControllableType(d.deviceType)) {
            continue;
        }
        // Recorded even if the row ends up hidden, so a second sighting of the same peer adds
        // nothing to either list.
        known.insert(key);
        PowerTabRow row{PowerTabRow::Kind::unpaired, unpairedFavoriteFor(d), d, false};
        row.hidden = in.hideUnpaired || typeHidden(d.deviceType);
        (row.hidden ? hidden : visible).push_back(std::move(row));
    }
    // The counts must match the order of rows built below, as powerListTabRow uses visibleCount as
    // the index of the first hidden row.
    out.visibleCount = int(visible.size()) + (out.thisVisible ? 1 : 0);
    out.hiddenCount = int(hidden.size()) + (out.thisHidden ? 1 : 0);
    out.showPlaceholder = out.visibleCount == 0 || in.scanningNow;

    const PowerTabRow thisRow{PowerTabRow::Kind::thisDevice,
                              thisComputerFavorite(in.thisDevice, in.thisDeviceLabel), in.thisDevice, false};
    out.rows = visible;
    if (out.thisVisible) {
        out.rows.push_back(thisRow);
    }
    out.rows += hidden;
    if (out.thisHidden) {
        PowerTabRow r = thisRow;
        r.hidden = true;
        out.rows.push_back(r);
    }
    return out;
}

int powerListRowCount(const PowerTabLayout& layout, bool hiddenSectionOpen) {
    // The extra one is the toggle, which has its row even when nothing is hidden.
    return layout.visibleCount + 1 + (hiddenSectionOpen ? layout.hiddenCount : 0);
}

int powerListTabRow(const PowerTabLayout& layout, bool hiddenSectionOpen, int listRow) {
    if (listRow < 0 || listRow >= powerListRowCount(layout, hiddenSectionOpen)) {
        return -1;
    }
    if (listRow < layout.visibleCount) {
        return listRow;
    }
    // The toggle takes a list position but has no layout row, so rows after it shift back by one.
    // With 3 visible and 2 hidden rows and the section open, list row 3 is the toggle, and 4 and 5
    // give layout rows 3 and 4.
    return listRow == layout.visibleCount ? kPowerListToggle : listRow - 1;
}

} // namespace tavrimex
