#include "core/persistence/init_persistence.h"

#include "core/identity/security_identity.h"
#include "core/logging.h"
#include "core/persistence/persistence_logging.h"
#include "core/persistence/store_keys.h"
#include "core/records/device_info.h"
#include "core/settings/locale_switcher.h"
#include "core/settings/settings_keys.h"
#include "core/settings/settings_state.h"

#include <QSysInfo>

namespace tavrimex {

using namespace store_keys;

namespace {

// The port of the first schema; such stores move to the current default.
constexpr int kVersion1Port = 49285;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QCoro::Task<> writeIdentity(SettingsStore& store, StoredSecurityContext identity) {
    co_await store.setString(key(kPrivateKey), identity.privateKey);
    co_await store.setString(key(kCertificate), identity.certificate);
    co_await store.setString(key(kFingerprint), identity.certificateHash);
}

// Replaces an identity that cannot be used. What is stored may be the only copy of the key
// that paired devices know this installation by, so the file as it is is kept aside first
// (settings.json.unreadable-<stamp>), as for any value the store cannot use.
QCoro::Task<> replaceIdentity(SettingsStore& store, StoredSecurityContext identity) {
    const std::pair<const char*, QString> parts[] = {{kPrivateKey, identity.privateKey},
                                                     {kCertificate, identity.certificate},
                                                     {kFingerprint, identity.certificateHash}};
    // The stored parts are replaced first, so the copy made before the first of them still
    // holds the file as it was.
    for (const bool stored : {true, false}) {
        for (const auto& [name, value] : parts) {
            if (store.contains(key(name)) != stored) {
                continue;
            }
            if (stored) {
                store.keepCopyBeforeReplacing(key(name));
            }
            co_await store.setString(key(name), value);
        }
    }
}

// Makes the identity when none is stored and replaces one that cannot be used; true when a
// stored one was replaced.
QCoro::Task<bool> ensureIdentity(SettingsStore& store, PersistenceOptions options) {
    const auto fingerprint = store.getString(key(kFingerprint));
    const auto privateKey = store.getString(key(kPrivateKey));
    const auto certificate = store.getString(key(kCertificate));
    const auto create = [&options] {
        const QString name = options.applicationName ? options.applicationName() : QStringLiteral("Tavrimex");
        return options.createIdentity ? options.createIdentity(name) : createSecurityIdentity(name);
    };
    if (!fingerprint || !privateKey || !certificate) {
        const bool partlyStored = store.contains(key(kFingerprint)) || store.contains(key(kPrivateKey)) ||
                                  store.contains(key(kCertificate));
        if (!partlyStored) {
            co_await writeIdentity(store, create());
            co_return false;
        }
        qCWarning(lcInit).noquote()
            << "Stored identity is incomplete; generating a new one. Paired devices must pair again.";
        co_await replaceIdentity(store, create());
        co_return true;
    }
    const IdentityCheckResult check = checkSecurityContext({*privateKey, *certificate, *fingerprint});
    switch (check.check) {
    case IdentityCheck::usable:
        co_return false;
    case IdentityCheck::fingerprintFixed:
        qCWarning(lcInit).noquote() << QStringLiteral(
                                           "Stored identity: %1; storing the computed fingerprint %2")
                                           .arg(check.problem, check.context.certificateHash);
        co_await store.setString(key(kFingerprint), check.context.certificateHash);
        co_return false;
    case IdentityCheck::unusable:
        qCWarning(lcInit).noquote()
            << QStringLiteral(
                   "Stored identity cannot be used (%1); generating a new one. Paired devices must "
                   "pair again.")
                   .arg(check.problem);
        co_await replaceIdentity(store, create());
        co_return true;
    }
    co_return false;
}

} // namespace

QCoro::Task<PersistenceService> initPersistence(PersistenceOptions options) {
    // 1. Open. A file that cannot be read is kept aside by the store itself, on every
    // platform, and the store starts empty; only a folder that cannot be used fails here.
    std::shared_ptr<SettingsStore> store;
    try {
        store = std::make_shared<SettingsStore>(options.folderPath);
    } catch (const SettingsStoreError& e) {
        throw SettingsStoreError(QStringLiteral("the settings store could not be initialised: %1")
                                     .arg(QString::fromUtf8(e.what())));
    }

    // 2. Language, before the identity: its certificate names the app in this language.
    if (options.localeSwitcher) {
        co_await options.localeSwitcher->switchTo(store->getString(key(settings_keys::kLocale)));
    }

    // 3. Schema.
    bool portMigrated = false;
    const auto version = store->getInt(key(kVersion));
    if (!version) {
        co_await store->setInt(key(kVersion), kSchemaVersion);
        co_await store->setInt(key(settings_keys::kPrimaryColor), std::int64_t(kDefaultPrimaryColor));
        co_await store->setBool(key(kWelcomeCompleted), false);
    } else {
        // A store from before the wizard existed: its user has been through the set-up.
        if (!store->contains(key(kWelcomeCompleted))) {
            co_await store->setBool(key(kWelcomeCompleted), true);
        }
        if (*version < kSchemaVersion) {
            const auto port = store->getInt(key(settings_keys::kPort));
            if (!port || *port == kVersion1Port) {
                co_await store->setInt(key(settings_keys::kPort), kDefaultPort);
                portMigrated = true;
            }
            co_await store->setInt(key(kVersion), kSchemaVersion);
        }
    }

    // 4. Identity.
    const bool identityReplaced = co_await ensureIdentity(*store, options);

    // 5. Device name: only an absent key is filled in; an empty stored name is the user's.
    if (!store->contains(key(settings_keys::kAlias))) {
        const QString computer = options.computerName ? options.computerName() : QSysInfo::machineHostName();
        co_await store->setString(key(settings_keys::kAlias), defaultDeviceAlias(computer));
    }

    co_return PersistenceService(std::move(store), portMigrated, identityReplaced);
}

} // namespace tavrimex
