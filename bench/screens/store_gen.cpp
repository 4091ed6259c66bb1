// Writes a settings store for the screen benchmarks through the app's own store and record
// code, so the file is what a real installation with that many paired devices and history
// entries holds: `--devices N` paired Windows and Mac computers (none online), `--history M`
// entries of mixed actions, directions and results (newest first, about a tenth of them this
// computer's own), the welcome done, an identity made now (so that no run of the app makes
// one), and the given port. The folder is the app's settings folder (…/Tavrimex).
//
// Usage: tavrimex_store_gen --folder DIR [--devices N] [--history M] [--port P]
//                           [--close-to-tray] [--quiet-discovery]
#include "core/favorites/favorites_store.h"
#include "core/history/power_history_entry.h"
#include "core/history/power_history_notifier.h"
#include "core/history/time_uuid.h"
#include "core/identity/security_identity.h"
#include "core/persistence/settings_store.h"
#include "core/persistence/store_keys.h"
#include "core/records/device.h"
#include "core/settings/settings_keys.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCryptographicHash>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace tavrimex;

namespace {

// The command line is read into one Options value, which a single coroutine turns into settings,
// an identity, a device list and a history list, flushed at the end. Devices are computed from
// their index alone, so a history entry finds its device by calling the same function again with
// the index taken modulo the device count. The identity, the entry ids and the timestamps are made
// anew on each run, so two runs with the same options do not give identical files.
struct Options {
    QString folder;
    int devices = 0;
    int history = 0;
    int port = 41285;
    bool closeToTray = false;
    bool quietDiscovery = false;
};

// Hashes the index as decimal text, so 12 is hashed as "12", and gives 40 hex digits that are the
// same on each call.
QString fingerprintOf(int index) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(index), QCryptographicHash::Sha1).toHex());
}

