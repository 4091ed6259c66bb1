#pragma once

#include <QLoggingCategory>

// Warnings about the settings store and the records read from it (a damaged file, a key
// of the wrong kind, a stored entry that does not decode).
Q_DECLARE_LOGGING_CATEGORY(lcPersistence)
