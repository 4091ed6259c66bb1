#pragma once

#include "network/mdns/mdns_backend.h"

#include "core/async/shared_result.h"

#include <QHash>
#include <QPointer>

#include <memory>

struct AvahiSServiceBrowser;
struct AvahiSServiceResolver;

namespace tavrimex {

class AvahiMdnsBackend;

// Browsing for one service type with the embedded responder; resolves found services to
// an IPv4 address, host name, port and TXT. Avahi bounds each resolution by its own
// time-out and then reports it as failed.
class AvahiDiscovery : public MdnsDiscovery {
    Q_OBJECT
public:
    AvahiDiscovery(AvahiMdnsBackend* backend, QString serviceType);
    ~AvahiDiscovery() override;

    QCoro::Task<> ready() override;
    void start() override;
    void stop() override;
    QCoro::Task<> resolve(MdnsService service) override;

    struct Resolution {
        AvahiDiscovery* owner = nullptr;
        AvahiSServiceResolver* resolver = nullptr;
        MdnsService service;
        SharedResult<> done;
    };

private:
    static void onBrowse(AvahiSServiceBrowser* browser, int interfaceIndex, int protocol, int event,
                         const char* name, const char* type, const char* domain, void* userdata);
    static void onResolve(AvahiSServiceResolver* resolver, int event, const char* hostName,
                          const void* address, quint16 port, const void* txt, void* userdata);
    void finish(Resolution* resolution);
    void dropAll(bool freeObjects);

    QPointer<AvahiMdnsBackend> m_backend;
    QString m_type;
    AvahiSServiceBrowser* m_browser = nullptr;
    QHash<Resolution*, std::shared_ptr<Resolution>> m_resolutions;
};

} // namespace tavrimex
