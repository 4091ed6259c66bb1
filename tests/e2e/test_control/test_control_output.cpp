/*
 * Formats the test control's answers and events through one helper, so they share the prefix, the
 * field order and the flush.
 */
#include "test_control_output.h"

#include <QByteArray>

#include <cstdio>

namespace tavrimex::test_control {

namespace {

void writeLine(const QString& name, const char* status, const QByteArray& payload) {
    QByteArray line = "TEST-CONTROL " + name.toUtf8() + ' ' + status + ' ' + payload;
    // A payload never spans lines: the driver reads one answer per line.
    line.replace('\n', ' ').replace('\r', ' ');
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Output to a pipe is block buffered by default; without the flush a driver could wait for an
    // answer that still sits in the buffer.
    std::fflush(stdout);
}

} // namespace

void replyOk(const QString& command, const Json& payload) {
    writeLine(command, "ok", json::dump(payload));
}

void replyError(const QString& command, const QString& text) {
    writeLine(command, "error", text.toUtf8());
}

void reportEvent(const QString& name, const Json& payload) {
    writeLine(name, "event", json::dump(payload));
}

} // namespace tavrimex::test_control
