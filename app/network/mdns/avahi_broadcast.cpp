/*
 * Publishes one service through the shared Avahi server and keeps it published across name
 * conflicts and host-name changes. The service lives in one entry group, created at the first
 * publish() and reused by resetting it. m_started records that the owner wants the service
 * published, m_published that the group has been committed; a server state change clears only the
 * second, so the next running state publishes again. Avahi's callbacks reach the object through
 * userdata, and aboutToFree makes it forget its group and backend before the server goes.
 */
#include "network/mdns/avahi_broadcast.h"

#include "network/mdns/avahi_mdns_backend.h"

#include "core/logging.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-core/core.h>
#include <avahi-core/publish.h>

namespace tavrimex {

namespace {

// The TXT entries as an Avahi list. Avahi prepends each entry but writes the record in the
// order the entries were added, so adding them first to last puts them on the wire as given.
AvahiStringList* toStringList(const TxtEntries& txt) {
    AvahiStringList* list = nullptr;
    for (auto it = txt.cbegin(); it != txt.cend(); ++it) {
        const QByteArray key = it->first.toUtf8();
        // A null value is written as a bare key ("key"), while an empty one keeps its equals sign
        // ("key="), so the two cases must stay apart.
        if (it->second.isNull()) {
            list = avahi_string_list_add(list, key.constData());
        } else {
            const QByteArray value = it->second.toUtf8();
            list = avahi_string_list_add_pair_arbitrary(list, key.constData(),
                                                        reinterpret_cast<const uint8_t*>(value.constData()),
                                                        static_cast<size_t>(value.size()));
        }
    }
    return list;
}

QString avahiError(int code) {
    return QString::fromUtf8(avahi_strerror(code));
}

} // namespace

AvahiBroadcast::AvahiBroadcast(AvahiMdnsBackend* backend, MdnsServiceDescription description)
    : m_backend(backend), m_description(std::move(description)) {
    connect(backend, &AvahiMdnsBackend::serverStateChanged, this, &AvahiBroadcast::onServerState);
    connect(backend, &AvahiMdnsBackend::aboutToFree, this, &AvahiBroadcast::detach);
}

// After detach() the group is null, so stop() does not touch a server that has been freed.
AvahiBroadcast::~AvahiBroadcast() {
    stop();
}

QCoro::Task<> AvahiBroadcast::ready() {
    QPointer<AvahiMdnsBackend> backend = m_backend;
    if (!backend) {
        throw MdnsError(QStringLiteral("The mDNS responder was stopped"));
    }
    co_await backend->waitRunning();
}

void AvahiBroadcast::start() {
    if (!m_backend || !m_backend->server()) {
        throw MdnsError(QStringLiteral("The mDNS responder was stopped"));
    }
    // Set even when the responder is not running yet: onServerState publishes on the running state
    // only if this is true.
    m_started = true;
    if (m_backend->isRunning() && !m_published) {
        publish();
    }
}

void AvahiBroadcast::stop() {
    m_started = false;
    m_published = false;
    if (m_group) {
        // Freeing the group withdraws its records with goodbye packets.
        avahi_s_entry_group_free(std::exchange(m_group, nullptr));
    }
}

// Needs a live server and an empty group, so callers that publish again reset the group first. On
// failure it throws MdnsError and leaves m_published false.
void AvahiBroadcast::publish() {
    AvahiServer* server = m_backend->server();
    if (!m_group) {
        m_group = avahi_s_entry_group_new(
            server,
            [](AvahiServer* s, AvahiSEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
                onGroupState(s, g, static_cast<int>(state), userdata);
            },
            this);
        if (!m_group) {
            throw MdnsError(QStringLiteral("Cannot create an mDNS entry group: ") +
                            avahiError(avahi_server_errno(server)));
        }
    }
    AvahiStringList* txt = toStringList(m_description.txt);
    // Starting as a collision makes the loop run at least once. If "Name" and its alternatives are
    // all taken, the 32nd and last try is "Name #32", and the collision left in result leads to
    // the throw below.
    int result = AVAHI_ERR_COLLISION;
    for (int attempt = 0; attempt < kMaxLocalRenames && result == AVAHI_ERR_COLLISION; ++attempt) {
        // The null domain and host make Avahi fill in the server's own, which ties the SRV record
        // to the host name in use at this moment.
        result = avahi_server_add_service_strlst(
            server, m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, static_cast<AvahiPublishFlags>(0),
            m_description.name.toUtf8().constData(), m_description.type.toUtf8().constData(), nullptr,
            nullptr, m_description.port, txt);
        if (result == AVAHI_ERR_COLLISION) {
            // Another responder in this process already publishes the name.
            emit nameAlreadyExists(m_description.name);
            rename();
        }
    }
    // Freed before result is judged, so the throw below does not leak the list.
    avahi_string_list_free(txt);
    if (result >= 0) {
        result = avahi_s_entry_group_commit(m_group);
    }
    if (result < 0) {
        avahi_s_entry_group_reset(m_group);
        throw MdnsError(QStringLiteral("Cannot publish the mDNS service: ") + avahiError(result));
    }
    // Committed is not yet established: Avahi still probes for the name and reports the outcome to
    // onGroupState.
    m_published = true;
}

void AvahiBroadcast::rename() {
    char* alternative = avahi_alternative_service_name(m_description.name.toUtf8().constData());
    m_description.name = QString::fromUtf8(alternative);
    avahi_free(alternative);
}

void AvahiBroadcast::onGroupState(AvahiServer*, AvahiSEntryGroup* group, int state, void* userdata) {
    auto* self = static_cast<AvahiBroadcast*>(userdata);
    // The first callback can arrive from avahi_s_entry_group_new, before m_group is set.
    if (self->m_group && group != self->m_group) {
        return;
    }
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        emit self->established(self->m_description.name);
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // A slot may delete or stop this object, so alive is tested before any member is read. The
        // old name is copied because rename() overwrites it, and serviceName() already gives the
        // new one when the signal runs.
        QPointer<AvahiBroadcast> alive = self;
        const QString taken = self->m_description.name;
        self->rename();
        emit self->nameAlreadyExists(taken);
        if (!alive || !self->m_started || !self->m_group) {
            return;
        }
        // The group still holds the entries under the lost name; they must go before publish()
        // adds the new ones.
        avahi_s_entry_group_reset(self->m_group);
        self->m_published = false;
        // Avahi's C code is the caller here and cannot pass an exception on, so the error becomes
        // the failed signal.
        try {
            self->publish();
        } catch (const MdnsError& error) {
            emit self->failed(QString::fromUtf8(error.what()));
        }
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
        emit self->failed(avahiError(avahi_server_errno(self->m_backend->server())));
    }
}

void AvahiBroadcast::onServerState(int state) {
    if (!m_backend) {
        return;
    }
    if (state == AVAHI_SERVER_REGISTERING || state == AVAHI_SERVER_COLLISION) {
        // The host name is being claimed anew; the SRV record must point at the new one.
        if (m_group) {
            avahi_s_entry_group_reset(m_group);
        }
        // m_started stays as it is, which is what lets the next running state publish again.
        m_published = false;
    } else if (state == AVAHI_SERVER_RUNNING && m_started && !m_published) {
        try {
            publish();
        } catch (const MdnsError& error) {
            emit failed(QString::fromUtf8(error.what()));
        }
    }
}

// Runs on aboutToFree, while the server still exists. Afterwards stop() finds nothing to free and
// start() throws.
void AvahiBroadcast::detach() {
    // The responder frees the group itself.
    m_group = nullptr;
    m_published = false;
    m_started = false;
    m_backend.clear();
}

} // namespace tavrimex
