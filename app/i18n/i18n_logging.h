#pragma once

#include <QLoggingCategory>

// Logger of the message catalogue and the locale selection.
Q_DECLARE_LOGGING_CATEGORY(lcI18n)
