#pragma once

#include "core/history/power_history_notifier.h"
#include "ui/shared/flow_ports.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavrimex {

class Translations;

// Clearing the power history: the history page's clear button (what the page shows) and the
// settings page's row (everything) ask the same question and show the same toast.

// What to clear: the whole history, or one device's entries (no id: this computer's own).
struct ClearHistoryRequest {
    bool all = true;
    std::optional<QString> deviceId;
    std::optional<QString> deviceLabel;

    bool operator==(const ClearHistoryRequest&) const = default;
};

// The question and the outcome of a clear.
struct ClearHistoryPlan {
    ClearHistoryRequest request;
    QString question;
    QString message;
    QString doneText;
};

// None when the history is empty: there is nothing to ask about.
std::optional<ClearHistoryPlan> planClearHistory(const Translations& texts, bool historyEmpty,
                                                 const ClearHistoryRequest& request);

// Whether a device clear removes the entry.
bool clearHistoryRemoves(const ClearHistoryRequest& request, const PowerHistoryEntry& entry);

// Asks, clears, then shows the toast while `stillShown` says the calling view is on screen;
// the clear itself completes either way. A failing write propagates.
QCoro::Task<> confirmClearHistory(PowerHistoryNotifier& history, const Translations& texts,
                                  ClearHistoryRequest request, ConfirmDialogFn confirm, ToastFn toast,
                                  std::function<bool()> stillShown);

} // namespace tavrimex