// Must depend on nothing but the index: entryAt calls it again to copy the fields of a device that
// write has stored.
FavoriteDevice favoriteAt(int index) {
    FavoriteDevice f;
    f.id = QStringLiteral("bench-%1").arg(index, 4, 10, QLatin1Char('0'));
    f.fingerprint = fingerprintOf(index);
    // The index is spread over the last three octets, so 300 gives 10.20.1.44.
    f.ip = QStringLiteral("10.%1.%2.%3").arg(20 + index / 65536).arg((index / 256) % 256).arg(index % 256);
    f.port = 41285;
    // The alias counts from one and the id from zero: index 0 is Desk-001 with id bench-0000.
    f.alias = QStringLiteral("Desk-%1").arg(index + 1, 3, 10, QLatin1Char('0'));
    f.deviceType = index % 2 == 0 ? DeviceType::windows : DeviceType::mac;
    f.deviceModel = index % 2 == 0 ? QStringLiteral("ThinkCentre M70q") : QStringLiteral("Mac mini");
    // The low 24 bits of the index fill the last three bytes, so 300 ends in 00:01:2c.
    f.macAddresses = QStringList{QStringLiteral("3c:52:82:%1:%2:%3")
                                     .arg((index >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                     .arg((index >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                     .arg(index & 0xFF, 2, 16, QLatin1Char('0'))};
    f.pairId = QStringLiteral("pair-%1").arg(index);
    return f;
}

// Actions, directions and results repeat every 7, 2 and 4 entries. Failed results fall on even
// indexes, so with a device they are outgoing, while ignored ones fall on odd indexes and are
// incoming or local.
PowerHistoryEntry entryAt(int index, int devices, const QDateTime& newest) {
    static constexpr PowerAction kActions[] = {
        PowerAction::wake,    PowerAction::sleep,    PowerAction::lock,     PowerAction::displayOff,
        PowerAction::restart, PowerAction::shutdown, PowerAction::keepAwake};
    static constexpr PowerHistoryDirection kDirections[] = {PowerHistoryDirection::outgoing,
                                                            PowerHistoryDirection::incoming};
    // Performed is listed twice so that it makes up half of the results.
    static constexpr PowerHistoryResult kResults[] = {
        PowerHistoryResult::performed, PowerHistoryResult::performed, PowerHistoryResult::failed,
        PowerHistoryResult::ignored};
    PowerHistoryEntry e;
    // The id is not derived from the timestamp set below.
    e.id = newTimeUuidHex();
    e.action = kActions[index % std::size(kActions)];
    e.result = kResults[index % std::size(kResults)];
    e.timestamp = newest.addSecs(-60LL * index);
    // The test for devices comes first because index % devices would divide by zero without any.
    // With 3 devices, entry 8 belongs to device 2 and entry 9 is local.
    if (devices > 0 && index % 10 != 9) {
        const FavoriteDevice device = favoriteAt(index % devices);
        e.direction = kDirections[index % std::size(kDirections)];
        e.fingerprint = device.fingerprint;
        e.alias = device.alias;
        e.deviceType = device.deviceType;
        e.ip = device.ip;
    } else {
        // This computer's own: no fingerprint.
        e.direction = PowerHistoryDirection::local;
        e.deviceType = DeviceType::windows;
    }
    if (e.action == PowerAction::keepAwake) {
        e.seconds = 1800;
    }
    // A failure carries a status code and a reason, an ignored action only a reason, and a
    // performed one neither.
    if (e.result == PowerHistoryResult::failed) {
        e.statusCode = 503;
        e.reason = QStringLiteral("timeout");
    } else if (e.result == PowerHistoryResult::ignored) {
        e.reason = QStringLiteral("invalid-state");
    }
    return e;
}

// Options is taken by value so that the coroutine keeps its own copy while it is suspended.
QCoro::Task<> write(Options options) {
    SettingsStore store(options.folder);
    const auto key = [](const char* name) { return QString::fromLatin1(name); };
    co_await store.setInt(key(store_keys::kVersion), store_keys::kSchemaVersion);
    co_await store.setBool(key(store_keys::kWelcomeCompleted), true);
    co_await store.setString(key(settings_keys::kAlias), QStringLiteral("Bench"));
    co_await store.setInt(key(settings_keys::kPort), options.port);
    // The same limit caps --history in main, so the stored depth covers the longest list written
    // here.
    co_await store.setInt(key(settings_keys::kHistoryDepth), kMaxHistoryDepth);
    co_await store.setBool(key(settings_keys::kCloseToTray), options.closeToTray);
    // Without the flag these keys are not written at all, unlike close-to-tray, which is stored
    // either way.
    if (options.quietDiscovery) {
        co_await store.setBool(key(settings_keys::kMulticastScan), false);
        co_await store.setBool(key(settings_keys::kMdnsScan), false);
        co_await store.setBool(key(settings_keys::kFullNetScan), false);
    }
    // The key, certificate and hash belong to one identity and must be stored together from the
    // same call.
    const StoredSecurityContext identity = createSecurityIdentity(QStringLiteral("Tavrimex"));
    co_await store.setString(key(store_keys::kPrivateKey), identity.privateKey);
    co_await store.setString(key(store_keys::kCertificate), identity.certificate);
    co_await store.setString(key(store_keys::kFingerprint), identity.certificateHash);

    QStringList devices;
    for (int i = 0; i < options.devices; ++i) {
        devices.push_back(favoriteToJson(favoriteAt(i)));
    }
    co_await store.setStringList(key(store_keys::kDevices), devices);
    QStringList history;
    // Read once before the loop so that entries are exactly a minute apart: entry 0 is 3600
    // seconds old, entry 59 is 7140.
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < options.history; ++i) {
        history.push_back(QString::fromUtf8(json::dump(toJson(entryAt(i, options.devices, newest)))));
    }
    co_await store.setStringList(key(store_keys::kHistory), history);
    // Awaited last, so waitFor in main does not return before the flush has finished.
    co_await store.flush();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Advances the loop's own index, so the value is not read as an option in the next pass.
        const auto next = [&] {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "%s needs a value\n", qPrintable(a));
                std::exit(2);
            }
            return args[++i];
        };
        if (a == QLatin1String("--folder")) {
            options.folder = next();
        } else if (a == QLatin1String("--devices")) {
            // Text that is not a number becomes 0, which writes an empty list.
            options.devices = next().toInt();
        } else if (a == QLatin1String("--history")) {
            options.history = std::min(next().toInt(), kMaxHistoryDepth);
        } else if (a == QLatin1String("--port")) {
            options.port = next().toInt();
        } else if (a == QLatin1String("--close-to-tray")) {
            options.closeToTray = true;
        } else if (a == QLatin1String("--quiet-discovery")) {
            options.quietDiscovery = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(a));
            return 2;
        }
    }
    // Checked after the loop so that options may come in any order.
    if (options.folder.isEmpty()) {
        std::fprintf(stderr, "usage: tavrimex_store_gen --folder DIR [--devices N] [--history M] [--port P] "
                             "[--close-to-tray] [--quiet-discovery]\n");
        return 2;
    }
    try {
        // Runs an event loop until the coroutine ends, so it needs the application object above,
        // and rethrows what the coroutine threw.
        QCoro::waitFor(write(options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the store could not be written: %s\n", e.what());
        return 1;
    }
    // The history figure is the capped one, not necessarily the number asked for.
    std::printf("{\"folder\": \"%s\", \"devices\": %d, \"history\": %d}\n", qPrintable(options.folder),
                options.devices, options.history);
    return 0;
}
