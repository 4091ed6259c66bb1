#pragma once

#include "core/async/lifetime_token.h"
#include "ui/netlog/network_log_rules.h"
#include "ui/shared/flow_ports.h"
#include "ui/shared/text_source.h"

#include <QCoroTask>
#include <QString>

namespace tavrimex {

class PersistenceService;

// The network log page's actions.
class NetworkLogFlow {
public:
    NetworkLogFlow(PersistenceService& persistence, TextSource texts, ConfirmDialogFn confirm);
    ~NetworkLogFlow();

    DiagnosticsLabels labels() const;
    // The copied text, with nothing that names the user or the machine.
    QString diagnostics(DiagnosticsFacts facts, const PrivateNames& names) const;

    // Asks first; after a confirmed reset the store is empty and takes no more writes.
    QCoro::Task<> resetSettingsStore();
    // A reset happened in this run: the page says the app needs a restart.
    bool restartNeeded() const;

private:
    PersistenceService& m_persistence;
    TextSource m_texts;
    ConfirmDialogFn m_confirm;
    LifetimeToken m_alive;
};

} // namespace tavrimex
