/*
 * Writes each power call as one line to a file or standard error and answers it at once, without
 * carrying out the action. The action methods differ only in the line and API name they pass to
 * record(), which writes first and then runs `done` before returning.
 */
#include "recording_power_backend.h"

#include <QFile>

#include <cstdio>

namespace tavrimex::host {

RecordingPowerBackend::RecordingPowerBackend(QString recordPath, QSet<QString> failing)
    : m_path(std::move(recordPath)), m_failing(std::move(failing)) {}

void RecordingPowerBackend::record(const QString& call, const char* apiName, const Done& done) {
    const QByteArray line = call.toUtf8() + '\n';
    bool written = false;
    if (m_path.isEmpty()) {
        written = std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr) ==
                  static_cast<size_t>(line.size());
        std::fflush(stderr);
    } else {
        // Opened in append mode for each call, so earlier lines stay; leaving this block closes
        // the file and flushes the line before `done` runs.
        QFile file(m_path);
        written = file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size();
    }
    if (!written) {
        done(ApiResult::failure(apiName, "cannot write the power record"));
        return;
    }
    // Only the first word is looked up: "setDisplayPower off" is matched as "setDisplayPower", so
    // one failing entry covers both on and off. The line is recorded even when the call is set to
    // fail.
    const QString name = call.section(QLatin1Char(' '), 0, 0);
    done(m_failing.contains(name) ? ApiResult::failure(apiName) : ApiResult::success());
}

void RecordingPowerBackend::keepAwake(Done done) {
    record(QStringLiteral("keepAwake"), "SetThreadExecutionState", done);
}
void RecordingPowerBackend::cancelKeepAwake(Done done) {
    record(QStringLiteral("cancelKeepAwake"), "SetThreadExecutionState", done);
}
void RecordingPowerBackend::sleep(Done done) {
    record(QStringLiteral("sleep"), "SetSuspendState", done);
}
void RecordingPowerBackend::lock(Done done) {
    record(QStringLiteral("lock"), "LockWorkStation", done);
}
void RecordingPowerBackend::restart(Done done) {
    // Restart, shutdown and logout share this API name, so only the recorded line tells them
    // apart.
    record(QStringLiteral("restart"), "ExitWindowsEx", done);
}
void RecordingPowerBackend::shutdown(Done done) {
    record(QStringLiteral("shutdown"), "ExitWindowsEx", done);
}
void RecordingPowerBackend::logout(Done done) {
    record(QStringLiteral("logout"), "ExitWindowsEx", done);
}
void RecordingPowerBackend::setDisplayPower(bool on, Done done) {
    record(on ? QStringLiteral("setDisplayPower on") : QStringLiteral("setDisplayPower off"),
           "SetDisplayPower", done);
}

} // namespace tavrimex::host
