/*
 * Runs the app as a child process in a network namespace and talks to it in text: commands go to
 * its standard input, while answers, events and log lines come back in one merged output.
 * onReadable cuts that output into m_lines, and waitLine searches the list from a given index
 * while the event loop runs; the waits for replies and events build on it. The list only grows, so
 * a lineCount taken before sending marks where the answer can first appear. Once the process has
 * ended, m_finished releases a wait before its limit.
 */
#include "installation.h"

#include "async_test.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <iostream>
#include <vector>

namespace tavrimex::e2e {

namespace {

constexpr auto kControlPrefix = "TEST-CONTROL ";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// With a factor of 10, 15 s becomes 150 s. An unset or non-numeric variable, or a factor of 1 or
// less, leaves the limit as it is, so limits are never shortened.
std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("TAVRIMEX_E2E_SLOWDOWN", &ok);
    return ok && factor > 1 ? limit * factor : limit;
}

// Compares the whole line, so a log line that merely mentions "lock" does not count. Calls with an
// argument are therefore listed once for each value.
bool isHostCallLine(const QString& line) {
    static const QStringList calls = {QStringLiteral("keepAwake"),
                                      QStringLiteral("cancelKeepAwake"),
                                      QStringLiteral("sleep"),
                                      QStringLiteral("lock"),
                                      QStringLiteral("restart"),
                                      QStringLiteral("shutdown"),
                                      QStringLiteral("logout"),
                                      QStringLiteral("setDisplayPower on"),
                                      QStringLiteral("setDisplayPower off")};
    return calls.contains(line);
}

Installation::Installation(QString netns, QString name, Json settings)
    : m_netns(std::move(netns)), m_name(std::move(name)) {
    const QString root = m_home.path();
    for (const char* sub : {"data/Tavrimex", "config", "cache", "runtime"}) {
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    }
    // The XDG base directory rules ask for a runtime folder that only its owner can access (mode
    // 0700).
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Json stored = Json::object();
    stored["version"] = 2;
    stored["alias"] = m_name.toStdString();
    stored["welcome_completed"] = true;
    // Merges top-level keys only: a nested object replaces the stored one whole. An "alias" passed
    // in changes the file, but not m_name, which names the log copy and the describe() heading.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        stored[it.key()] = it.value();
    }
    writeFile(root + QStringLiteral("/data/Tavrimex/settings.json"),
              QByteArray::fromStdString(stored.dump(2)));

    // Starts from the test's own environment, so that the child keeps things such as PATH, and
    // then redirects the home and XDG folders into m_home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
    env.remove(QStringLiteral("TAVRIMEX_POWER_RECORD")); // host calls into the merged output
    env.insert(QStringLiteral("TAVRIMEX_TEST_CONTROL"), QStringLiteral("1"));
    // No session bus in the namespace: the app must not wait on one.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // These handlers keep a plain pointer to this object, which therefore must stay where it is;
    // the class cannot be copied.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { onReadable(); });
    QObject::connect(&m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
        // Takes in the remaining output before m_finished is set, so a wait released by that flag
        // finds the last lines already in m_lines.
        onReadable();
        m_exitCode = code;
        m_exitStatus = status;
        m_finished = true;
    });
}

Installation::~Installation() {
    // Members are destroyed in reverse order, so m_lines and m_copy go before m_process. Ending
    // the process here lets its last signals run while the handlers' data still exists.
    kill();
}

// Has an effect only before start(), because QProcess hands over its environment when it launches.
// A display given here replaces an inherited DISPLAY; with neither, the offscreen platform set by
// the constructor stays.
void Installation::driveScreens(const QString& display) {
    QProcessEnvironment env = m_process.processEnvironment();
    env.insert(QStringLiteral("TAVRIMEX_TEST_UI"), QStringLiteral("1"));
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        // Material renders right only with OpenGL, which the X server gives and offscreen
        // does not. The display's socket is a file, reachable from inside the namespace.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    m_process.setProcessEnvironment(env);
}

