#pragma once

#include "core/async/steady_clock.h"
#include "network/server/server_environment.h"
#include "network/server/server_notifier.h"

#include "test_certificate.h"
#include "tls_test_client.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tavrimex::test {

inline const QString kPeerId = QStringLiteral("0123456789abcdef0123456789abcdef"); // the peer's favourite id
inline const QString kPeerPairId =
    QStringLiteral("fedcba9876543210fedcba9876543210"); // what we send the peer
inline const QString kAppToken = QStringLiteral("com.kestro.tavrimex.app");

// A steady clock the test moves by hand.
class FakeClock : public MonotonicClock {
public:
    FakeClock() : MonotonicClock([this] { return std::chrono::steady_clock::time_point(m_now); }) {}
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void advance(std::chrono::microseconds by) { m_now += by; }

private:
    std::chrono::microseconds m_now{std::chrono::hours(1)};
};

// A notice in the fakes' own words: "received <action> from <device>", "failed <action>
// from <device>: <error>", "reason <code>", a plain text as it is.
QString fakeText(const UiText& text);

// Every app-side interface the server uses, recording what it was asked to do.
class FakeEnvironment : public ServerSettingsSource,
                        public ThisInstallation,
                        public PeerDirectory,
                        public NetworkLogSink,
                        public PowerHistorySink,
                        public PowerNotices,
                        public LocalPower,
                        public ExitAnnouncer,
                        public KeepAwakeControl,
                        public UiPort,
                        public MdnsControl {
public:
    FakeEnvironment();
    ServerEnvironment environment();

    // ServerSettingsSource
    ServerSettings serverSettings() const override { return settings; }
    // ThisInstallation
    ServerIdentity identity() const override;
    QString deviceModel() const override { return QStringLiteral("Windows"); }
    QCoro::Task<QStringList> macAddresses() override;
    // PeerDirectory
    bool isDiscoverable() const override { return discoverable; }
    std::optional<FavoriteDevice> favoriteById(const QString& id) const override;
    std::optional<FavoriteDevice> favoriteByFingerprint(const QString& fingerprint) const override;
    QCoro::Task<> acceptHello(Device device, RegisterDto description) override;
    void contactAnnouncingPeer(const QString& ip, int port,
                               const std::optional<QString>& fingerprint) override;
    QCoro::Task<> storeFavorite(FavoriteDevice favorite) override;
    QCoro::Task<> removeFavorite(QString fingerprint) override;
    // NetworkLogSink
    void appendNetworkLog(const QString& line) override { networkLog << line; }
    // PowerHistorySink
    QCoro::Task<> recordIncoming(QList<PowerHistoryEntry> entries) override;
    // PowerNotices
    void postInfo(UiText text) override { notices << QStringLiteral("info: ") + fakeText(text); }
    void postError(UiText text) override { notices << QStringLiteral("error: ") + fakeText(text); }
    QString actionLabel(PowerAction action) const override;
    // LocalPower
    QCoro::Task<std::optional<bool>> queryDisplayOn() override;
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override;
    // ExitAnnouncer
    QCoro::Task<> sendExitAnnouncement() override;
    // KeepAwakeControl
    KeepAwakeStatus status() const override { return KeepAwakeStatus{keepAwakeEndsAt}; }
    QCoro::Task<> start(std::int64_t seconds, QString requester) override;
    QCoro::Task<bool> stop() override;
    QCoro::Task<> stopBeforePowerAction(PowerAction action) override;
    // UiPort
    void showAppWindow() override { events << QStringLiteral("showAppWindow"); }
    void bringWindowForward() override { events << QStringLiteral("bringWindowForward"); }
    bool isMounted() const override { return false; }
    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    void showNotice(UiNotice) override {}
    // MdnsControl
    void startAdvertising(int port) override { events << QStringLiteral("mdns advertise %1").arg(port); }
    void startBrowsing() override { events << QStringLiteral("mdns browse"); }
    QCoro::Task<> stopAdvertising() override;
    QCoro::Task<> stopBrowsing() override;

    ServerSettings settings;
    bool discoverable = true;
    std::vector<FavoriteDevice> favorites;
    QStringList networkLog;
    QStringList notices;
    QStringList events;
    std::vector<PowerHistoryEntry> history;
    // History writes made, and whether the next ones fail as on a full disk.
    int historyWrites = 0;
    bool historyFails = false;
    std::vector<Device> hellos;
    std::optional<std::int64_t> keepAwakeEndsAt;
    std::optional<bool> displayOn = true;
    bool displayQueryFails = false;
    bool actionUnsupported = false;
    bool actionFails = false;
    // How long the MAC address list takes.
    std::chrono::milliseconds macDelay{0};
    // How long the host takes over a power action.
    std::chrono::milliseconds hostDelay{0};
    // The host would not let go of keep-awake before a going-away action.
    bool keepAwakeStopFails = false;
    // The settings store would refuse to write a favourite.
    bool storeFails = false;
};

// A started server on loopback with a fake environment and clock.
class ServerHarness {
public:
    explicit ServerHarness(ServerNotifierOptions options = defaultOptions());
    ~ServerHarness();

    static ServerNotifierOptions defaultOptions();
    static quint16 freePort();

    std::optional<RawResponse> send(const QByteArray& method, const QByteArray& target,
                                    const std::optional<QByteArray>& body = std::nullopt,
                                    const TestCertificate* identity = nullptr, bool head = false);

    const TestCertificate& serverIdentity() const;
    const TestCertificate& peer() const;     // the paired device's certificate
    const TestCertificate& intruder() const; // someone else's

    FakeClock clock;
    FakeEnvironment env;
    ServerStateHolder state;
    std::unique_ptr<ServerNotifier> notifier;
    quint16 port = 0;
};

// Bodies a peer would send.
QByteArray registerBody(const QString& fingerprint, const QString& version = QStringLiteral("P10"),
                        std::optional<int> port = 41285);
QByteArray pairBody(const QString& fingerprint, const QString& version = QStringLiteral("P10"));
QByteArray powerBody(const QString& action, const QString& pairId = kPeerId,
                     std::optional<std::int64_t> seconds = std::nullopt);

} // namespace tavrimex::test
