/*
 * Gives named access to a few values of the shared settings store and wipes the store on reset.
 * Reads answer from memory. The setters return the store's own task, so a caller learns of a
 * failed file write by awaiting it.
 */
#include "core/persistence/persistence_service.h"

#include "core/persistence/store_keys.h"

#include <limits>

namespace tavrimex {

using namespace store_keys;

PersistenceService::PersistenceService(std::shared_ptr<SettingsStore> store, bool portMigrated,
                                       bool identityReplaced)
    : m_store(std::move(store)), m_portMigrated(portMigrated), m_identityReplaced(identityReplaced) {}

bool PersistenceService::welcomeCompleted() const {
    return m_store->getBool(QString::fromLatin1(kWelcomeCompleted)).value_or(false);
}

QCoro::Task<> PersistenceService::setWelcomeCompleted(bool completed) {
    return m_store->setBool(QString::fromLatin1(kWelcomeCompleted), completed);
}

// The store holds 64-bit integers. A value that does not fit an int, such as 3000000000, reads as
// absent instead of being cut to a wrong duration.
std::optional<int> PersistenceService::lastKeepAwakeSeconds() const {
    const auto value = m_store->getInt(QString::fromLatin1(kLastKeepAwakeSeconds));
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(*value);
}

QCoro::Task<> PersistenceService::setLastKeepAwakeSeconds(int seconds) {
    return m_store->setInt(QString::fromLatin1(kLastKeepAwakeSeconds), seconds);
}

std::optional<bool> PersistenceService::lastKeepAwakeHours() const {
    return m_store->getBool(QString::fromLatin1(kLastKeepAwakeHours));
}

QCoro::Task<> PersistenceService::setLastKeepAwakeHours(bool hours) {
    return m_store->setBool(QString::fromLatin1(kLastKeepAwakeHours), hours);
}

// The store logs and drops writes made after this, and their tasks still finish without an error.
QCoro::Task<> PersistenceService::reset() {
    return m_store->clearAndSeal();
}

} // namespace tavrimex