QStringList Installation::launchArguments() const {
    // `ip netns exec` execs the program in place, so the process is the app itself (or the
    // wrapper that runs it).
    QStringList arguments{QStringLiteral("netns"), QStringLiteral("exec"), m_netns};
    // Splits at each space and knows no quoting, so a wrapper argument cannot itself contain a
    // space. "valgrind -q" gives: ip netns exec <namespace> valgrind -q <app> -v. An unset
    // variable adds nothing, and the app runs directly.
    arguments += qEnvironmentVariable("TAVRIMEX_E2E_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    arguments += {QStringLiteral(TAVRIMEX_E2E_EXE), QStringLiteral("-v")};
    return arguments;
}

bool Installation::start(std::chrono::milliseconds limit) {
    const QString copyTo = qEnvironmentVariable("TAVRIMEX_E2E_OUTPUT_DIR");
    if (!copyTo.isEmpty()) {
        // One counter serves all installations of the test process, so two that share a name still
        // get separate files: Alpha-1.log, Bravo-2.log, then Alpha-3.log.
        static int started = 0;
        m_copy = std::make_unique<QFile>(
            QDir(copyTo).filePath(QStringLiteral("%1-%2.log").arg(m_name).arg(++started)));
        if (!m_copy->open(QIODevice::WriteOnly | QIODevice::Append)) {
            // The copy is optional: when its file cannot be opened, the run goes on without it.
            m_copy.reset();
        }
    }
    m_process.start(QStringLiteral("ip"), launchArguments());
    // Returns early with false if the process ends first. If `ip` itself cannot be launched,
    // QProcess sends no finished signal and the wait lasts its full limit.
    return waitLineContaining(QStringLiteral("Server started"), 0, limit) >= 0;
}

int Installation::runSecondInstance(QString* output, std::chrono::milliseconds limit) {
    QProcess second;
    second.setProcessEnvironment(m_process.processEnvironment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray out;
    QObject::connect(&second, &QProcess::readyRead, [&] { out += second.readAll(); });
    second.start(QStringLiteral("ip"), launchArguments());
    // Running the event loop, and not blocking in waitForFinished, lets the first instance's
    // output be read in the meantime.
    const bool ended = test::runLoopUntil([&] { return second.state() == QProcess::NotRunning; }, limit);
    if (!ended) {
        second.kill();
        second.waitForFinished(3000);
    }
    out += second.readAll();
    if (output) {
        *output = QString::fromUtf8(out);
    }
    // A second instance that had to be killed gives -1 through `ended`, whatever status the kill
    // left.
    return ended && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// Output arrives in arbitrary pieces: "one\ntw" adds the line "one" and keeps "tw" in m_partial
// until its newline comes. Decoding waits for the whole line, so a UTF-8 character split between
// two reads stays intact. Trimming makes the exact comparisons elsewhere work. A last line without
// a newline reaches the copy but not m_lines.
void Installation::onReadable() {
    const QByteArray arrived = m_process.readAll();
    if (m_copy) {
        m_copy->write(arrived);
        m_copy->flush();
    }
    m_partial += arrived;
    qsizetype end = 0;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.push_back(QString::fromUtf8(m_partial.left(end)).trimmed());
        m_partial.remove(0, end + 1);
    }
}

void Installation::send(const QString& line) {
    m_process.write(line.toUtf8() + '\n');
}

ControlReply Installation::command(const QString& line, std::chrono::milliseconds limit) {
    const int from = lineCount();
    send(line);
    // The answer carries the first word of the command: after "pair-answer yes" the wait is for
    // "TEST-CONTROL pair-answer ok" or its error form.
    return waitReply(line.section(QLatin1Char(' '), 0, 0), from, limit);
}

ControlReply Installation::waitReply(const QString& name, int from, std::chrono::milliseconds limit) {
    const QString ok = kControlPrefix + name + QStringLiteral(" ok");
    const QString error = kControlPrefix + name + QStringLiteral(" error");
    ControlReply reply;
    const int at = waitLine(
        [&](const QString& l) {
            // A space must follow the command name, so a wait for "pair" passes over "TEST-CONTROL
            // pair-answer ok". The text after "ok" or "error" is optional, but must be set off by
            // a space.
            return l == ok || l.startsWith(ok + u' ') || l == error || l.startsWith(error + u' ');
        },
        from, limit);
    if (at < 0) {
        // Still the default reply, with arrived false, so it tests as false and can be told from
        // an "error" answer.
        return reply;
    }
    reply.arrived = true;
    const QString& answer = m_lines[at];
    if (answer.startsWith(ok)) {
        reply.ok = true;
        const QByteArray body = answer.mid(ok.size()).trimmed().toUtf8();
        // A bare "ok" becomes an empty object, so callers can use value() on it. Parsing runs with
        // exceptions off: a body that is not JSON gives a discarded value, and reply.ok stays
        // true.
        reply.payload = body.isEmpty() ? Json::object() : Json::parse(body.toStdString(), nullptr, false);
    } else {
        reply.error = answer.mid(error.size()).trimmed();
    }
    return reply;
}

std::optional<Json> Installation::waitEvent(const QString& name, int& from, std::chrono::milliseconds limit,
                                            const std::function<bool(const Json&)>& accept) {
    const QString prefix = kControlPrefix + name + QStringLiteral(" event ");
    std::optional<Json> found;
    const int at = waitLine(
        [&](const QString& line) {
            if (!line.startsWith(prefix)) {
                return false;
            }
            Json payload = Json::parse(line.mid(prefix.size()).toStdString(), nullptr, false);
            // A payload that is not JSON or that the predicate turns down does not end the wait;
            // the search goes on with the next line.
            if (payload.is_discarded() || (accept && !accept(payload))) {
                return false;
            }
            found = std::move(payload);
            return true;
        },
        from, limit);
    if (at >= 0) {
        // Moves past the match, so the same variable passed again finds the following event. On a
        // timeout it is left alone, and a retry covers the same lines.
        from = at + 1;
    }
    return found;
}

int Installation::waitLine(const std::function<bool(const QString&)>& accept, int from,
                           std::chrono::milliseconds limit) {
    // Kept outside the lambda so that each scan resumes where the last one stopped and the
    // predicate sees a line only once.
    int next = std::max(from, 0);
    int found = -1;
    auto scan = [&] {
        for (; next < lineCount(); ++next) {
            if (accept(m_lines[next])) {
                found = next;
                return true;
            }
        }
        // True here ends the wait without a match: no more output will come, and found is still
        // -1.
        return m_finished;
    };
    test::runLoopUntil(scan, limit);
    if (found < 0) {
        scan(); // the last lines of a process that just ended
    }
    return found;
}

int Installation::waitLineContaining(const QString& text, int from, std::chrono::milliseconds limit) {
    return waitLine([&](const QString& line) { return line.contains(text); }, from, limit);
}

QStringList Installation::hostCalls(int from) const {
    QStringList calls;
    for (int i = std::max(from, 0); i < lineCount(); ++i) {
        if (isHostCallLine(m_lines[i])) {
            calls.push_back(m_lines[i]);
        }
    }
    return calls;
}

// Searches within the line because reports carry prefixes, as in valgrind's "==123== Invalid read
// of size 4".
QStringList memoryFaultLines(const QStringList& lines) {
    static const QStringList markers = {QStringLiteral("ERROR: AddressSanitizer"),
                                        QStringLiteral("ERROR: LeakSanitizer"),
                                        QStringLiteral("runtime error:"),
                                        QStringLiteral("Invalid read of size"),
                                        QStringLiteral("Invalid write of size"),
                                        QStringLiteral("Invalid free()"),
                                        QStringLiteral("uninitialised value"),
                                        QStringLiteral("definitely lost in"),
                                        QStringLiteral("corrupted double-linked"),
                                        QStringLiteral("double free or corruption"),
                                        QStringLiteral("malloc(): "),
                                        QStringLiteral("free(): ")};
    QStringList found;
    for (const QString& line : lines) {
        for (const QString& marker : markers) {
            if (line.contains(marker)) {
                found.push_back(line);
                // A line that holds several markers is reported once.
                break;
            }
        }
    }
    return found;
}

bool Installation::quitFromTray(std::chrono::milliseconds limit) {
    // No answer is awaited, since the end of the process is itself the result.
    send(QStringLiteral("tray-menu close"));
    return endsCleanly(limit);
}

bool Installation::terminate(std::chrono::milliseconds limit) {
    // Sends SIGTERM. As `ip netns exec` replaces itself with the program, the signal reaches the
    // app, or its wrapper, directly.
    m_process.terminate();
    return endsCleanly(limit);
}

bool Installation::closeWindow(std::chrono::milliseconds limit) {
    send(QStringLiteral("close-window"));
    return endsCleanly(limit);
}

// Waits for m_finished and not for the process state, because the handler stores the exit code and
// status just before setting it. When the limit passes, the process is left running and the result
// is false.
bool Installation::endsCleanly(std::chrono::milliseconds limit) {
    test::runLoopUntil([&] { return m_finished; }, limit);
    return m_finished && m_exitStatus == QProcess::NormalExit && m_exitCode == 0;
}

void Installation::kill() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waiting also delivers the finished signal, so after a kill the status is CrashExit and
        // exitCode() gives -1.
        m_process.waitForFinished(3000);
    }
}

