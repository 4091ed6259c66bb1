/*
 * Defines the log category behind lcI18n.
 */
#include "i18n/i18n_logging.h"

// Debug messages stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcI18n, "I18n", QtInfoMsg)
