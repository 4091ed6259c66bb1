/*
 * Browses for one service type on the shared Avahi server and resolves single services on request,
 * turning Avahi's C callbacks into signals. Each resolve() call makes a Resolution that the
 * coroutine and m_resolutions share; its raw address is both the map key and the callback's
 * userdata. onResolve removes the entry, emits the outcome and then completes the waiting
 * coroutine. Stopping, destruction and the loss of the server all go through dropAll, which also
 * ends the waiting calls.
 */
#include "network/mdns/avahi_discovery.h"

#include "network/mdns/avahi_mdns_backend.h"

#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-core/core.h>
#include <avahi-core/lookup.h>

namespace tavrimex {

namespace {

// Without a server there is no error number to ask for, so the text of AVAHI_ERR_DISCONNECTED is
// used.
QString avahiError(AvahiServer* server) {
    return QString::fromUtf8(avahi_strerror(server ? avahi_server_errno(server) : AVAHI_ERR_DISCONNECTED));
}

TxtEntries readTxt(const AvahiStringList* list) {
    QList<QByteArray> strings;
    for (const AvahiStringList* item = list; item; item = item->next) {
        // Copied by its stored size, since a TXT string may contain zero bytes.
        strings.append(
            QByteArray(reinterpret_cast<const char*>(item->text), static_cast<qsizetype>(item->size)));
    }
    return parseTxtStrings(strings);
}

} // namespace

AvahiDiscovery::AvahiDiscovery(AvahiMdnsBackend* backend, QString serviceType)
    : m_backend(backend), m_type(std::move(serviceType)) {
    connect(backend, &AvahiMdnsBackend::aboutToFree, this, [this] {
        dropAll(false); // the responder frees its browsers and resolvers itself
        m_backend.clear();
    });
}

// Frees the browser and resolvers while the server is alive; after aboutToFree there are none left
// to free.
AvahiDiscovery::~AvahiDiscovery() {
    dropAll(true);
}

QCoro::Task<> AvahiDiscovery::ready() {
    QPointer<AvahiMdnsBackend> backend = m_backend;
    if (!backend) {
        throw MdnsError(QStringLiteral("The mDNS responder was stopped"));
    }
    co_await backend->waitRunning();
}

void AvahiDiscovery::start() {
    if (!m_backend || !m_backend->server()) {
        throw MdnsError(QStringLiteral("The mDNS responder was stopped"));
    }
    // A second start() keeps the running browser; after stop() the pointer is null and a new one
    // is made.
    if (m_browser) {
        return;
    }
    AvahiServer* server = m_backend->server();
    // Prepare, then start: callbacks must not run before the browser is stored.
    m_browser = avahi_s_service_browser_prepare(
        server, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, m_type.toUtf8().constData(), nullptr,
        static_cast<AvahiLookupFlags>(0),
        [](AvahiSServiceBrowser* b, AvahiIfIndex iface, AvahiProtocol protocol, AvahiBrowserEvent event,
           const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata) {
            onBrowse(b, iface, protocol, static_cast<int>(event), name, type, domain, userdata);
        },
        this);
    if (!m_browser) {
        throw MdnsError(QStringLiteral("Cannot browse for ") + m_type + QStringLiteral(": ") +
                        avahiError(server));
    }
    avahi_s_service_browser_start(m_browser);
}

void AvahiDiscovery::stop() {
    dropAll(true);
}

// The outcome arrives as serviceResolved or resolveFailed, not through the task, which merely ends
// afterwards. It also ends, without either signal, when dropAll cuts the resolution short. A
// missing server is reported by an exception.
QCoro::Task<> AvahiDiscovery::resolve(MdnsService service) {
    if (!m_backend || !m_backend->server()) {
        throw MdnsError(QStringLiteral("The mDNS responder was stopped"));
    }
    AvahiServer* server = m_backend->server();
    auto resolution = std::make_shared<Resolution>();
    resolution->owner = this;
    resolution->service = service;
    const QByteArray domain = service.domain.isEmpty() ? QByteArray("local") : service.domain.toUtf8();
    // A negative index or protocol means any; otherwise the query stays on the given interface and
    // protocol. AVAHI_PROTO_INET asks for an IPv4 address whichever protocol carries the query.
    resolution->resolver = avahi_s_service_resolver_prepare(
        server, service.interfaceIndex < 0 ? AVAHI_IF_UNSPEC : service.interfaceIndex,
        service.protocol < 0 ? AVAHI_PROTO_UNSPEC : static_cast<AvahiProtocol>(service.protocol),
        service.name.toUtf8().constData(), service.type.toUtf8().constData(), domain.constData(),
        AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0),
        [](AvahiSServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
           const char*, const char*, const char* hostName, const AvahiAddress* address, uint16_t port,
           AvahiStringList* txt, AvahiLookupResultFlags,
           void* userdata) { onResolve(r, static_cast<int>(event), hostName, address, port, txt, userdata); },
        resolution.get());
    if (!resolution->resolver) {
        emit resolveFailed(service.name, avahiError(server));
        co_return;
    }
    // Must come before the start: onResolve ignores a resolution that is not in the map, and the
    // caller would then wait on.
    m_resolutions.insert(resolution.get(), resolution);
    avahi_s_service_resolver_start(resolution->resolver);
    // No member is used after this wait, so the discovery may already be gone when it ends.
    co_await resolution->done;
}

