#pragma once

#include "network/mdns/link_addresses.h"
#include "network/mdns/mdns_backend.h"

#include "core/async/shared_result.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

struct AvahiServer;
struct AvahiSEntryGroup;

namespace tavrimex {

class AvahiQtPoll;

// The mDNS stack embedded in the process: one Avahi responder (libavahi-core) of its own,
// without the system daemon or D-Bus, driven from the Qt event loop. It publishes its own
// host name, so two installations on one machine (or one namespace) do not claim the same
// one; on a host-name conflict it moves to Avahi's next alternative.
//
// It publishes the A records of its host name itself, without reverse (PTR) records: the
// reverse record of an address is unique on the link, so two responders on one machine
// that both published it would fight over it forever. refreshAddresses() republishes them
// after a network change.
//
// IPv4 only. The sockets are opened in the network namespace that is current when the
// backend is created. Broadcasts and discoveries made by it must not outlive it; when it
// goes first they are detached and do nothing more.
class AvahiMdnsBackend : public QObject, public MdnsBackend {
    Q_OBJECT
public:
    // How long ready() waits for the responder to claim its host name.
    static constexpr std::chrono::seconds kStartLimit{10};

    // Throws MdnsError when the responder cannot be created (for example no sockets).
    explicit AvahiMdnsBackend(const QString& hostName, QObject* parent = nullptr);
    ~AvahiMdnsBackend() override;

    std::unique_ptr<MdnsBroadcast> createBroadcast(const MdnsServiceDescription& description) override;
    std::unique_ptr<MdnsDiscovery> createDiscovery(const QString& serviceType) override;

    // Completes once the responder runs (its host name is established); throws MdnsError
    // after kStartLimit or when the responder fails.
    QCoro::Task<> waitRunning();
    bool isRunning() const;
    // The host name in use (it changes after a conflict).
    QString hostName() const;

    // Publishes the A records again when the interface addresses changed.
    void refreshAddresses() override;
    QList<LinkAddress> publishedAddresses() const { return m_published; }

    AvahiServer* server() const { return m_server; }

signals:
    // The responder's state changed (an AvahiServerState value).
    void serverStateChanged(int state);
    // The responder is about to be freed: drop every Avahi object made with it.
    void aboutToFree();

private:
    static void onServerState(AvahiServer* server, int state, void* userdata);
    void setState(AvahiServer* server, int state);
    static void onAddressGroupState(AvahiServer* server, AvahiSEntryGroup* group, int state, void* userdata);
    void publishAddresses(AvahiServer* server);

    std::unique_ptr<AvahiQtPoll> m_poll;
    AvahiServer* m_server = nullptr;
    int m_state = 0;
    std::vector<SharedResult<>> m_waiters;
    int m_interfaceSocket = -1; // opened in the responder's namespace, for listing addresses
    AvahiSEntryGroup* m_addressGroup = nullptr;
    QList<LinkAddress> m_published;
};

} // namespace tavrimex
