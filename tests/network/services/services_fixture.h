#pragma once

#include "core/channel/host_channel.h"
#include "core/providers/provider_container.h"
#include "core/providers/ui_notice_notifier.h"
#include "messenger.h"
#include "method_codec.h"
#include "network/services/network_services.h"
#include "tavrimex/method_reply.h"

#include "temp_settings_dir.h"
#include "test_certificate.h"
#include "tls_test_client.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavrimex {
class UiPort;
}

namespace tavrimex::test {

// An in-process host behind the real engine messenger, answering like the Windows host:
// true for every runner method, unless a method is told to fail for a number of calls.
class FakeHost {
public:
    explicit FakeHost(engine::Messenger& messenger);

    // The method answers an error with this message for the next `times` calls.
    void failNext(const std::string& method, int times, const std::string& message);
    // Names of the methods called so far, in order.
    std::vector<std::string> methods() const;
    int count(const std::string& method) const;

    std::vector<codec::MethodCall> calls;
    bool displayOn = true;
    // Methods left unanswered, which the channel reports as not implemented.
    std::set<std::string> missing;
    // Methods whose answers wait (success) until releaseHeld().
    std::set<std::string> held;
    void releaseHeld();

private:
    static void entry(const uint8_t* call, size_t size, TvxReply* reply, void* userData);

    struct Failure {
        int times = 0;
        std::string message;
    };
    std::map<std::string, Failure> m_failures;
    std::vector<engine::MethodReply> m_held;
};

class SteppedClock : public MonotonicClock {
public:
    SteppedClock() : MonotonicClock([this] { return std::chrono::steady_clock::time_point(m_now); }) {}
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;
    // Past the one-second power throttle.
    void step() { m_now += std::chrono::seconds(2); }

private:
    std::chrono::microseconds m_now{std::chrono::hours(1)};
};

// A provider container over a fresh settings folder with the identity initPersistence
// made, the network services over it and a fake host behind the real channel.
class ServicesHarness {
public:
    // The UI port, when given, must outlive the harness.
    explicit ServicesHarness(bool startServer = true, const QString& computerName = QStringLiteral("desk"),
                             UiPort* ui = nullptr);
    ~ServicesHarness();

    static quint16 freePort();

    std::optional<RawResponse> send(const QByteArray& method, const QByteArray& target,
                                    const std::optional<QByteArray>& body = std::nullopt,
                                    const TestCertificate* identity = nullptr);
    const TestCertificate& peer() const;
    const TestCertificate& intruder() const;

    // Pairs the peer certificate through the real pairing route, approving through the
    // services; gives the identifier the peer must send with its requests.
    QString pair();

    // The keep-awake clock; advances only when told.
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000LL);

    SteppedClock clock;
    TempSettingsDir dir;
    engine::Messenger messenger;
    FakeHost host{messenger};
    HostChannel channel{messenger.appApi()};
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<NetworkServices> services;
    quint16 port = 0;
};

QByteArray registerBody(const QString& fingerprint, int port = 41285);
QByteArray pairBody(const QString& fingerprint);
QByteArray powerBody(const QString& action, const QString& pairId,
                     std::optional<std::int64_t> seconds = std::nullopt);

} // namespace tavrimex::test
