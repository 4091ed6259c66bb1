#pragma once

#include "autostart_entry.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavrimex {

// The system's entry that starts the app hidden in the tray at log-on.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // Brings the entry in line with the wanted state; true when it now matches, false
    // when it could not be changed (logged on "AutoStartHelper").
    virtual QCoro::Task<bool> apply(bool wanted) = 0;
};

// The command line the entry starts: the quoted executable path and "/startup".
QString autostartCommandLine(const QString& executablePath);

using win::AutoStartChange;

// What to do with the entry given what is there now. A present entry whose command line is
// not the current one (the app moved, or an older install) is rewritten.
AutoStartChange decideAutoStartChange(const std::optional<QString>& currentData, bool wanted,
                                      const QString& expectedData);

// The Exec line of an XDG desktop entry for the command: quoted with the desktop entry
// escaping rules, "%" doubled so no field code is expanded.
QString desktopEntryExec(const QString& executablePath);
// The whole autostart desktop entry file.
QByteArray desktopEntryFile(const QString& executablePath);

// This platform's implementation: the Run value on Windows, ~/.config/autostart on Linux.
// The folder argument replaces the XDG config home (tests).
std::unique_ptr<AutoStart> createPlatformAutoStart(const QString& executablePath,
                                                   const QString& configHomeOverride = {});

} // namespace tavrimex
