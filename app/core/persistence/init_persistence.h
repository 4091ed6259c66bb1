#pragma once

#include "core/persistence/persistence_service.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tavrimex {

class LocaleSwitcher;
struct StoredSecurityContext;

// What the persistence start-up needs from the rest of the app.
struct PersistenceOptions {
    // The per-user application-data folder (QStandardPaths::AppDataLocation in the app).
    QString folderPath;
    // Applies the stored language, or the device language, before the identity is made.
    // May be null when no translations are wired in.
    std::shared_ptr<LocaleSwitcher> localeSwitcher;
    // The application name in the language applied at that moment: the common name of a
    // new certificate.
    std::function<QString()> applicationName;
    // This computer's name, for the default device name ("My Device" when empty).
    std::function<QString()> computerName;
    // Makes a new identity for the given common name; createSecurityIdentity by default.
    std::function<StoredSecurityContext(const QString&)> createIdentity;
};

// Opens the store, applies the stored language, migrates an older schema to version 2,
// writes the first-run values, makes or repairs the identity and fills in the device name.
// Each write is awaited before the next step; a failing step ends it with that error.
QCoro::Task<PersistenceService> initPersistence(PersistenceOptions options);

} // namespace tavrimex
