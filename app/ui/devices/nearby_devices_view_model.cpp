/*
 * Drives the two dialogs that find a device to pair with: one lists nearby devices that are not
 * yet favourites, the other probes a typed address. The nearby list is filtered again whenever
 * PowerSources reports a change in the nearby devices or the favourites, and signals go out only
 * for what differs. Both dialogs end alike: they ask to be closed and then start the pairing
 * through a copied port, so it does not depend on the dialog's model.
 */
#include "ui/devices/nearby_devices_view_model.h"

#include "translations.h"
#include "ui/devices/catalogue_text.h"
#include "ui/shared/power_sources.h"

namespace tavrimex {

std::vector<Device> unpairedNearbyDevices(const std::vector<Device>& nearby, const FavoriteList& favorites) {
    std::vector<Device> out;
    for (const Device& d : nearby) {
        // Matched by fingerprint alone, so a paired device at a new address is still left out.
        const bool favorite = std::any_of(favorites.begin(), favorites.end(), [&](const FavoriteDevice& f) {
            return f.fingerprint == d.fingerprint;
        });
        if (!favorite) {
            out.push_back(d);
        }
    }
    return out;
}

NearbyDevicesViewModel::NearbyDevicesViewModel(PowerSources& sources, DevicesNetworkPorts network,
                                               QObject* parent)
    : QAbstractListModel(parent), m_sources(sources), m_network(std::move(network)),
      m_devices(unpairedNearbyDevices(sources.nearbyDevices(), sources.favorites())),
      m_scanning(sources.scanningNow()) {
    connect(&sources, &PowerSources::nearbyChanged, this, &NearbyDevicesViewModel::reload);
    connect(&sources, &PowerSources::favoritesChanged, this, &NearbyDevicesViewModel::reload);
}

void NearbyDevicesViewModel::reload() {
    std::vector<Device> next = unpairedNearbyDevices(m_sources.nearbyDevices(), m_sources.favorites());
    // An equal list causes no reset, which would make the view rebuild its rows for nothing.
    if (next != m_devices) {
        beginResetModel();
        m_devices = std::move(next);
        endResetModel();
        emit devicesChanged();
    }
    // Checked apart from the list, because a scan can start or end without changing a device.
    if (m_sources.scanningNow() != m_scanning) {
        m_scanning = m_sources.scanningNow();
        emit scanningChanged();
    }
}

bool NearbyDevicesViewModel::scanningNow() const {
    return m_scanning;
}

int NearbyDevicesViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant NearbyDevicesViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const Device& d = m_devices[size_t(index.row())];
    switch (role) {
    case AliasRole:
        return d.alias;
    case DeviceTypeRole:
        return int(d.deviceType);
    case IpRole:
        return d.ip;
    default:
        return {};
    }
}

QHash<int, QByteArray> NearbyDevicesViewModel::roleNames() const {
    return {{AliasRole, "alias"}, {DeviceTypeRole, "deviceType"}, {IpRole, "ip"}};
}

void NearbyDevicesViewModel::opened() {
    (void)m_network.smartScan(false, false);
}

void NearbyDevicesViewModel::scan() {
    (void)m_network.smartScan(false, true);
}

// The row is checked again here, since the list may have shrunk between the tap and this call.
void NearbyDevicesViewModel::pair(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    // Copied, because the list may be replaced or destroyed once closeRequested is emitted.
    const Device device = m_devices[size_t(row)];
    // The pairing outlives the dialog: copy the port before closing.
    const auto pairWithDevice = m_network.pairWithDevice;
    emit closeRequested();
    (void)pairWithDevice(device, false);
}

void NearbyDevicesViewModel::lookUpAddress() {
    emit closeRequested();
    emit addByAddressRequested();
}

AddDeviceByAddressViewModel::AddDeviceByAddressViewModel(int configuredPort, DevicesNetworkPorts network,
                                                         TextSource texts, QObject* parent)
    : QObject(parent), m_port(configuredPort), m_network(std::move(network)), m_texts(std::move(texts)) {}

AddDeviceByAddressViewModel::~AddDeviceByAddressViewModel() = default;

void AddDeviceByAddressViewModel::setAddress(const QString& text) {
    if (text != m_address) {
        m_address = text;
        emit addressChanged();
    }
}

// The order of the tests decides: m_failed stays set after an unanswered probe, so a running probe
// and a refused address have to be looked at first. No answer, then an unreadable address, gives
// invalidAddress.
AddDeviceByAddressViewModel::State AddDeviceByAddressViewModel::state() const {
    if (m_probing) {
        return State::probing;
    }
    if (m_invalid) {
        return State::invalidAddress;
    }
    return m_failed ? State::connectionFailed : State::idle;
}

QString AddDeviceByAddressViewModel::errorText() const {
    // The connection error stays while a later attempt runs.
    if (m_invalid) {
        return catalogueText(m_texts(), QStringLiteral("addDevice.invalidAddress"),
                             QStringLiteral("Enter an IP address or host name, optionally with :port "
                                            "(1-65535)."));
    }
    return m_failed ? m_texts().text(QStringLiteral("addDevice.connectionFailed")) : QString();
}

QString AddDeviceByAddressViewModel::portHint() const {
    return m_texts().text(QStringLiteral("addDevice.portHint"), {{QStringLiteral("port"), m_port}});
}

// The probe is not stopped; the flag makes submitFlow drop its result when it arrives.
void AddDeviceByAddressViewModel::cancel() {
    m_cancelled = true;
    emit closeRequested();
}

QCoro::Task<bool> AddDeviceByAddressViewModel::submitFlow() {
    // m_probing also serves as the guard against a second submit while the first one waits.
    if (m_address.isEmpty() || m_probing) {
        co_return false;
    }
    const std::optional<DeviceAddress> target = parseDeviceAddress(m_address, m_port);
    if (!target) {
        m_invalid = true;
        emit stateChanged();
        co_return false;
    }
    // Cleared only once the address has been parsed, so a refused one keeps its error until a
    // readable one is submitted.
    m_invalid = false;
    m_cancelled = false;
    m_probing = true;
    emit stateChanged();
    // Both are taken before the wait. Afterwards the token is tested ahead of m_cancelled, which
    // can be read only while this object exists.
    const auto pairWithDevice = m_network.pairWithDevice;
    const auto alive = m_alive.watch();
    const std::optional<Device> device = co_await m_network.probeInfo(target->host, target->port);
    // Cancelled or closed meanwhile: the user is done with this address.
    if (!alive.alive() || m_cancelled) {
        co_return false;
    }
    m_probing = false;
    if (!device) {
        m_failed = true;
        emit stateChanged();
        co_return false;
    }
    // State goes out before the close request, whose handler may destroy this object; from there
    // on only locals are used.
    emit stateChanged();
    emit closeRequested();
    (void)pairWithDevice(*device, true);
    // True means that a pairing was started, not that it succeeded.
    co_return true;
}

} // namespace tavrimex
