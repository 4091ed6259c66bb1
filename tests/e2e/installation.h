#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex::e2e {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// One answer of the app's test control.
struct ControlReply {
    bool arrived = false; // false: no answer within the limit (or the process ended)
    bool ok = false;
    Json payload;  // the JSON of an "ok" answer
    QString error; // the text of an "error" answer

    explicit operator bool() const { return arrived && ok; }
};

// One installation: the test build of `tavrimex` (test control compiled in) started inside a
// network namespace with its own home, offscreen, on the recording power backend. The backend
// writes its host calls to the app's standard error, so they land in the one merged output in
// the order they happened relative to the app's own log lines.
class Installation {
public:
    // `settings` is written as settings.json into the settings folder before the start (merged
    // over {"version": 2, "alias": name}).
    Installation(QString netns, QString name, Json settings = Json::object());
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const QString& name() const { return m_name; }
    const QString& netns() const { return m_netns; }

    // Before start(): the run is driven through its screens (the ui-* commands), with the
    // app's own dialogs, toasts and pairing page, on the X display given, else the test's
    // (DISPLAY, for pictures rendered as on a desktop), or offscreen when there is none.
    void driveScreens(const QString& display = {});

    // Spawns the process; then waits until its server runs. False (with the output in
    // describe()) when it did not come up within the limit.
    bool start(std::chrono::milliseconds limit = 20s);
    bool running() const { return m_process.state() != QProcess::NotRunning && !m_finished; }

    // Sends one command line and waits for its answer line ("TEST-CONTROL <command> ...").
    ControlReply command(const QString& line, std::chrono::milliseconds limit = 15s);
    // Sends a line without waiting for anything.
    void send(const QString& line);
    // The answer of a command sent earlier, looked for from line `from` on.
    ControlReply waitReply(const QString& command, int from, std::chrono::milliseconds limit);

    // The next "TEST-CONTROL <name> event <json>" at or after line `from` whose payload the
    // predicate accepts; waits up to the limit. `from` is updated to just past the match.
    std::optional<Json> waitEvent(const QString& name, int& from, std::chrono::milliseconds limit,
                                  const std::function<bool(const Json&)>& accept = {});
    // Index of the first output line at or after `from` that the predicate accepts, waiting up
    // to the limit; -1 when none came.
    int waitLine(const std::function<bool(const QString&)>& accept, int from,
                 std::chrono::milliseconds limit);
    int waitLineContaining(const QString& text, int from, std::chrono::milliseconds limit);
    // The complete output lines so far.
    const QStringList& lines() const { return m_lines; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // The recording backend's host calls ("lock", "setDisplayPower off", ...) from line `from`.
    QStringList hostCalls(int from = 0) const;

    // Quits through the tray menu's exit item and waits for the process to end; true when it
    // ended by itself with code 0.
    bool quitFromTray(std::chrono::milliseconds limit = 15s);
    // The same for SIGTERM, and for closing the window (which quits when there is no tray).
    bool terminate(std::chrono::milliseconds limit = 15s);
    bool closeWindow(std::chrono::milliseconds limit = 15s);
    // The exit code once the process ended by itself; -1 before, or after a crash.
    int exitCode() const { return m_finished && m_exitStatus == QProcess::NormalExit ? m_exitCode : -1; }
    // The same installation started a second time (same folders, same namespace) while this
    // one runs: its exit code, -1 when it crashed or did not end within the limit, and its output.
    int runSecondInstance(QString* output, std::chrono::milliseconds limit = 20s);
    // Ends a process still running (SIGKILL); used by the destructor.
    void kill();

    // The settings file as the app last wrote it.
    Json storedSettings() const;
    // The last lines of output, for failure messages.
    std::string describe(int lastLines = 80) const;

private:
    void onReadable();
    bool endsCleanly(std::chrono::milliseconds limit);
    // `ip netns exec` and what runs in the namespace: the wrapper (TAVRIMEX_E2E_WRAPPER, for
    // example a valgrind command line) and the app.
    QStringList launchArguments() const;

    QString m_netns;
    QString m_name;
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    // The output as it comes, when TAVRIMEX_E2E_OUTPUT_DIR names a folder (a long soak's log).
    std::unique_ptr<QFile> m_copy;
    bool m_finished = false;
    int m_exitCode = -1;
    QProcess::ExitStatus m_exitStatus = QProcess::CrashExit;
};

// A time limit of the driver, times TAVRIMEX_E2E_SLOWDOWN when it is set: under valgrind every
// step of the app takes many times longer.
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

// The host calls the recording backend writes, one line each.
bool isHostCallLine(const QString& line);

// The lines in which a memory checker (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer,
// valgrind) or the C library's heap checks report a fault.
QStringList memoryFaultLines(const QStringList& lines);

} // namespace tavrimex::e2e
