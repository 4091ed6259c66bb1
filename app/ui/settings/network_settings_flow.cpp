#include "ui/settings/network_settings_flow.h"

#include "core/settings/settings_notifier.h"
#include "translations.h"

namespace tavrimex {

namespace {
QString say(const TextSource& texts, const char* key) {
    return texts().text(QString::fromLatin1(key));
}
} // namespace

NetworkDialogFields networkDialogFieldsFrom(const SettingsState& state) {
    return {QString::number(state.port),
            multicastFieldText(state.multicastGroup, state.multicastPort),
            state.scanIpRange.value_or(QString()),
            state.multicastScan,
            state.mdnsScan,
            state.fullNetScan};
}

NetworkSettingsFlow::NetworkSettingsFlow(SettingsNotifier& settings, TextSource texts,
                                         SettingsPagePorts backend, ToastFn errorToast,
                                         std::function<void(int)> stored)
    : fields(networkDialogFieldsFrom(settings.state())), m_settings(settings), m_texts(std::move(texts)),
      m_backend(std::move(backend)), m_errorToast(std::move(errorToast)), m_stored(std::move(stored)) {}

NetworkSettingsFlow::~NetworkSettingsFlow() = default;

QCoro::Task<int> NetworkSettingsFlow::save() {
    // Everything the rest needs is copied out: the dialog may be gone before the stores end.
    const Lifetime dialog = m_alive.watch();
    SettingsNotifier& settings = m_settings;
    const NetworkDialogFields typed = fields;
    const TextSource texts = m_texts;
    ToastFn toast = m_errorToast;
    std::function<void(int)> stored = m_stored;

    const int port = tcpPortFromField(typed.port);
    const MulticastField multicast = multicastFromField(typed.multicast);
    const IpRangeField range = ipRangeFromField(typed.ipRange);
    co_await settings.setPort(port);
    co_await settings.setMulticastGroup(multicast.group);
    co_await settings.setMulticastPort(multicast.port);
    co_await settings.setMulticastScan(typed.multicastScan);
    co_await settings.setMdnsScan(typed.mdnsScan);
    co_await settings.setFullNetScan(typed.fullNetScan);
    if (!range.valid) {
        if (alive(dialog)) {
            toast(say(texts, "networkSettings.invalidIpRange"));
        }
    } else {
        co_await settings.setScanIpRange(range.range);
    }
    if (stored) {
        stored(settings.state().port);
    }
    co_return port;
}

QCoro::Task<FirewallResult> NetworkSettingsFlow::updateFirewallRules() {
    // The texts as typed, not the stored settings; copied, as the dialog may close meanwhile.
    const Lifetime dialog = m_alive.watch();
    const auto update = m_backend.updateFirewallRules;
    const QString port = fields.port;
    const QString multicast = fields.multicast;
    const TextSource texts = m_texts;
    const ToastFn toast = m_errorToast;
    const FirewallResult result = co_await update(port, multicast);
    // Windows answers in the elevated window it opens; a system without the step has no window,
    // so the user reads here that nothing was changed, and which ports to open by hand.
    if (result.unsupported && alive(dialog) && toast) {
        toast(texts().text(
            QStringLiteral("networkSettings.firewallUnsupported"),
            {{QStringLiteral("tcp"), result.ports.tcp}, {QStringLiteral("udp"), result.ports.udp}}));
    }
    co_return result;
}

} // namespace tavrimex
