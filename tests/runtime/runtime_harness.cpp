/*
 * Runs the app runtime over fakes and callbacks that append to one shared journal, so a test can
 * check what was called and in which order. build() copies the option fields into the callbacks,
 * which is why options must be set first and later changes wait for the next build. Settings go
 * through a real settings.json in the harness folder. The window, screens and tray are handed over
 * by address and stay owned by the harness, so the runtime must not outlive it.
 */
#include "runtime_harness.h"

#include "core/identity/security_identity.h"
#include "core/identity/stored_security_context.h"
#include "core/records/device_info.h"
#include "i18n/device_locales.h"
#include "i18n/locale_settings.h"
#include "platform/autostart.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <stdexcept>

namespace tavrimex::test {

namespace {

class EnglishDevice final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return {QStringLiteral("en-US")}; }
};

// Key generation takes a while; one identity serves every start of the suite.
const StoredSecurityContext& suiteIdentity() {
    // Created on the first call and shared from then on: createIdentity hands out copies of this
    // one identity, and the probe callback recognises it by its certificate hash.
    static const StoredSecurityContext identity = createSecurityIdentity(QStringLiteral("Tavrimex"));
    return identity;
}

QCoro::Task<> pause(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Takes its state by value: a start still pending when the harness goes keeps its own copy.
QCoro::Task<> fakeServerStart(Journal journal, std::optional<QString> failure,
                              std::chrono::milliseconds takes) {
    journal->append(QStringLiteral("server.start"));
    // Without a delay no "server.started" entry is written. With a delay and a failure set, the
    // journal reads server.start, server.started, and only then does the exception leave the task.
    if (takes.count() > 0) {
        co_await pause(takes);
        journal->append(QStringLiteral("server.started"));
    }
    if (failure) {
        throw std::runtime_error(failure->toStdString());
    }
}

} // namespace

RuntimeHarness::RuntimeHarness(QString folder, QStringList args)
    : settingsFolder(std::move(folder)), arguments(std::move(args)) {}

// m_runtime is the last member of the class and so is destroyed first, while the window, screens
// and tray it points to still exist.
RuntimeHarness::~RuntimeHarness() = default;

AppRuntime& RuntimeHarness::build() {
    AppRuntime::Deps deps;
    deps.arguments = arguments;
    deps.settingsFolder = settingsFolder;
    deps.window = &window;
    deps.screens = &screens;
    deps.tray = &tray;
    Journal j = journal;
    deps.centerWindow = [j]() -> QCoro::Task<> {
        j->append(QStringLiteral("host.centerWindow"));
        co_return;
    };
    deps.isAppWindowOnTop = []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; };
    const bool isDark = dark;
    deps.platformPrefersDark = [isDark] { return isDark; };
    const std::optional<quint32> accentColor = accent;
    deps.readAccentColor = [accentColor]() -> QCoro::Task<std::optional<quint32>> { co_return accentColor; };
    deps.readDeviceInfo = [] { return DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}; };
    deps.limitImageCache = [j](qint64 bytes) { j->append(QStringLiteral("images.limit %1").arg(bytes)); };
    if (realAutoStart) {
        deps.autoStart =
            createPlatformAutoStart(QStringLiteral("/opt/tavrimex/tavrimex"), autoStartConfigHome);
    } else {
        deps.autoStart = std::make_unique<JournalAutoStart>(journal);
    }
    deps.locales = std::make_unique<LocaleSettings>(std::make_unique<EnglishDevice>());
    deps.createIdentity = [](const QString&) { return suiteIdentity(); };
    deps.autoStartDelay = autoStartDelay;
    // Only records the code and returns, so the test process survives an exit and code after the
    // call still runs.
    deps.terminateProcess = [j](int code) { j->append(QStringLiteral("process.exit %1").arg(code)); };
    deps.containerReady = [j](ProviderContainer&) { j->append(QStringLiteral("container.ready")); };

    const bool answer = probeAnswer;
    // The port is written back through a pointer into the harness, so unlike the copied journal it
    // needs the harness alive.
    int* port = &probedPort;
    deps.peers.probeRunningInstance = [j, answer, port](int p, QString,
                                                        StoredSecurityContext identity) -> QCoro::Task<bool> {
        *port = p;
        // A probe of port 4000 with the suite's identity is logged as "probe 4000 own-identity".
        j->append(QStringLiteral("probe %1 %2")
                      .arg(p)
                      .arg(identity.certificateHash == suiteIdentity().certificateHash
                               ? QStringLiteral("own-identity")
                               : QStringLiteral("other-identity")));
        co_return answer;
    };
    const bool failRefresh = refreshFails;
    deps.peers.refreshNetworkState = [j, failRefresh]() -> QCoro::Task<> {
        j->append(QStringLiteral("network.refresh"));
        if (failRefresh) {
            throw std::runtime_error("no network state");
        }
        co_return;
    };
    const std::optional<QString> serverFailure = serverError;
    const std::chrono::milliseconds startTakes = serverStartTakes;
    // Not a coroutine itself: it passes its captures by value into fakeServerStart, because a
    // lambda coroutine would read them from the closure again after its pause.
    deps.peers.startServerFromSettings = [j, serverFailure, startTakes] {
        return fakeServerStart(j, serverFailure, startTakes);
    };
    deps.peers.smartScanLight = [j]() -> QCoro::Task<> {
        j->append(QStringLiteral("scan.smart light"));
        co_return;
    };
    deps.peers.sendExitAnnouncement = [j]() -> QCoro::Task<> {
        j->append(QStringLiteral("announce.exit"));
        co_return;
    };
    const bool hang = keepAwakeHangs;
    deps.peers.stopKeepAwakeOnExit = [j, hang]() -> QCoro::Task<> {
        j->append(QStringLiteral("keepawake.stop"));
        // The captures are read only before the wait, so the five-second pause does not depend on
        // the callback object.
        if (hang) {
            co_await pause(std::chrono::seconds(5));
        }
    };
    deps.peers.requestDiscoveryRestart = [j]() -> QCoro::Task<> {
        j->append(QStringLiteral("discovery.restart"));
        co_return;
    };
    deps.peers.runQuickScan = [j]() -> QCoro::Task<> {
        j->append(QStringLiteral("scan.quick"));
        co_return;
    };
    // On a repeated build the new runtime is constructed before the assignment destroys the old
    // one, and references from the earlier call become invalid.
    m_runtime = std::make_unique<AppRuntime>(std::move(deps));
    return *m_runtime;
}

void RuntimeHarness::plantSettings(const QByteArray& json) const {
    QDir().mkpath(settingsFolder);
    QFile file(settingsFolder + QStringLiteral("/settings.json"));
    // A short write counts as a failure too, so a test does not go on with half a settings file.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
        throw std::runtime_error("cannot plant the settings file");
    }
}

QByteArray RuntimeHarness::storedSettings() const {
    QFile file(settingsFolder + QStringLiteral("/settings.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList RuntimeHarness::journalOf(const QString& prefix) const {
    QStringList matching;
    for (const QString& line : *journal) {
        // This is a plain prefix match: "server.start" also picks up "server.started".
        if (line.startsWith(prefix)) {
            matching.append(line);
        }
    }
    return matching;
}

} // namespace tavrimex::test
