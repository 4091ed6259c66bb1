#pragma once

#include "network/mdns/mdns_backend.h"

#include <QPointer>

struct AvahiSEntryGroup;
struct AvahiServer;

namespace tavrimex {

class AvahiMdnsBackend;

// One published service of the embedded responder. On a name conflict it reports
// nameAlreadyExists and publishes again under Avahi's next alternative ("Name #2"). It
// withdraws and republishes when the responder re-registers (after a host-name change).
class AvahiBroadcast : public MdnsBroadcast {
    Q_OBJECT
public:
    // How often a start tries a new name when names are already taken on this host.
    static constexpr int kMaxLocalRenames = 32;

    AvahiBroadcast(AvahiMdnsBackend* backend, MdnsServiceDescription description);
    ~AvahiBroadcast() override;

    QCoro::Task<> ready() override;
    void start() override;
    void stop() override;
    QString serviceName() const override { return m_description.name; }

private:
    static void onGroupState(AvahiServer* server, AvahiSEntryGroup* group, int state, void* userdata);
    void onServerState(int state);
    void publish();
    void rename();
    void detach();

    QPointer<AvahiMdnsBackend> m_backend;
    MdnsServiceDescription m_description;
    AvahiSEntryGroup* m_group = nullptr;
    bool m_started = false;
    bool m_published = false;
};

} // namespace tavrimex
