/*
 * Scripts the settings page's backend and sets up real settings for the tests. The ports note
 * calls in a shared BackendLog or answer from it, so a test fills the log, drives a view model and
 * reads the log back. Gates hold the Wake-on-LAN answer and the delay until the test opens them.
 */
#include "settings_test_support.h"

#include <QCoroTimer>

#include <stdexcept>

namespace tavrimex::test {

QCoro::Task<> Gate::wait() const {
    // A copy of the shared flag, so a waiter still running can outlive its Gate.
    const std::shared_ptr<bool> open = m_open;
    // Bounded: a gate nobody opens gives up after about 20 s.
    for (int i = 0; i < 20000 && !*open; ++i) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
}

SettingsPagePorts scriptedBackend(std::shared_ptr<BackendLog> log) {
    SettingsPagePorts b;
    b.serverRunning = [log] { return log->serverRunning; };
    b.restartServerWith = [log](QString alias, int port) -> QCoro::Task<std::optional<RestartedServer>> {
        // Noted before the scripted failure, so a restart that throws is in the log too.
        log->restarts.emplace_back(alias, port);
        log->steps << QStringLiteral("restart");
        if (log->restartFails) {
            throw std::runtime_error("port in use");
        }
        co_return log->restartAnswer ? log->restartAnswer
                                     : std::optional<RestartedServer>(RestartedServer{alias, port});
    };
    b.resetNearbyDevices = [log] { log->steps << QStringLiteral("resetNearby"); };
    b.restartMulticast = [log]() -> QCoro::Task<bool> {
        log->steps << QStringLiteral("restartMulticast");
        co_return true;
    };
    b.startLightScan = [log] { log->steps << QStringLiteral("lightScan"); };
    b.republishOwnInfo = [log]() -> QCoro::Task<> {
        log->steps << QStringLiteral("republish");
        co_return;
    };
    b.applyAutoStart = [log](bool) -> QCoro::Task<bool> { co_return log->autostartResult; };
    b.applyWindowBrightness = [log](AppThemeMode mode) { log->brightness.push_back(mode); };
    b.windowMounted = [log] { return log->windowMounted; };
    b.queryWakeOnLanStatus = [log]() -> QCoro::Task<WakeOnLanStatusResult> {
        // The answer is read after the gate opens, so a test can still change it while the query
        // waits.
        co_await log->wolGate.wait();
        co_return log->wol;
    };
    b.updateFirewallRules = [log](QString port, QString multicast) -> QCoro::Task<FirewallResult> {
        log->firewall.emplace_back(port, multicast);
        co_return FirewallResult{false, QStringLiteral("scripted")};
    };
    b.delay = [log](std::chrono::milliseconds wait) -> QCoro::Task<> {
        log->delays.push_back(wait);
        co_await log->delayGate.wait();
    };
    return b;
}

// Members are built in the header's order, each from the one before: store, persistence, settings.
SettingsFixture::SettingsFixture()
    : store(std::make_shared<SettingsStore>(settingsDir.path() + QStringLiteral("/app"))),
      persistence(store, false), settings(persistence, nullptr) {}

std::unique_ptr<SettingsStore> SettingsFixture::reopened() const {
    return std::make_unique<SettingsStore>(settingsDir.path() + QStringLiteral("/app"));
}

} // namespace tavrimex::test
