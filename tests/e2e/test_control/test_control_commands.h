#pragma once

#include "shell/app_extension.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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
// A target is a listed or paired device's address or fingerprint; actions take their
// kebab-case wire names ("display-off", "keep-awake"). Besides the answers, every change of
// the nearby list is reported as a "nearby" event with the listed addresses.
class TestControl final : public QObject, public AppExtension {
    Q_OBJECT
public:
    // Enabled by TAVRIMEX_TEST_CONTROL=1, so even a test build started by hand reads no input.
    static bool enabledByEnvironment();

    explicit TestControl(TestControlHooks hooks, QObject* parent = nullptr);
    ~TestControl() override;

    // Called once the network side exists: follows its nearby list and gives the UI port to
    // hand it, the real one with a navigator that reports pairing requests (owned here).
    UiPort* attachNetwork(NetworkServices& network, UiPort* inner) override;

    const TestControlHooks& hooks() const { return m_hooks; }

private:
    void onCommand(const QString& command, const QString& argument);
    void reportNearby(NetworkServices& network);

    TestControlHooks m_hooks;
    std::unique_ptr<AppTestControl> m_input;
    std::unique_ptr<TestUiPort> m_ui;
    QStringList m_reportedIps;
};

} // namespace tavrimex