// A file that cannot be opened gives null, and one that is not valid JSON gives a discarded value;
// is_object() is false for both.
Json Installation::storedSettings() const {
    QFile file(m_home.filePath(QStringLiteral("data/Tavrimex/settings.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return Json();
    }
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

std::string Installation::describe(int lastLines) const {
    // A test that polls repeats one question and its answer many times over: a line that
    // comes again two lines further on (its time aside) is left out, so the lines shown reach
    // back to what happened before the polling.
    const auto text = [this](int i) {
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d+\\s*"));
        return QString(m_lines[i]).remove(stamp);
    };
    std::vector<int> shown;
    int left = 0;
    for (int i = lineCount() - 1; i >= 0 && int(shown.size()) < lastLines; --i) {
        if (i + 2 < lineCount() && text(i) == text(i + 2)) {
            ++left;
            continue;
        }
        shown.push_back(i);
    }
    std::string out = "--- last output of " + m_name.toStdString() + " (" + m_netns.toStdString() + ")";
    out += left > 0 ? ", " + std::to_string(left) + " repeated lines left out ---\n" : std::string(" ---\n");
    // The lines were collected from the newest back, so they are walked in reverse to print in
    // order.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        out += m_lines[*it].toStdString() + '\n';
    }
    return out;
}

} // namespace tavrimex::e2e
