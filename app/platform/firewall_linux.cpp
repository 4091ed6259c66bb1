#include "platform/firewall.h"

#include "core/logging.h"

namespace tavrimex {

namespace {

// Linux distributions manage their firewalls in many different ways (nftables, firewalld,
// ufw) and most desktop installs accept inbound LAN traffic; there is no one safe rule set
// to apply on the user's behalf, so the operation reports that clearly instead.
class UnsupportedFirewallRules final : public FirewallRules {
public:
    QCoro::Task<FirewallResult> update(QString portField, QString multicastField) override {
        const QString reason =
            QStringLiteral("Firewall rules are managed by the system's own firewall tools on this platform");
        qCInfo(lcCmdHelper).noquote() << reason;
        co_return FirewallResult{false, reason, true, firewallPortsFromFields(portField, multicastField)};
    }
};

} // namespace

std::unique_ptr<FirewallRules> createPlatformFirewallRules(const QString&) {
    return std::make_unique<UnsupportedFirewallRules>();
}

} // namespace tavrimex
