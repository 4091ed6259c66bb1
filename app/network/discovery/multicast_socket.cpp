/*
 * Sends announcements to a multicast group and listens for those of others, over separate sockets.
 * Sending opens a socket of its own, steers it to one interface after another in each pass, and
 * reports what was reached. The listener keeps one socket, which bind() replaces and close() gives
 * up; its datagrams leave through signals, whose slots may call bind() or close() again while a
 * read is still going on. Failures on a single interface are logged and skipped, while a failed
 * bind throws.
 */
#include "network/discovery/multicast_socket.h"

#include "core/logging.h"

#include <QCoroTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace tavrimex {

namespace {

// Call this after binding: Qt hands these options to the native socket, which does not exist
// before.
void applyOptions(QUdpSocket& socket, const MulticastOptions& options) {
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, options.loopback ? 1 : 0);
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, options.hopLimit);
}

// Port 0 lets the system choose one, as sending does. The sharing flags let several sockets on
// this computer listen on the same multicast port. The returned socket is bound, since a failure
// throws.
std::unique_ptr<QUdpSocket> bindSocket(quint16 port) {
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        throw MulticastError(socket->errorString());
    }
    return socket;
}

// True when the whole payload went out.
bool sendOnce(QUdpSocket& socket, const QByteArray& payload, const QHostAddress& group, quint16 port,
              MulticastSendReport& report, QString* error) {
    const qint64 sent = socket.writeDatagram(payload, group, port);
    if (sent < 0) {
        *error = socket.errorString();
        return false;
    }
    // A datagram sent in part adds to the bytes but not to datagramsSent, and counts as a failure.
    report.bytesSent += sent;
    if (sent != payload.size()) {
        *error = QStringLiteral("Only %1 of %2 bytes sent").arg(sent).arg(payload.size());
        return false;
    }
    ++report.datagramsSent;
    return true;
}

} // namespace

MulticastError::MulticastError(const QString& message) : std::runtime_error(message.toStdString()) {}

