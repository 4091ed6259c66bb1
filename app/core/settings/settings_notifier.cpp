/*
 * Carries a settings change from the caller to the store and on to the listeners of the held
 * record. A setter checks or converts its argument where needed, awaits the store, then copies the
 * record, changes one field and publishes it. An unchanged value is still written to the store,
 * but publish then notifies nobody. Optional settings are stored by presence: none removes the
 * key, and loadSettings reads a missing key back as none.
 */
#include "core/settings/settings_notifier.h"

#include "core/settings/settings_keys.h"
#include "core/settings/settings_reader.h"

#include <stdexcept>

namespace tavrimex {

using namespace settings_keys;

namespace {
QString key(const char* name) {
    return QString::fromLatin1(name);
}
} // namespace

// The base class is built before the members, so loadSettings reads through the parameter while it
// still holds its value; the move into m_persistence comes afterwards. Calling store() in the base
// initialiser would use a member that does not exist yet.
SettingsNotifier::SettingsNotifier(PersistenceService persistence,
                                   std::shared_ptr<LocaleSwitcher> localeSwitcher, QObject* parent)
    : ValueHolder<SettingsState>(loadSettings(persistence.store()), parent),
      m_persistence(std::move(persistence)), m_localeSwitcher(std::move(localeSwitcher)) {}

// Strings are taken by value here and in the other setters, so the coroutine owns the text while
// it is suspended; a reference could outlive the caller's string.
QCoro::Task<> SettingsNotifier::setDeviceName(QString name) {
    co_await store().setString(key(kAlias), name);
    SettingsState next = state();
    next.deviceName = name;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setPort(int port) {
    // Corrected before the write, so store and record agree: 70000 is stored and published as
    // 41285.
    const int value = validPort(port).value_or(kDefaultPort);
    co_await store().setInt(key(kPort), value);
    SettingsState next = state();
    next.port = value;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setMulticastScan(bool on) {
    co_await store().setBool(key(kMulticastScan), on);
    // Copied after the wait on purpose. If setPort publishes 5000 while this write is pending, the
    // copy already holds 5000; one taken before the co_await would bring the old port back.
    SettingsState next = state();
    next.multicastScan = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setMdnsScan(bool on) {
    co_await store().setBool(key(kMdnsScan), on);
    SettingsState next = state();
    next.mdnsScan = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setMulticastGroup(QString group) {
    co_await store().setString(key(kMulticastGroup), group);
    SettingsState next = state();
    next.multicastGroup = group;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setMulticastPort(std::optional<int> port) {
    // A port outside the range, such as 0, becomes none and takes the remove branch below, so it
    // also erases a port stored earlier.
    const std::optional<int> value = port ? validPort(*port) : std::nullopt;
    if (value) {
        co_await store().setInt(key(kMulticastPort), *value);
    } else {
        co_await store().remove(key(kMulticastPort));
    }
    SettingsState next = state();
    next.multicastPort = value;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setFullNetScan(bool on) {
    co_await store().setBool(key(kFullNetScan), on);
    SettingsState next = state();
    next.fullNetScan = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setScanIpRange(std::optional<QString> range) {
    if (range) {
        co_await store().setString(key(kScanIpRange), *range);
    } else {
        // The reader takes a present text as the range, so only a missing key can stand for none.
        co_await store().remove(key(kScanIpRange));
    }
    SettingsState next = state();
    next.scanIpRange = range;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setThemeMode(AppThemeMode mode) {
    // Stored by name, not by number, so reordering the enum does not change the meaning of stored
    // values.
    co_await store().setString(key(kThemeMode), appThemeModeName(mode));
    SettingsState next = state();
    next.themeMode = mode;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setPrimaryColor(std::optional<ArgbColor> color) {
    if (color) {
        // Widened from unsigned, so an opaque colour stays positive: 0xFFE64A19 is stored as
        // 4293282329. Passed through a 32-bit int it would turn negative, and loadSettings would
        // drop it.
        co_await store().setInt(key(kPrimaryColor), std::int64_t(color->value));
    } else {
        co_await store().remove(key(kPrimaryColor));
    }
    SettingsState next = state();
    next.primaryColor = color;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setLocale(std::optional<QString> tag) {
    // Checked before anything is written, so a refused tag leaves the store, the translations and
    // the record as they were. As this is a coroutine, the exception reaches the caller when the
    // task is awaited.
    if (tag && !isKnownLocaleTag(*tag)) {
        throw std::invalid_argument("no catalogue for the language tag " + tag->toStdString());
    }
    if (tag) {
        co_await store().setString(key(kLocale), *tag);
    } else {
        co_await store().remove(key(kLocale));
    }
    if (m_localeSwitcher) {
        co_await m_localeSwitcher->switchTo(tag);
    }
    // Published last, so listeners that react to the new locale run after the translations have
    // switched.
    SettingsState next = state();
    next.locale = tag;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setAutostart(bool on) {
    co_await store().setBool(key(kAutostart), on);
    SettingsState next = state();
    next.autostart = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setCloseToTray(bool on) {
    co_await store().setBool(key(kCloseToTray), on);
    SettingsState next = state();
    next.closeToTray = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setHistoryDepth(int depth) {
    co_await store().setInt(key(kHistoryDepth), depth);
    SettingsState next = state();
    next.historyDepth = depth;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setSaveHistory(bool on) {
    co_await store().setBool(key(kSaveHistory), on);
    SettingsState next = state();
    next.saveHistory = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setBlockUnpaired(bool on) {
    co_await store().setBool(key(kBlockUnpaired), on);
    SettingsState next = state();
    next.blockUnpaired = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setHideUnpaired(bool on) {
    co_await store().setBool(key(kHideUnpaired), on);
    SettingsState next = state();
    next.hideUnpaired = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setConfirmPowerActions(bool on) {
    co_await store().setBool(key(kConfirmPowerActions), on);
    SettingsState next = state();
    next.confirmPowerActions = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setAllowWakeOnLan(bool on) {
    co_await store().setBool(key(kAllowWakeOnLan), on);
    SettingsState next = state();
    next.allowWakeOnLan = on;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setHiddenDeviceTypes(QList<DeviceType> types) {
    // The mask is computed once and used for both store and record; the order of the list is lost
    // in it.
    const int mask = hiddenDeviceTypesMask(types);
    co_await store().setInt(key(kHideDeviceTypes), mask);
    SettingsState next = state();
    next.hideDeviceTypes = mask;
    publish(std::move(next));
}

QCoro::Task<> SettingsNotifier::setShowToken(QString token) {
    // readShowToken replaces an empty stored token with the built-in one, so an empty token
    // accepted here would differ from what the next start reads.
    if (token.isEmpty()) {
        throw std::invalid_argument("the show token must not be empty");
    }
    co_await store().setString(key(kShowToken), token);
    SettingsState next = state();
    next.showToken = token;
    publish(std::move(next));
}

} // namespace tavrimex
