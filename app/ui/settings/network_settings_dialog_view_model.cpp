/*
 * Holds the network dialog's typed values for its view and runs the flow's two tasks, saving and
 * updating the firewall rules. The setters write straight into the flow's fields, which both tasks
 * read when they start. Each task is wrapped in a detached coroutine that reports back by signal,
 * provided this model still exists.
 */
#include "ui/settings/network_settings_dialog_view_model.h"

#include "core/async/detach.h"

#include <QPointer>

namespace tavrimex {

NetworkSettingsDialogViewModel::NetworkSettingsDialogViewModel(SettingsNotifier& settings, TextSource texts,
                                                               SettingsPagePorts backend, ToastFn errorToast,
                                                               std::function<void(int)> stored,
                                                               QObject* parent)
    : QObject(parent),
      m_dialog(settings, std::move(texts), std::move(backend), std::move(errorToast), std::move(stored)) {}

NetworkSettingsDialogViewModel::~NetworkSettingsDialogViewModel() = default;

// One signal serves all six properties, so a change to one makes the view read them all again. An
// equal value emits nothing, which stops a two-way binding from echoing a write back endlessly.
template <typename T>
void NetworkSettingsDialogViewModel::setField(T NetworkDialogFields::*field, const T& value) {
    if (m_dialog.fields.*field == value) {
        return;
    }
    m_dialog.fields.*field = value;
    emit fieldsChanged();
}

void NetworkSettingsDialogViewModel::setPort(const QString& text) {
    setField(&NetworkDialogFields::port, text);
}
void NetworkSettingsDialogViewModel::setMulticast(const QString& text) {
    setField(&NetworkDialogFields::multicast, text);
}
void NetworkSettingsDialogViewModel::setIpRange(const QString& text) {
    setField(&NetworkDialogFields::ipRange, text);
}
void NetworkSettingsDialogViewModel::setMulticastScan(bool on) {
    setField(&NetworkDialogFields::multicastScan, on);
}
void NetworkSettingsDialogViewModel::setMdnsScan(bool on) {
    setField(&NetworkDialogFields::mdnsScan, on);
}
void NetworkSettingsDialogViewModel::setFullNetScan(bool on) {
    setField(&NetworkDialogFields::fullNetScan, on);
}

namespace {
// Plain functions, not lambda coroutines: the GCC 12 coroutine rules in the README.
QCoro::Task<> saveThenReport(QCoro::Task<int> save, LifetimeToken::Watch token,
                             QPointer<NetworkSettingsDialogViewModel> model) {
    const int port = co_await save;
    if (token.alive() && model) {
        model->saveEnded(port);
    }
}
QCoro::Task<> firewallThenReport(QCoro::Task<FirewallResult> update, LifetimeToken::Watch token,
                                 QPointer<NetworkSettingsDialogViewModel> model) {
    // The platform's step logs its own outcome; the flow shows what the user must read.
    const FirewallResult result = co_await update;
    if (token.alive() && model) {
        emit model->firewallAnswered(result.ok, result.reason);
    }
}
} // namespace

void NetworkSettingsDialogViewModel::save() {
    if (m_saving) {
        return;
    }
    // Must be set before the flow starts: a QCoro task runs at once up to its first suspension, so
    // one that finished without waiting would call saveEnded() from inside this method, and
    // setting the flag afterwards would leave it on.
    m_saving = true;
    emit savingChanged();
    detach(saveThenReport(m_dialog.save(), m_alive.watch(), this));
}

void NetworkSettingsDialogViewModel::saveEnded(int port) {
    // The flag is cleared before saved() goes out, so a handler already sees saving as false.
    // Emitting saved() comes last, as a handler may close the dialog.
    m_saving = false;
    emit savingChanged();
    emit saved(port);
}

void NetworkSettingsDialogViewModel::updateFirewallRules() {
    // The flow copies the port and multicast texts as it starts, so typing on while it runs does
    // not alter this update.
    detach(firewallThenReport(m_dialog.updateFirewallRules(), m_alive.watch(), this));
}

} // namespace tavrimex