bool setMulticastInterface(QUdpSocket& socket, const QHostAddress& interfaceAddress, QString* error) {
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0 || interfaceAddress.protocol() != QAbstractSocket::IPv4Protocol) {
        *error = QStringLiteral("No IPv4 socket or interface address");
        return false;
    }
    in_addr address{};
    address.s_addr = htonl(interfaceAddress.toIPv4Address());
    // The choice stays on the socket until it is set again, so it has to be made before each
    // interface's send.
    if (::setsockopt(static_cast<int>(fd), IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof(address)) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// The parameters are taken by value because the coroutine suspends between passes, when a caller's
// references could already be gone.
QCoro::Task<MulticastSendReport> sendMulticast(QByteArray payload, QString groupText, quint16 port,
                                               QList<MulticastInterface> interfaces, int passes,
                                               MulticastOptions options, std::chrono::milliseconds passGap) {
    auto socket = bindSocket(0);
    applyOptions(*socket, options);
    const QHostAddress group(groupText);
    if (group.protocol() != QAbstractSocket::IPv4Protocol) {
        throw MulticastError(QStringLiteral("Invalid multicast group: %1").arg(groupText));
    }
    MulticastSendReport report;
    // Several passes reach the same interface again, so its name is added only the first time.
    auto reached = [&report](const QString& name) {
        if (!report.reachedInterfaces.contains(name)) {
            report.reachedInterfaces.append(name);
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        bool passReached = false;
        for (const auto& iface : interfaces) {
            QString error;
            if (setMulticastInterface(*socket, iface.address, &error) &&
                sendOnce(*socket, payload, group, port, report, &error)) {
                reached(iface.name);
                passReached = true;
            } else {
                qCWarning(lcMulticast).noquote()
                    << withError(QStringLiteral("Failed to send multicast on ") + iface.name, error);
            }
        }
        // Judged for each pass by itself; an empty interface list comes here too.
        if (!passReached && options.defaultRouteFallback) {
            QString error;
            if (sendOnce(*socket, payload, group, port, report, &error)) {
                reached(QStringLiteral("default route"));
            } else {
                qCWarning(lcMulticast).noquote()
                    << withError(QStringLiteral("Failed to send multicast on default route"), error);
            }
        }
        // Waits only between passes: three passes with a 120 ms gap take two waits, 240 ms.
        if (pass + 1 < passes) {
            co_await QCoro::sleepFor(passGap);
        }
    }
    socket->close();
    co_return report;
}

MulticastListener::MulticastListener(QObject* parent) : QObject(parent) {}

// Defined here because the header only forward-declares QUdpSocket, and deleting the unique_ptr's
// socket needs the full type.
MulticastListener::~MulticastListener() = default;

MulticastListener::BindResult MulticastListener::bind(const QString& groupText, quint16 port,
                                                      const QList<MulticastInterface>& interfaces,
                                                      MulticastOptions options) {
    // The old socket goes first, so when binding throws the listener is left closed.
    close();
    auto socket = bindSocket(port);
    BindResult result;
    const QHostAddress group(groupText);
    for (const auto& iface : interfaces) {
        // Looked up by index at this moment, as the interface may have disappeared since the list
        // was made.
        const QNetworkInterface platform = QNetworkInterface::interfaceFromIndex(iface.index);
        if (group.protocol() != QAbstractSocket::IPv4Protocol || !platform.isValid() ||
            !socket->joinMulticastGroup(group, platform)) {
            const QString error = group.protocol() != QAbstractSocket::IPv4Protocol
                                      ? QStringLiteral("Invalid multicast group: %1").arg(groupText)
                                      : socket->errorString();
            qCWarning(lcMulticast).noquote()
                << withError(QStringLiteral("Failed to join multicast on ") + iface.name, error);
            continue;
        }
        ++result.joined;
        result.names.append(iface.name);
    }
    if (result.joined == 0) {
        qCWarning(lcMulticast).noquote()
            << QStringLiteral("No network interfaces joined multicast group ") + groupText;
    }
    applyOptions(*socket, options);
    connect(socket.get(), &QUdpSocket::readyRead, this, &MulticastListener::readPending);
    // The lambda holds the raw pointer because m_socket is not set yet. close() cuts this
    // connection before it gives the socket up.
    connect(socket.get(), &QUdpSocket::errorOccurred, this,
            [this, s = socket.get()] { emit listenerFailed(s->errorString()); });
    m_socket = std::move(socket);
    return result;
}

void MulticastListener::close() {
    // Moving the socket out empties m_socket at once, which is how a readPending() loop further up
    // the stack notices that it must stop.
    if (auto socket = std::move(m_socket)) {
        // The socket lives on until its deferred deletion; without this it could still signal into
        // the listener.
        socket->disconnect(this);
        socket->close();
        // close() may run inside the socket's own readyRead; delete it once that returns.
        socket.release()->deleteLater();
    }
}

bool MulticastListener::isBound() const {
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

// Gives the port the system chose when bind() was called with 0, and 0 while closed.
quint16 MulticastListener::localPort() const {
    return m_socket ? m_socket->localPort() : 0;
}

void MulticastListener::readPending() {
    // The socket may be replaced by a slot connected to datagramReceived; hold it by pointer
    // and stop when it is no longer ours.
    QUdpSocket* socket = m_socket.get();
    // Reads until nothing is pending, because one readyRead can stand for several datagrams and is
    // not repeated while they lie unread. When a slot calls bind(), the old socket still exists
    // beside the new one, so their addresses differ and the comparison holds.
    while (socket && socket == m_socket.get() && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) {
            emit readFailed(socket->errorString());
            return;
        }
        emit datagramReceived(datagram.data(), datagram.senderAddress());
    }
}

} // namespace tavrimex
