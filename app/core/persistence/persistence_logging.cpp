/*
 * Defines the settings store's log category, with debug records off by default.
 */
#include "core/persistence/persistence_logging.h"

Q_LOGGING_CATEGORY(lcPersistence, "Persistence", QtInfoMsg)
