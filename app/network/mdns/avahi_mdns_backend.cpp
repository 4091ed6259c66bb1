/*
 * Runs the process's own Avahi server on the Qt event loop and publishes the host's IPv4 addresses
 * under its name. The server's state changes arrive in setState, which stores the state, withdraws
 * or publishes the addresses, wakes the waitRunning() callers and then tells broadcasts and
 * discoveries through serverStateChanged. Those objects borrow the server pointer, so the
 * destructor emits aboutToFree before it frees the server. The first state changes can arrive
 * while the constructor is still inside avahi_server_new, when m_server is not set.
 */
#include "network/mdns/avahi_mdns_backend.h"

#include "network/mdns/avahi_broadcast.h"
#include "network/mdns/avahi_discovery.h"
#include "network/mdns/avahi_qt_poll.h"

#include "core/logging.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-core/core.h>
#include <avahi-core/log.h>
#include <avahi-core/publish.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>

namespace tavrimex {

namespace {

// Avahi's own diagnostics: errors as warnings, the rest only at debug level. They quote
// names and records that other hosts on the link sent.
void logFromAvahi(AvahiLogLevel level, const char* text) {
    // Lower levels are more severe: AVAHI_LOG_ERROR is 0 and AVAHI_LOG_WARN is 1, so both pass
    // this test, while AVAHI_LOG_NOTICE at 2 goes to debug.
    if (level <= AVAHI_LOG_WARN) {
        qCWarning(lcMdns).noquote() << QStringLiteral("Avahi: ") + logSafe(QString::fromUtf8(text));
    } else {
        qCDebug(lcMdns).noquote() << QStringLiteral("Avahi: ") + logSafe(QString::fromUtf8(text));
    }
}

} // namespace

AvahiMdnsBackend::AvahiMdnsBackend(const QString& hostName, QObject* parent)
    : QObject(parent), m_poll(std::make_unique<AvahiQtPoll>()) {
    // This setting is global to libavahi-core, not tied to one server.
    avahi_set_log_function(&logFromAvahi);
    m_interfaceSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    AvahiServerConfig config;
    avahi_server_config_init(&config);
    // Allocated with Avahi's own function because avahi_server_config_free releases it.
    config.host_name = avahi_strdup(hostName.toUtf8().constData());
    config.use_ipv4 = 1;
    config.use_ipv6 = 0;
    config.publish_hinfo = 0;
    config.publish_addresses = 0; // published without reverse records, see publishAddresses
    config.publish_workstation = 0;
    config.publish_domain = 0;
    config.disallow_other_stacks = 0; // share port 5353 with other responders on the machine
    config.enable_reflector = 0;
    config.enable_wide_area = 0;
    config.add_service_cookie = 0;
    int error = 0;
    // The callback can run before this assignment is made, which is why it passes the server on as
    // an argument.
    m_server = avahi_server_new(
        m_poll->poll(), &config,
        [](AvahiServer* server, AvahiServerState state, void* userdata) {
            onServerState(server, static_cast<int>(state), userdata);
        },
        this, &error);
    // The server works on its own copy of the configuration, so this is freed on success and
    // failure alike.
    avahi_server_config_free(&config);
    if (!m_server) {
        ::close(m_interfaceSocket);
        // A constructor that throws gets no destructor call, so the socket has to be closed before
        // this.
        throw MdnsError(QStringLiteral("Failed to start the mDNS responder: ") +
                        QString::fromUtf8(avahi_strerror(error)));
    }
}

// The order matters: users of the server let go of it first, waiting callers get their error, and
// then the server is freed. m_poll is a member and goes after this body, so the server can still
// remove its watches and timers from it.
AvahiMdnsBackend::~AvahiMdnsBackend() {
    emit aboutToFree();
    for (auto& waiter : std::exchange(m_waiters, {})) {
        waiter.setError(std::make_exception_ptr(MdnsError(QStringLiteral("The mDNS responder was stopped"))));
    }
    m_addressGroup = nullptr; // freed with the server
    if (m_server) {
        avahi_server_free(m_server);
    }
    if (m_interfaceSocket >= 0) {
        ::close(m_interfaceSocket);
    }
}

// The new object keeps a pointer to this backend and publishes nothing until its start() is
// called.
std::unique_ptr<MdnsBroadcast> AvahiMdnsBackend::createBroadcast(const MdnsServiceDescription& description) {
    return std::make_unique<AvahiBroadcast>(this, description);
}

std::unique_ptr<MdnsDiscovery> AvahiMdnsBackend::createDiscovery(const QString& serviceType) {
    return std::make_unique<AvahiDiscovery>(this, serviceType);
}

QCoro::Task<> AvahiMdnsBackend::waitRunning() {
    if (isRunning()) {
        co_return;
    }
    // After a failure no later state is sure to come, so waiting would only run into the time
    // limit.
    if (m_state == AVAHI_SERVER_FAILURE) {
        throw MdnsError(QStringLiteral("The mDNS responder failed"));
    }
    SharedResult<> mine;
    // The copy stored here shares its result with mine, so completing it in setState or the
    // destructor ends the wait below.
    m_waiters.push_back(mine);
    // With this as context the timer is dropped when the backend is destroyed; the destructor then
    // ends the wait itself.
    QTimer::singleShot(kStartLimit, this, [mine]() mutable {
        mine.setError(
            std::make_exception_ptr(MdnsError(QStringLiteral("The mDNS responder did not start in time"))));
    });
    co_await mine;
}

// False again whenever the host name is being claimed anew, not just before the first start.
bool AvahiMdnsBackend::isRunning() const {
    return m_state == AVAHI_SERVER_RUNNING;
}

QString AvahiMdnsBackend::hostName() const {
    return m_server ? QString::fromUtf8(avahi_server_get_host_name(m_server)) : QString();
}

void AvahiMdnsBackend::onServerState(AvahiServer* server, int state, void* userdata) {
    static_cast<AvahiMdnsBackend*>(userdata)->setState(server, state);
}

void AvahiMdnsBackend::setState(AvahiServer* server, int state) {
    // Stored first, because the waiters and slots run further down may ask isRunning().
    m_state = state;
    if (state == AVAHI_SERVER_COLLISION) {
        // Another host on the link holds our host name: take the next one ("name-2").
        char* alternative = avahi_alternative_host_name(avahi_server_get_host_name(server));
        qCWarning(lcMdns).noquote() << QStringLiteral("mDNS host name conflict, renaming to ") +
                                           QString::fromUtf8(alternative);
        avahi_server_set_host_name(server, alternative);
        avahi_free(alternative);
    }
    if (state == AVAHI_SERVER_REGISTERING || state == AVAHI_SERVER_COLLISION) {
        if (m_addressGroup) {
            avahi_s_entry_group_reset(m_addressGroup);
        }
        // Cleared together with the group, so publishedAddresses() does not list addresses that
        // have been withdrawn.
        m_published.clear();
    }
    if (state == AVAHI_SERVER_RUNNING) {
        // The addresses come before the waiters and the signal, so the host's records are in place
        // when a service pointing at that host is published.
        publishAddresses(server);
        // The list is taken out first: a woken caller may call waitRunning() again, and adding to
        // the vector during the loop would invalidate it.
        for (auto& waiter : std::exchange(m_waiters, {})) {
            waiter.setValue();
        }
    } else if (state == AVAHI_SERVER_FAILURE) {
        // m_state stays at failure, so later waitRunning() calls throw at once instead of joining
        // the list.
        const QString error = QString::fromUtf8(avahi_strerror(avahi_server_errno(server)));
        for (auto& waiter : std::exchange(m_waiters, {})) {
            waiter.setError(
                std::make_exception_ptr(MdnsError(QStringLiteral("The mDNS responder failed: ") + error)));
        }
    }
    // Not emitted while avahi_server_new is still running: nothing can listen yet.
    if (m_server) {
        emit serverStateChanged(state);
    }
}

// While the server is not running nothing is done, since the running state publishes a fresh list
// anyway. An unchanged list leaves the records alone and causes no traffic.
void AvahiMdnsBackend::refreshAddresses() {
    if (m_server && isRunning() && listLinkAddresses(m_interfaceSocket) != m_published) {
        publishAddresses(m_server);
    }
}

void AvahiMdnsBackend::publishAddresses(AvahiServer* server) {
    if (!m_addressGroup) {
        m_addressGroup = avahi_s_entry_group_new(
            server,
            [](AvahiServer* s, AvahiSEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
                onAddressGroupState(s, g, static_cast<int>(state), userdata);
            },
            this);
        if (!m_addressGroup) {
            qCWarning(lcMdns).noquote() << QStringLiteral("Cannot publish the mDNS host addresses: ") +
                                               QString::fromUtf8(avahi_strerror(avahi_server_errno(server)));
            return;
        }
    } else {
        // Emptying the group withdraws addresses that have gone; the loop below adds the whole
        // current list again, not just the differences.
        avahi_s_entry_group_reset(m_addressGroup);
    }
    // Holds what was listed, not what Avahi accepted. refreshAddresses compares it with a new
    // listing, so an address Avahi refused does not cause a republish at every call.
    m_published = listLinkAddresses(m_interfaceSocket);
    const char* fqdn = avahi_server_get_host_name_fqdn(server);
    int added = 0;
    for (const auto& link : m_published) {
        AvahiAddress address{};
        address.proto = AVAHI_PROTO_INET;
        address.data.ipv4.address = htonl(link.address);
        // Each address is tied to its own interface, so hosts on one link are not given an address
        // that belongs to another.
        const int result =
            avahi_server_add_address(server, m_addressGroup, link.interfaceIndex, AVAHI_PROTO_INET,
                                     AVAHI_PUBLISH_NO_REVERSE, fqdn, &address);
        // One refused address is logged and skipped; the others are still published.
        if (result < 0) {
            qCWarning(lcMdns).noquote() << QStringLiteral("Cannot publish the mDNS address on ") +
                                               link.interfaceName + QStringLiteral(": ") +
                                               QString::fromUtf8(avahi_strerror(result));
        } else {
            ++added;
        }
    }
    // With no address added there is nothing to announce, and the group stays empty until the next
    // call.
    if (added > 0) {
        avahi_s_entry_group_commit(m_addressGroup);
    }
}

void AvahiMdnsBackend::onAddressGroupState(AvahiServer* server, AvahiSEntryGroup*, int state,
                                           void* userdata) {
    // Passing the collision to setState gives it the same handling as one reported by the server
    // itself, including the signal to the broadcasts.
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another host on the link answers for our host name: the responder takes the next
        // one, re-registers and publishes the addresses again under it.
        static_cast<AvahiMdnsBackend*>(userdata)->setState(server, AVAHI_SERVER_COLLISION);
    }
}

} // namespace tavrimex
