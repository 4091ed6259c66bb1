#pragma once

#include "core/async/lifetime_token.h"
#include "ui/settings/settings_ports.h"
#include "ui/settings/settings_rules.h"
#include "ui/shared/text_source.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tavrimex {

class SettingsNotifier;

// The network settings dialog's state: three texts and three switches; OK stores them.
struct NetworkDialogFields {
    QString port;
    QString multicast;
    QString ipRange;
    bool multicastScan = true;
    bool mdnsScan = true;
    bool fullNetScan = true;
};
NetworkDialogFields networkDialogFieldsFrom(const SettingsState& state);

class NetworkSettingsFlow {
public:
    // `stored` runs once every value is stored, whether or not the dialog is still open, so
    // the server restarts with what was saved.
    NetworkSettingsFlow(SettingsNotifier& settings, TextSource texts, SettingsPagePorts backend,
                        ToastFn errorToast, std::function<void(int port)> stored);
    ~NetworkSettingsFlow();

    NetworkDialogFields fields;

    // OK: stores every value in order and yields the TCP port. Closing the dialog while it
    // runs skips only the toast: a half-applied set of discovery settings would leave the
    // server on a port the store does not name.
    QCoro::Task<int> save();
    // The firewall link, with the texts as typed.
    QCoro::Task<FirewallResult> updateFirewallRules();

private:
    SettingsNotifier& m_settings;
    TextSource m_texts;
    SettingsPagePorts m_backend;
    ToastFn m_errorToast;
    std::function<void(int)> m_stored;
    LifetimeToken m_alive;
};

} // namespace tavrimex
