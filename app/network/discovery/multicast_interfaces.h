#pragma once

#include "core/async/steady_clock.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tavrimex {

// A network interface that announcements go out on and the listener joins on.
struct MulticastInterface {
    QString name;
    int index = 0;
    QHostAddress address; // its first IPv4 address that is not loopback

    bool operator==(const MulticastInterface&) const = default;
};

// Apple's peer-to-peer links (awdl, llw) never carry the LAN, and an interface needs an
// IPv4 address that is not loopback.
bool isUsableInterface(const QString& name, const QList<QHostAddress>& ipv4Addresses);

// The platform's usable interfaces: IPv4 only, loopback and link-local addresses left out.
QList<MulticastInterface> listPlatformMulticastInterfaces();

// The usable interfaces, listed again at most every 5 s.
class MulticastInterfaceCache {
public:
    static constexpr std::chrono::seconds kLifetime{5};
    using Lister = std::function<QList<MulticastInterface>()>;

    explicit MulticastInterfaceCache(SteadyClock clock = systemSteadyClock(),
                                     Lister lister = listPlatformMulticastInterfaces);

    QList<MulticastInterface> interfaces();
    void clear();

private:
    SteadyClock m_clock;
    Lister m_lister;
    std::optional<QList<MulticastInterface>> m_cached;
    std::chrono::steady_clock::time_point m_cachedAt;
};

} // namespace tavrimex
