// The settings file is the one file the app reads back, and a user may edit it by hand.
// Whatever it holds: opening never crashes, an unreadable file is kept byte for byte beside
// the fresh store, and every loader on top (settings, favourites, history, identity)
// reads what it can without throwing anything but its own errors.
#include "async_test.h"
#include "core/favorites/favorites_store.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/security_identity.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_store.h"
#include "core/settings/settings_reader.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavrimex;

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void clearFolder() {
    QDir dir(folder().path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        dir.remove(name);
    }
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    if (!folder().isValid()) {
        fuzz::fail("no temporary folder");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    clearFolder();
    const QString path = folder().path() + QLatin1Char('/') + QLatin1String(SettingsStore::kFileName);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            fuzz::fail("cannot write the settings file");
        }
    }

    auto store = std::make_shared<SettingsStore>(folder().path());
    if (const auto aside = store->setAsidePath()) {
        if (readAll(*aside) != bytes) {
            fuzz::fail("the unreadable settings file was not kept as it was");
        }
        if (!store->keys().isEmpty()) {
            fuzz::fail("a store started from an unreadable file is not empty");
        }
    }
    const PersistenceService persistence(store, false);
    loadSettings(*store);
    readPort(persistence);
    readThemeMode(persistence);
    persistence.welcomeCompleted();
    persistence.lastKeepAwakeSeconds();
    persistence.lastKeepAwakeHours();
    loadFavoriteDevices(persistence);
    loadHistory(persistence);
    try {
        loadSecurityContext(persistence);
    } catch (const IdentityError&) {
    }

    // A write keeps every key that was read.
    const QStringList keys = store->keys();
    test::runTask(store->setString(QStringLiteral("fuzz_probe"), QStringLiteral("x")));
    store.reset();
    const SettingsStore reopened(folder().path());
    if (reopened.setAsidePath()) {
        fuzz::fail("a file the store wrote does not read back");
    }
    for (const QString& key : keys) {
        if (!reopened.contains(key)) {
            fuzz::fail("a write lost a key");
        }
    }
    return 0;
}