void AvahiDiscovery::onBrowse(AvahiSServiceBrowser*, int interfaceIndex, int protocol, int event,
                              const char* name, const char* type, const char* domain, void* userdata) {
    auto* self = static_cast<AvahiDiscovery*>(userdata);
    MdnsService service;
    // The strings can be null, as on a failure event, and become empty ones here.
    service.name = QString::fromUtf8(name ? name : "");
    service.type = QString::fromUtf8(type ? type : "");
    service.domain = QString::fromUtf8(domain ? domain : "");
    service.interfaceIndex = interfaceIndex;
    service.protocol = protocol;
    switch (event) {
    case AVAHI_BROWSER_NEW:
        emit self->serviceFound(service);
        break;
    case AVAHI_BROWSER_REMOVE:
        emit self->serviceLost(service);
        break;
    case AVAHI_BROWSER_FAILURE:
        emit self->failed(avahiError(self->m_backend ? self->m_backend->server() : nullptr));
        break;
    default:
        break; // cache exhausted, all for now
    }
}

void AvahiDiscovery::onResolve(AvahiSServiceResolver*, int event, const char* hostName, const void* address,
                               quint16 port, const void* txt, void* userdata) {
    auto* resolution = static_cast<Resolution*>(userdata);
    AvahiDiscovery* self = resolution->owner;
    // Keep the record alive past finish(), which frees the resolver and forgets it.
    const std::shared_ptr<Resolution> keep = self->m_resolutions.value(resolution);
    if (!keep) {
        return;
    }
    // Starts from the service as requested, so the result keeps its name, type, interface and
    // protocol and gains what the resolver found.
    MdnsService service = resolution->service;
    QString error;
    if (event == AVAHI_RESOLVER_FOUND) {
        service.hostName = QString::fromUtf8(hostName ? hostName : "");
        service.port = port;
        service.txt = readTxt(static_cast<const AvahiStringList*>(txt));
        if (address) {
            char text[AVAHI_ADDRESS_STR_MAX];
            avahi_address_snprint(text, sizeof(text), static_cast<const AvahiAddress*>(address));
            service.hostAddresses.append(QString::fromLatin1(text));
        }
    } else {
        // Read before finish() and the signals, because further Avahi calls can replace the
        // server's last error.
        error = avahiError(self->m_backend ? self->m_backend->server() : nullptr);
    }
    // The first event ends the resolution. Removing it before the signals means that a slot which
    // stops or deletes the discovery does not free the resolver a second time.
    self->finish(resolution);
    QPointer<AvahiDiscovery> alive = self;
    if (event == AVAHI_RESOLVER_FOUND) {
        emit self->serviceResolved(service);
    } else {
        emit self->resolveFailed(service.name, error);
    }
    // Reached through keep and not self, since a slot may have deleted the discovery. Coming last,
    // it lets the waiting caller go on only after the signal has been delivered.
    keep->done.setValue();
}

// Does nothing for a resolution that is no longer in the map.
void AvahiDiscovery::finish(Resolution* resolution) {
    const auto entry = m_resolutions.take(resolution);
    if (entry && entry->resolver) {
        // Freeing a resolver from its own callback is allowed.
        avahi_s_service_resolver_free(std::exchange(entry->resolver, nullptr));
    }
}

// freeObjects is false only when the server is about to be freed and takes its browsers and
// resolvers with it; freeing them here as well would free them twice.
void AvahiDiscovery::dropAll(bool freeObjects) {
    if (m_browser && freeObjects) {
        avahi_s_service_browser_free(m_browser);
    }
    m_browser = nullptr;
    // The map is emptied first, so code woken by a waiter below can call resolve() or stop()
    // without changing the list being walked. All resolvers are gone before the first waiter is
    // completed.
    const auto pending = std::exchange(m_resolutions, {});
    for (const auto& resolution : pending) {
        if (resolution->resolver && freeObjects) {
            avahi_s_service_resolver_free(resolution->resolver);
        }
        resolution->resolver = nullptr;
    }
    // Waiting resolve() calls end; their outcome is no event.
    for (const auto& resolution : pending) {
        resolution->done.setValue();
    }
}

} // namespace tavrimex
