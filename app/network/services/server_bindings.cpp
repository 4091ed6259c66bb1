/*
 * Serves the server's requests for settings, identity, logging, history and notices from the
 * provider container. Each call goes to the container's current state, so nothing is cached here
 * and a changed setting or renewed certificate is seen at the next call. The container is held by
 * reference and must outlive this object. Texts come through a function instead of a stored
 * reference, so each label is looked up in whatever translations the source returns at that
 * moment.
 */
#include "network/services/server_bindings.h"

#include "core/history/power_history_notifier.h"
#include "core/identity/pem.h"
#include "core/identity/security_context_notifier.h"
#include "core/logging.h"
#include "core/network_log/network_log_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "platform/local_mac_addresses.h"
#include "translations.h"

namespace tavrimex {

ServerBindings::ServerBindings(ProviderContainer& container, TextsSource texts)
    : m_container(container), m_texts(std::move(texts)) {}

// The result is a snapshot: a server that keeps it does not see later edits until it asks again.
ServerSettings ServerBindings::serverSettings() const {
    const SettingsState& s = m_container.settings().state();
    ServerSettings out;
    out.deviceName = s.deviceName;
    out.port = s.port;
    out.allowWakeOnLan = s.allowWakeOnLan;
    out.blockUnpaired = s.blockUnpaired;
    out.mdnsScan = s.mdnsScan;
    out.showToken = s.showToken;
    return out;
}

// Key and certificate are encoded to PEM on every call, and the result carries the private key in
// plain PEM form, so it must not be logged. All three fields come from one stored context, which
// keeps the fingerprint matched to the certificate.
ServerIdentity ServerBindings::identity() const {
    const StoredSecurityContext& context = m_container.securityContext().state();
    ServerIdentity out;
    out.privateKeyPem = privateKeyToPem(context.privateKey).toUtf8();
    out.certificatePem = certificateToPem(context.certificate).toUtf8();
    out.fingerprint = context.certificateHash;
    return out;
}

QString ServerBindings::deviceModel() const {
    return m_container.deviceInfo().deviceModel;
}

QCoro::Task<QStringList> ServerBindings::macAddresses() {
    co_return co_await listLocalMacAddresses();
}

void ServerBindings::appendNetworkLog(const QString& line) {
    m_container.networkLog().appendNetworkLog(line);
}

// Taking the list by value lets the coroutine own the entries until they are moved into the
// history.
QCoro::Task<> ServerBindings::recordIncoming(QList<PowerHistoryEntry> entries) {
    co_await m_container.history().recordPowerHistory(std::move(entries));
}

void ServerBindings::postInfo(UiText text) {
    m_container.postInfoNotice(std::move(text));
}

void ServerBindings::postError(UiText text) {
    m_container.postErrorNotice(std::move(text));
}

// The translation key is the prefix plus the action's name, so renaming an action in
// powerActionName also needs its key renamed in the translations.
QString ServerBindings::actionLabel(PowerAction action) const {
    return m_texts().text(QStringLiteral("powerTab.actions.") + powerActionName(action));
}

} // namespace tavrimex
