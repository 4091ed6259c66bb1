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
#include "platform/local_mac_addresses.h"
#include "translations.h"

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
                               LocalPowerExecutor& executor, TextsSource texts)
    : m_container(container), m_keepAwake(keepAwake), m_executor(executor), m_texts(std::move(texts)) {}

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

void ServerBindings::postInfo(UiText text) {
    m_container.postInfoNotice(std::move(text));
}

void ServerBindings::postError(UiText text) {
    m_container.postErrorNotice(std::move(text));
}

QString ServerBindings::actionLabel(PowerAction action) const {
    return m_texts().text(QStringLiteral("powerTab.actions.") + powerActionName(action));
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

QCoro::Task<> ServerBindings::start(std::int64_t seconds, const QString& requester) {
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

QCoro::Task<> ServerBindings::stopBeforePowerAction(PowerAction action) {
    co_await m_keepAwake.stopKeepAwakeBeforePowerAction(action);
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
