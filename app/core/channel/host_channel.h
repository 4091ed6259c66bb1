#pragma once

#include "tavrimex/app_api.h"
#include "tavrimex/channel_methods.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrimex {

// A method's text on the wire, for messages and logs.
QString channelMethodText(ChannelMethod method);

// Every failure of a host call is one of these.
class HostChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host answered the call with an error: its code, message (possibly absent) and details.
class HostMethodError : public HostChannelError {
public:
    HostMethodError(QString method, QString code, std::optional<QString> message, QVariant details);

    const QString& method() const { return m_method; }
    const QString& code() const { return m_code; }
    const std::optional<QString>& hostMessage() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_method;
    QString m_code;
    std::optional<QString> m_message;
    QVariant m_details;
};

// The host does not implement the method (or no host listens on the channel).
class HostMethodNotImplemented : public HostChannelError {
public:
    HostMethodNotImplemented(const QString& method, const QString& channel);
};

// What a host call that did not succeed becomes under the convention that only a true answer is
// success: the message is the host's error message or "<method> failed".
class HostStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The app's end of a native channel: encodes a call with the standard method codec, sends it
// through the engine and completes with the decoded answer. The engine table is injected, so tests
// can put an in-process host behind it. The caller resumes inside the engine's answer callback,
// which the engine runs from the loop, or while it shuts down, before it tells the app to stop:
// so a call the shutdown ends is seen ending while the app is still whole.
//
// Values: null <-> invalid QVariant, bool, integers (int when they fit in 32 bits, else qlonglong),
// double, QString, QByteArray, QVariantList, QVariantMap (keys must be strings in answers).
class HostChannel {
public:
    explicit HostChannel(const TvxAppEngineApi* api, QString channel = QString::fromLatin1(kHostChannelName));
    // Calls still waiting for their answers fail with HostChannelError here, so the callers
    // (a notifier's fire-and-forget cancel at its end) finish instead of waiting for an
    // answer that can no longer reach them.
    ~HostChannel();
    HostChannel(const HostChannel&) = delete;
    HostChannel& operator=(const HostChannel&) = delete;

    const QString& channel() const { return m_channel; }

    // Calls a method and gives the host's success value. Throws HostMethodError,
    // HostMethodNotImplemented or HostChannelError (arguments or answer not encodable/decodable,
    // or the channel closed). The method is the enum, not its text, so a misspelt one does not
    // compile.
    QCoro::Task<QVariant> invokeMethod(ChannelMethod method, QVariant arguments);
    QCoro::Task<QVariant> invokeMethod(ChannelMethod method) { return invokeMethod(method, QVariant()); }

    // The engine has shut down: no call reaches the host any more, and no loop turn is left
    // to carry an answer, so every later call fails at once with HostChannelError instead of
    // waiting for an answer that never comes.
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }

    // The calls on their way (defined with the channel's code).
    struct Waiting;

private:
    const TvxAppEngineApi* m_api;
    QString m_channel;
    bool m_closed = false;
    // The calls waiting for their answers, by number; an answer that arrives after the
    // channel has gone finds it expired and resumes nobody (they failed with the channel).
    std::shared_ptr<Waiting> m_waiting;
};

// Calls a host method that answers true on success: done when the answer is true; any other
// answer, or an error answer, fails with HostStateError (the host's message, or "<method> failed"
// when it has none). Not implemented and transport failures pass on unchanged.
QCoro::Task<void> invokeRunnerMethod(HostChannel& channel, ChannelMethod method,
                                     std::optional<QVariantMap> arguments);
inline QCoro::Task<void> invokeRunnerMethod(HostChannel& channel, ChannelMethod method) {
    return invokeRunnerMethod(channel, method, std::nullopt);
}

} // namespace tavrimex
