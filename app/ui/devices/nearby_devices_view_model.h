#pragma once

#include "core/async/lifetime_token.h"
#include "core/favorites/favorite_actions.h"
#include "ui/devices/device_address.h"
#include "ui/devices/devices_ports.h"
#include "ui/shared/text_source.h"

#include <QAbstractListModel>
#include <QObject>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace tavrimex {

class PowerSources;

// The registry's devices in its order, without every device whose fingerprint is that of
// a favourite (whatever its address): paired devices are never offered for pairing again.
std::vector<Device> unpairedNearbyDevices(const std::vector<Device>& nearby, const FavoriteList& favorites);

// The nearby-devices dialog: the unpaired devices live, the scan state, and a tap pairs
// without the confirmation sheet.
class NearbyDevicesViewModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool empty READ empty NOTIFY devicesChanged)
    Q_PROPERTY(bool scanningNow READ scanningNow NOTIFY scanningChanged)

public:
    enum Role { AliasRole = Qt::UserRole + 1, DeviceTypeRole, IpRole };
    Q_ENUM(Role)

    NearbyDevicesViewModel(PowerSources& sources, DevicesNetworkPorts network, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool empty() const { return m_devices.empty(); }
    bool scanningNow() const;
    const std::vector<Device>& devices() const { return m_devices; }

    // After the first frame: one smart scan, not waited for.
    Q_INVOKABLE void opened();
    // The scan button: a forced smart scan.
    Q_INVOKABLE void scan();
    // A tapped row: the dialog closes (closeRequested) and the pairing starts without the
    // confirmation sheet; it runs on after the dialog is gone.
    Q_INVOKABLE void pair(int row);
    // The last row: the dialog closes and the add-by-address dialog opens.
    Q_INVOKABLE void lookUpAddress();

signals:
    void devicesChanged();
    void scanningChanged();
    void closeRequested();
    void addByAddressRequested();

private:
    void reload();

    PowerSources& m_sources;
    DevicesNetworkPorts m_network;
    std::vector<Device> m_devices;
    bool m_scanning = false;
};

// The add-by-address dialog: a typed address is checked, probed, and on an answer the
// dialog closes and pairing starts with the confirmation sheet. Cancel ends the flow: a
// probe still running then pairs with nothing.
class AddDeviceByAddressViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool probing READ probing NOTIFY stateChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The inline error row's text; empty while there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString portHint READ portHint CONSTANT)

public:
    // invalidAddress: refused before anything was sent; connectionFailed: nobody answered.
    enum class State { idle, probing, invalidAddress, connectionFailed };
    Q_ENUM(State)

    AddDeviceByAddressViewModel(int configuredPort, DevicesNetworkPorts network, TextSource texts,
                                QObject* parent = nullptr);
    ~AddDeviceByAddressViewModel() override;

    QString address() const { return m_address; }
    void setAddress(const QString& text);
    bool probing() const { return m_probing; }
    State state() const;
    QString errorText() const;
    QString portHint() const;

    Q_INVOKABLE void submit() { (void)submitFlow(); }
    Q_INVOKABLE void cancel();
    // The flow behind submit, for callers that wait; true when a pairing was started.
    QCoro::Task<bool> submitFlow();

signals:
    void addressChanged();
    void stateChanged();
    void closeRequested();

private:
    int m_port;
    DevicesNetworkPorts m_network;
    TextSource m_texts;
    QString m_address;
    bool m_probing = false;
    bool m_failed = false;
    bool m_invalid = false;
    bool m_cancelled = false;
    LifetimeToken m_alive;
};

} // namespace tavrimex
