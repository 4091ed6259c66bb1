#pragma once

#include "network/server/pairing_decision.h"
#include "runtime/app_extension.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class AppTestControl;
class NetworkServices;
class TestUiPort;
class UiPort;

using TestControlHooks = AppExtensionHooks;

// The test build's screenless control (never compiled into the shipped app): the process tests
// and the whole-installation suite drive a running app by lines on its standard input and read
// one answer line per command (see test_control_output.h). Commands:
//   tray-menu <key> | close-window | system-event <name>
//   this | devices | favorites | history
//   pair <target> | pair-answer yes|no | allow <fingerprint> <mask> | forget <fingerprint>
//   power <action> <target> [seconds] | keep-awake-stop <target>
//   display-status <target> | keep-awake-status <target> | wake <target>
//   quick-scan | smart-scan
//   ui-click | ui-type | ui-key | ui-text | ui-wait | ui-shot (test_control_ui.h)
//   images                           what holds the screens' images (the benchmarks' figure)
// A target is a listed or paired device's address or fingerprint; actions take their
// kebab-case wire names ("display-off", "keep-awake"). A command for an unpaired device pairs
// first, as the screens do. Besides the answers, every change of the nearby list is reported
// as a "nearby" event with the listed addresses, and every pairing request that starts to
// wait as a "pairing-request" event with the peer's alias, fingerprint, ip and port.
class TestControl final : public QObject, public AppExtension {
    Q_OBJECT
public:
    // Enabled by TAVRIMEX_TEST_CONTROL=1, so even a test build started by hand reads no input.
    static bool enabledByEnvironment();
    // TAVRIMEX_TEST_UI=1: the run is driven through the screens, so the app's own UI port
    // (dialogs, toasts, the pairing page) stays in place instead of the screenless one.
    static bool screensEnabledByEnvironment();

    explicit TestControl(TestControlHooks hooks, QObject* parent = nullptr);
    ~TestControl() override;

    // The UI port handed to the network side: forwards the window to the real one (owned here).
    UiPort* wrapUi(UiPort* inner) override;
    // Follows the nearby list and the waiting pairing request, each reported as an event.
    void attachNetwork(NetworkServices& network) override;

    const TestControlHooks& hooks() const { return m_hooks; }

private:
    void onCommand(const QString& command, const QString& argument);
    void reportNearby(NetworkServices& network);
    void reportPairingRequest(NetworkServices& network);

    TestControlHooks m_hooks;
    std::unique_ptr<AppTestControl> m_input;
    std::unique_ptr<TestUiPort> m_ui;
    // What commands ask and show on: the screenless port, or the app's own one.
    UiPort* m_port = nullptr;
    QStringList m_reportedIps;
    // The decision of the last pairing request reported, so each is reported once.
    std::optional<PairingDecision> m_reportedPairing;
};

} // namespace tavrimex
