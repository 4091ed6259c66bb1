#pragma once

#include "network/mdns/mdns_txt.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tavrimex {

// The mDNS stack failed (it could not start, a name or TXT was refused, a call timed out).
class MdnsError : public std::runtime_error {
public:
    explicit MdnsError(const QString& message);
};

// A service to publish.
struct MdnsServiceDescription {
    QString name;
    QString type;
    quint16 port = 0;
    TxtEntries txt; // published in this order
};

// A service seen on the link. Host addresses, host name, port and TXT are filled in once it
// is resolved; the interface and protocol tell the stack where it was found.
struct MdnsService {
    QString name;
    QString type;
    QString domain;
    QString hostName;
    QStringList hostAddresses;
    quint16 port = 0;
    TxtEntries txt;
    int interfaceIndex = -1;
    int protocol = -1;
};

// The publication of one service. start() publishes it; when another host already holds
// the name, nameAlreadyExists tells so and the stack publishes it under a new name.
class MdnsBroadcast : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MdnsBroadcast() override;

    // Completes when the stack can publish; throws MdnsError when it cannot.
    virtual QCoro::Task<> ready() = 0;
    // Publishes the service; throws MdnsError when the stack refuses it.
    virtual void start() = 0;
    // Withdraws the service (peers are told it is gone).
    virtual void stop() = 0;
    // The name currently published (it changes after a name conflict).
    virtual QString serviceName() const = 0;

signals:
    void nameAlreadyExists(const QString& serviceName);
    void established(const QString& serviceName);
    void failed(const QString& error);
};

// Browsing for one service type.
class MdnsDiscovery : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MdnsDiscovery() override;

    virtual QCoro::Task<> ready() = 0;
    // Starts browsing; throws MdnsError when the stack refuses it.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Resolves a found service; the outcome comes as serviceResolved or resolveFailed. The
    // task completes when either has been reported (the stack bounds the wait).
    virtual QCoro::Task<> resolve(MdnsService service) = 0;

signals:
    void serviceFound(const tavrimex::MdnsService& service);
    void serviceResolved(const tavrimex::MdnsService& service);
    void serviceLost(const tavrimex::MdnsService& service);
    // serviceName is a null text when the failure names no service.
    void resolveFailed(const QString& serviceName, const QString& error);
    void failed(const QString& error);
};

// The mDNS facility that advertising and browsing use.
class MdnsBackend {
public:
    virtual ~MdnsBackend();
    virtual std::unique_ptr<MdnsBroadcast> createBroadcast(const MdnsServiceDescription& description) = 0;
    virtual std::unique_ptr<MdnsDiscovery> createDiscovery(const QString& serviceType) = 0;
    // Publishes this host's own addresses again after a network change; a stack that does not
    // publish them itself has nothing to do.
    virtual void refreshAddresses() {}
};

} // namespace tavrimex
