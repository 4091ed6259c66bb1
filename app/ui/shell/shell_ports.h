#pragma once

#include "core/desktop/ui_port.h"
#include "core/providers/ui_notice_notifier.h"

#include <QCoroTask>

#include <functional>

namespace tavrimex {

class Translations;

// The current language's texts, read anew for every text so a language change reaches the
// next read. LocaleSettings keeps every object it made, so the reference stays valid.
using ShellTextSource = std::function<const Translations&()>;

// What the shell needs of the screens and of the network side, as plain functions so the
// view model does not depend on how either is implemented (tests script them). The sheet
// answers true only when confirmed; a toast shows one notice, info or error by its kind.
// The server calls throw on failure; the quick scan never does.
struct ShellPorts {
    std::function<QCoro::Task<bool>(ConfirmRequest)> confirmSheet;
    std::function<void(UiNotice)> toast;
    std::function<QCoro::Task<>()> restartServer;
    std::function<QCoro::Task<>()> runQuickScan;
    // The app's start-up after the first frame (network state, server, scans).
    std::function<QCoro::Task<>()> runPostFrameStartup;
};

} // namespace tavrimex
