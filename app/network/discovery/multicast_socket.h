#pragma once

#include "network/discovery/announcement_scheduler.h"
#include "network/discovery/multicast_interfaces.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <stdexcept>

class QUdpSocket;

namespace tavrimex {

// A multicast socket could not be set up (bind, group address, socket option).
class MulticastError : public std::runtime_error {
public:
    explicit MulticastError(const QString& message);
};

// Socket settings of the product: announcements stay on the link (hop limit 1) and never
// loop back to this computer, so an installation does not hear itself. Tests on a single
// host may turn loopback on.
struct MulticastOptions {
    bool loopback = false;
    int hopLimit = 1;
    // Send once without a chosen interface when a pass reached none. Tests on loopback turn
    // it off so nothing can leave the machine.
    bool defaultRouteFallback = true;
};

// What one announcement reached.
struct MulticastSendReport {
    QStringList reachedInterfaces; // names in first-reached order; "default route" for the fallback send
    qint64 bytesSent = 0;
    int datagramsSent = 0;
};

// Sends the payload to group:port in `passes` passes, passGap apart: in each pass once on
// every interface (chosen by IP_MULTICAST_IF with its address), and once on the default
// route when no interface was reached in that pass. A failure on one interface is logged
// as a warning and the next one is tried. Throws MulticastError when the socket cannot be
// bound or the group text is no IPv4 address. The socket lives only for this send.
QCoro::Task<MulticastSendReport>
sendMulticast(QByteArray payload, QString groupText, quint16 port, QList<MulticastInterface> interfaces,
              int passes, MulticastOptions options,
              std::chrono::milliseconds passGap = AnnouncementScheduler::kPassGap);
inline QCoro::Task<MulticastSendReport> sendMulticast(QByteArray payload, QString groupText, quint16 port,
                                                      QList<MulticastInterface> interfaces, int passes) {
    return sendMulticast(std::move(payload), std::move(groupText), port, std::move(interfaces), passes,
                         MulticastOptions{});
}

// Chooses the outgoing interface of an IPv4 multicast socket by its address. Qt only
// offers choosing by QNetworkInterface, which picks the interface's address itself.
bool setMulticastInterface(QUdpSocket& socket, const QHostAddress& interfaceAddress, QString* error);

// The listening socket: bound to the wildcard address and the multicast port with address
// reuse, joined to the group on every usable interface.
class MulticastListener : public QObject {
    Q_OBJECT
public:
    struct BindResult {
        int joined = 0;
        QStringList names;
    };

    explicit MulticastListener(QObject* parent = nullptr);
    ~MulticastListener() override;

    // Binds and joins. An interface that cannot join (also for a group text that is no
    // address) is logged and skipped; with none joined the socket still listens. Throws
    // MulticastError when binding fails.
    BindResult bind(const QString& groupText, quint16 port, const QList<MulticastInterface>& interfaces,
                    MulticastOptions options = {});
    void close();
    bool isBound() const;
    quint16 localPort() const;

signals:
    // One datagram as received; its content is the listener's owner's to judge.
    void datagramReceived(const QByteArray& data, const QHostAddress& sender);
    // A read failed ("Failed to read multicast datagram").
    void readFailed(const QString& error);
    // The socket reported an error; it stays open.
    void listenerFailed(const QString& error);

private:
    void readPending();

    std::unique_ptr<QUdpSocket> m_socket;
};

} // namespace tavrimex
