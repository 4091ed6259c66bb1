#pragma once

#include <QStringList>

namespace tavrimex {

// The languages that a POSIX session's locale variables ask for, as tags in order of
// preference, read the way Qt reads its own environment at start: LANGUAGE's colon-separated
// list when it is set, else the first set of LC_ALL, LC_MESSAGES and LANG; under the C or
// POSIX locale none at all (gettext ignores LANGUAGE there). Each value loses its codeset
// and modifier and takes "-" between its parts: "de_DE.UTF-8@euro" gives "de-DE".
// `assignments` are "NAME=value" entries, as systemd-localed lists them; others are skipped.
QStringList messageLanguagesFromLocaleVariables(const QStringList& assignments);

// This process's own LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as assignments.
QStringList sessionLocaleVariables();

} // namespace tavrimex
