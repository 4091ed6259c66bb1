#pragma once

#include "core/persistence/settings_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavrimex {

// The app's handle on the settings store, as the start-up opened and migrated it.
// Copies share the one store.
class PersistenceService {
public:
    PersistenceService(std::shared_ptr<SettingsStore> store, bool portMigrated,
                       bool identityReplaced = false);

    SettingsStore& store() const { return *m_store; }
    std::shared_ptr<SettingsStore> sharedStore() const { return m_store; }

    // This start moved the stored port from 49285 to 41285; the first frame shows a notice.
    bool portMigrated() const { return m_portMigrated; }

    // The stored identity could not be used and this start made a new one; the file as it
    // was is kept at the store's keptCopyPath().
    bool identityReplaced() const { return m_identityReplaced; }

    // The file found at start-up could not be read and was kept under this name; the
    // start-up tells the user that the settings were reset.
    std::optional<QString> setAsideStorePath() const { return m_store->setAsidePath(); }

    // "welcome_completed"; absent counts as false.
    bool welcomeCompleted() const;
    QCoro::Task<> setWelcomeCompleted(bool completed);

    // The keep-awake dialog's last duration and whether it was given in hours; absent = none.
    std::optional<int> lastKeepAwakeSeconds() const;
    QCoro::Task<> setLastKeepAwakeSeconds(int seconds);
    std::optional<bool> lastKeepAwakeHours() const;
    QCoro::Task<> setLastKeepAwakeHours(bool hours);

    // Removes every key of the store, in memory and in the file, and takes no further
    // writes until the next start (see SettingsStore::clearAndSeal).
    QCoro::Task<> reset();
    bool resetDone() const { return m_store->sealed(); }

private:
    std::shared_ptr<SettingsStore> m_store;
    bool m_portMigrated = false;
    bool m_identityReplaced = false;
};

} // namespace tavrimex
