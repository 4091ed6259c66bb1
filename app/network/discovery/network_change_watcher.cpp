/*
 * Listens on a netlink route socket and turns link and address messages into Qt signals. start()
 * opens the socket and ties it to a notifier, whose activation runs readEvents(); a drained batch
 * with a relevant message leads to notifyChanged(), which signals at once and restarts the
 * debounce timer. stop() undoes start() and also runs on destruction. A descriptor of -1 means not
 * watching.
 */
#include "network/discovery/network_change_watcher.h"

#include "core/logging.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tavrimex {

NetworkChangeWatcher::NetworkChangeWatcher(std::chrono::milliseconds debounce, QObject* parent)
    : QObject(parent) {
    // Each start() of a running single-shot timer begins the wait again: with 400 ms, events at 0
    // and 300 ms give one `changed` at about 700 ms.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounce);
    connect(&m_debounce, &QTimer::timeout, this, &NetworkChangeWatcher::changed);
}

NetworkChangeWatcher::~NetworkChangeWatcher() {
    stop();
}

bool NetworkChangeWatcher::start() {
    if (m_fd >= 0) {
        return true;
    }
    // Non-blocking is required, since readEvents() reads until the call fails and would otherwise
    // stall the event loop. SOCK_CLOEXEC keeps the descriptor out of programs this process starts.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        qCWarning(lcNetworkInfo).noquote() << withError(QStringLiteral("Failed to watch network changes"),
                                                        QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        qCWarning(lcNetworkInfo).noquote() << withError(QStringLiteral("Failed to watch network changes"),
                                                        QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    // Stored only after the bind has succeeded, so a failed start() leaves the object not watching
    // and can be repeated.
    m_fd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &NetworkChangeWatcher::readEvents);
    return true;
}

void NetworkChangeWatcher::stop() {
    m_debounce.stop();
    // The notifier is switched off before the descriptor is closed, because the system may hand
    // the same number to another file.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater(); // stop() may run inside its activation
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void NetworkChangeWatcher::notifyChanged() {
    emit connectivityEvent();
    m_debounce.start();
}

void NetworkChangeWatcher::readEvents() {
    std::vector<char> buffer(kReadBufferBytes);
    bool relevant = false;
    while (m_fd >= 0) {
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof(sender);
        const ssize_t length = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (length < 0) {
            if (errno == ENOBUFS) {
                relevant = true; // the kernel dropped events: something changed
                continue;
            }
            break; // EAGAIN: drained
        }
        if (sender.nl_pid != 0) {
            continue; // only the kernel speaks for the network configuration
        }
        int remaining = static_cast<int>(length);
        // One datagram can hold several messages; NLMSG_NEXT steps to the next and lowers
        // `remaining` by the aligned length.
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            switch (header->nlmsg_type) {
            case RTM_NEWLINK:
            case RTM_DELLINK:
            case RTM_NEWADDR:
            case RTM_DELADDR:
                relevant = true;
                break;
            default:
                break;
            }
        }
    }
    // Signalled after the drain, so a batch of many messages gives a single connectivity event.
    if (relevant) {
        notifyChanged();
    }
}

} // namespace tavrimex
