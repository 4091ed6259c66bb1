#include "network/services/server_bindings.h"

#include "core/channel/host_channel.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/pem.h"
#include "core/identity/security_context_notifier.h"
#include "core/logging.h"
#include "core/network_log/network_log_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "network/services/exit_announcer.h"
#include "network/services/keep_awake_notifier.h"
#include "network/services/local_power_executor.h"
#include "network/services/power_texts.h"
#include "platform/local_mac_addresses.h"

#include <algorithm>
#include <limits>

namespace tavrimex {

namespace {

PowerHistoryResult historyResult(IncomingPowerResult result) {
    switch (result) {
    case IncomingPowerResult::performed:
        return PowerHistoryResult::performed;
    case IncomingPowerResult::ignored:
        return PowerHistoryResult::ignored;
    case IncomingPowerResult::failed:
        return PowerHistoryResult::failed;
    }
    return PowerHistoryResult::failed;
}

// A host that lacks the method cannot do the action here: the server answers 501 for it.
template <typename Body> QCoro::Task<> mapUnsupported(Body body) {
    try {
        co_await body();
    } catch (const HostMethodNotImplemented& e) {
        throw PowerActionUnsupported(e.what());
    }
}

} // namespace

ServerBindings::ServerBindings(ProviderContainer& container, KeepAwakeNotifier& keepAwake,
                               LocalPowerExecutor& executor, TextsSource texts, CandidateSink candidates)
    : m_container(container), m_keepAwake(keepAwake), m_executor(executor), m_texts(std::move(texts)),
      m_candidates(std::move(candidates)) {}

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

QCoro::Task<> ServerBindings::recordIncoming(IncomingPowerRecord record) {
    PowerHistoryRecord entry;
    entry.action = record.action;
    entry.direction = PowerHistoryDirection::incoming;
    entry.result = historyResult(record.result);
    entry.fingerprint = record.fingerprint;
    entry.alias = record.alias;
    entry.deviceType = record.deviceType;
    entry.ip = record.ip;
    if (record.seconds) {
        entry.seconds = int(std::clamp<std::int64_t>(*record.seconds, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
    }
    entry.statusCode = record.statusCode;
    entry.reason = record.reason;
    co_await m_container.history().recordPowerHistory(std::move(entry));
}

void ServerBindings::postInfo(const QString& text) {
    m_container.postInfoNotice(text);
}

void ServerBindings::postError(const QString& text) {
    m_container.postErrorNotice(text);
}

QString ServerBindings::actionLabel(PowerAction action) const {
    return powerActionLabel(m_texts(), action);
}

QString ServerBindings::commandReceived(PowerAction action, const QString& device) const {
    return commandReceivedText(m_texts(), action, device);
}

QString ServerBindings::commandFailed(PowerAction action, const QString& device, const QString& error) const {
    return commandFailedText(m_texts(), action, device, error);
}

QString ServerBindings::reasonText(const QString& code) const {
    return historyReasonText(m_texts(), code);
}

QCoro::Task<std::optional<bool>> ServerBindings::queryDisplayOn() {
    co_return co_await m_executor.queryDisplayOn();
}

QCoro::Task<> ServerBindings::executeLocalPowerAction(PowerAction action) {
    LocalPowerExecutor* executor = &m_executor;
    auto body = [executor, action]() { return executor->executeLocalPowerAction(action); };
    co_await mapUnsupported(std::move(body));
}

QCoro::Task<> ServerBindings::sendExitAnnouncement() {
    if (!m_announcer) {
        qCInfo(lcMulticast).noquote() << QStringLiteral("No exit announcer attached; peers are not told");
        co_return;
    }
    // The action goes ahead either way: peers then notice the absence by their heartbeat.
    try {
        co_await m_announcer->sendExitAnnouncement();
    } catch (const std::exception& e) {
        qCWarning(lcMulticast).noquote()
            << withError(QStringLiteral("Failed to send the exit announcement"), QString::fromUtf8(e.what()));
    }
}

KeepAwakeStatus ServerBindings::status() const {
    if (!m_keepAwake.isActive()) {
        return KeepAwakeStatus{};
    }
    const KeepAwakeState& state = m_keepAwake.state();
    const QDateTime ends = state.endsAt.value_or(QDateTime::currentDateTime());
    return KeepAwakeStatus{ends.toMSecsSinceEpoch()};
}

QCoro::Task<> ServerBindings::start(std::int64_t seconds, QString requester) {
    KeepAwakeNotifier* keepAwake = &m_keepAwake;
    auto body = [keepAwake, seconds, requester]() { return keepAwake->startKeepAwake(seconds, requester); };
    co_await mapUnsupported(std::move(body));
}

QCoro::Task<bool> ServerBindings::stop() {
    try {
        co_return co_await m_keepAwake.stopKeepAwake();
    } catch (const HostMethodNotImplemented& e) {
        throw PowerActionUnsupported(e.what());
    }
}

QCoro::Task<bool> ServerBindings::stopForPowerRequest(PowerAction action, QString ip,
                                                      std::optional<std::int64_t> seconds,
                                                      FavoriteDevice sender) {
    std::exception_ptr failure;
    try {
        co_await m_keepAwake.stopKeepAwakeBeforePowerAction(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return true;
    }
    const QString wire = powerActionWireName(action);
    const QString text = exceptionText(failure);
    qCWarning(lcPowerController).noquote()
        << withError(QStringLiteral("Failed to stop keep awake before ") + wire, text);
    IncomingPowerRecord record;
    record.action = action;
    record.result = IncomingPowerResult::failed;
    record.ip = ip;
    record.alias = sender.displayName();
    record.fingerprint = sender.fingerprint;
    record.deviceType = sender.deviceType;
    record.seconds = seconds;
    record.reason = QStringLiteral("server-error");
    co_await recordIncoming(std::move(record));
    appendNetworkLog(QStringLiteral("[POWER] Failed to stop keep awake before %1 from %2: %3")
                         .arg(wire, logSafe(sender.displayName()), logSafe(text)));
    postError(commandFailed(action, sender.displayName(), text));
    co_return false;
}

void ServerBindings::showAppWindow() {
    if (m_ui) {
        m_ui->showAppWindow();
    }
}

void ServerBindings::bringWindowForward() {
    if (m_ui) {
        m_ui->bringWindowForward();
    }
}

QCoro::Task<> ServerBindings::showPairingRequest(FavoriteDevice candidate) {
    if (m_candidates) {
        m_candidates(candidate);
    }
    if (m_ui && m_ui->hasNavigator()) {
        co_await m_ui->showPairingRequest(std::move(candidate));
    }
}

void ServerBindings::startAdvertising(int port) {
    if (m_mdns) {
        m_mdns->startAdvertising(port);
    }
}

void ServerBindings::startBrowsing() {
    if (m_mdns) {
        m_mdns->startBrowsing();
    }
}

QCoro::Task<> ServerBindings::stopAdvertising() {
    if (m_mdns) {
        co_await m_mdns->stopAdvertising();
    }
}

QCoro::Task<> ServerBindings::stopBrowsing() {
    if (m_mdns) {
        co_await m_mdns->stopBrowsing();
    }
}

} // namespace tavrimex
