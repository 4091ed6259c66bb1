#pragma once

#include "core/persistence/persistence_service.h"
#include "core/settings/locale_switcher.h"
#include "core/settings/settings_state.h"
#include "core/state_holder.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace tavrimex {

// Holds the current SettingsState. It is built once from the store and afterwards only
// replaced by the setters. Each setter writes (or removes) its key, waits for the store and
// then publishes a copy of the record that is current at that moment with its one field
// changed, so overlapping setters never undo each other's field. A failed write fails the
// setter and leaves the record as it was. Follow-up effects belong to the callers.
class SettingsNotifier : public ValueHolder<SettingsState> {
public:
    // The locale switcher may be null (no translations wired in): setLocale then only
    // stores the tag.
    SettingsNotifier(PersistenceService persistence, std::shared_ptr<LocaleSwitcher> localeSwitcher,
                     QObject* parent = nullptr);

    const PersistenceService& persistence() const { return m_persistence; }

    QCoro::Task<> setDeviceName(QString name);
    // Outside 1..65535 becomes 41285.
    QCoro::Task<> setPort(int port);
    QCoro::Task<> setMulticastScan(bool on);
    QCoro::Task<> setMdnsScan(bool on);
    QCoro::Task<> setMulticastGroup(QString group);
    // Outside 1..65535 becomes none; none removes the key.
    QCoro::Task<> setMulticastPort(std::optional<int> port);
    QCoro::Task<> setFullNetScan(bool on);
    // None removes the key.
    QCoro::Task<> setScanIpRange(std::optional<QString> range);
    QCoro::Task<> setThemeMode(AppThemeMode mode);
    // None removes the key.
    QCoro::Task<> setPrimaryColor(std::optional<ArgbColor> color);
    // Writes the tag (or removes the key) first and switches the translations only when
    // that write succeeded, so the language shown is always the one stored. A tag that
    // names no catalogue is refused with std::invalid_argument.
    QCoro::Task<> setLocale(std::optional<QString> tag);
    QCoro::Task<> setAutostart(bool on);
    QCoro::Task<> setCloseToTray(bool on);
    // Stored unchanged; the history clamps it when it uses it.
    QCoro::Task<> setHistoryDepth(int depth);
    QCoro::Task<> setSaveHistory(bool on);
    QCoro::Task<> setBlockUnpaired(bool on);
    QCoro::Task<> setHideUnpaired(bool on);
    QCoro::Task<> setConfirmPowerActions(bool on);
    QCoro::Task<> setAllowWakeOnLan(bool on);
    QCoro::Task<> setHiddenDeviceTypes(QList<DeviceType> types);
    // An empty token would let any local caller through; it is refused with
    // std::invalid_argument.
    QCoro::Task<> setShowToken(QString token);

private:
    SettingsStore& store() const { return m_persistence.store(); }

    PersistenceService m_persistence;
    std::shared_ptr<LocaleSwitcher> m_localeSwitcher;
};

} // namespace tavrimex
