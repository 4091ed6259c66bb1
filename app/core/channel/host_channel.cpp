#include "core/channel/host_channel.h"

#include "core/async/shared_result.h"
#include "core/channel/variant_codec.h"
#include "method_codec.h"

#include <cstdint>
#include <map>
#include <memory>

namespace tavrimex {

QString channelMethodText(ChannelMethod method) {
    const std::string_view name = channelMethodName(method);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

HostMethodError::HostMethodError(QString method, QString code, std::optional<QString> message,
                                 QVariant details)
    : HostChannelError(message ? message->toStdString() : (method + QStringLiteral(" failed")).toStdString()),
      m_method(std::move(method)), m_code(std::move(code)), m_message(std::move(message)),
      m_details(std::move(details)) {}

HostMethodNotImplemented::HostMethodNotImplemented(const QString& method, const QString& channel)
    : HostChannelError(QStringLiteral("No implementation found for method %1 on channel %2")
                           .arg(method, channel)
                           .toStdString()) {}

struct HostChannel::Waiting {
    std::map<std::uint64_t, SharedResult<QByteArray>> calls;
    std::uint64_t next = 1;
};

namespace {

// One call on its way: the engine owns it from the send until it calls back, exactly once.
struct PendingAnswer {
    std::weak_ptr<HostChannel::Waiting> waiting;
    std::uint64_t id = 0;
};

// Resumes the caller right here, not from a later loop turn: at shutdown the engine answers
// what is still waiting just before the app is told to stop, and a turn after that would
// resume callers into an app already torn down. An answer after the channel has gone resumes
// nobody: its caller failed when the channel went.
void completeAnswer(const uint8_t* answer, size_t size, void* userData) {
    const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(userData));
    const std::shared_ptr<HostChannel::Waiting> waiting = pending->waiting.lock();
    if (!waiting) {
        return;
    }
    const auto call = waiting->calls.find(pending->id);
    if (call == waiting->calls.end()) {
        return;
    }
    SharedResult<QByteArray> result = std::move(call->second);
    waiting->calls.erase(call);
    result.setValue(QByteArray(reinterpret_cast<const char*>(answer), static_cast<qsizetype>(size)));
}

} // namespace

HostChannel::HostChannel(const TvxAppEngineApi* api, QString channel)
    : m_api(api), m_channel(std::move(channel)), m_waiting(std::make_shared<Waiting>()) {}

HostChannel::~HostChannel() {
    // Taken out first: a caller that resumes may call again, and that call fails at once.
    m_closed = true;
    const std::shared_ptr<Waiting> waiting = std::move(m_waiting);
    auto calls = std::move(waiting->calls);
    waiting->calls.clear();
    for (auto& [id, result] : calls) {
        result.setError(std::make_exception_ptr(
            HostChannelError("the host channel " + m_channel.toStdString() + " has gone before the answer")));
    }
}

QCoro::Task<QVariant> HostChannel::invokeMethod(ChannelMethod method, QVariant arguments) {
    const QString name = channelMethodText(method);
    const codec::Bytes call =
        codec::encodeMethodCall({std::string(channelMethodName(method)), toEncodable(arguments)});
    if (!m_api || !m_api->send_channel_call) {
        throw HostMethodNotImplemented(name, m_channel);
    }
    if (m_closed) {
        throw HostChannelError(name.toStdString() + " was not sent: the engine has shut down");
    }
    const SharedResult<QByteArray> answered;
    const std::uint64_t id = m_waiting->next++;
    m_waiting->calls.emplace(id, answered);
    auto pending = std::make_unique<PendingAnswer>(PendingAnswer{m_waiting, id});
    const QByteArray channel = m_channel.toUtf8();
    m_api->send_channel_call(m_api->context, channel.constData(), call.data(), call.size(), &completeAnswer,
                             pending.release());
    const QByteArray bytes = co_await answered;

    std::string error;
    const auto answer =
        codec::decodeAnswer(codec::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())),
                            &error);
    if (!answer) {
        throw HostChannelError("malformed answer to " + name.toStdString() + ": " + error);
    }
    switch (answer->kind) {
    case codec::MethodAnswer::Kind::success:
        co_return fromEncodable(answer->value);
    case codec::MethodAnswer::Kind::error:
        throw HostMethodError(name, QString::fromStdString(answer->errorCode),
                              answer->errorMessage
                                  ? std::optional(QString::fromStdString(*answer->errorMessage))
                                  : std::nullopt,
                              fromEncodable(answer->errorDetails));
    case codec::MethodAnswer::Kind::notImplemented:
        break;
    }
    throw HostMethodNotImplemented(name, m_channel);
}

namespace {

QCoro::Task<void> invokeRunnerMethodWith(HostChannel& channel, ChannelMethod method, QVariant arguments) {
    const QString name = channelMethodText(method);
    QVariant result;
    try {
        result = co_await channel.invokeMethod(method, std::move(arguments));
    } catch (const HostMethodError& e) {
        // An empty message says no more than none, so it falls back to the method name too.
        const auto& message = e.hostMessage();
        throw HostStateError(message && !message->isEmpty()
                                 ? message->toStdString()
                                 : (name + QStringLiteral(" failed")).toStdString());
    }
    if (result.typeId() == QMetaType::Bool && result.toBool()) {
        co_return;
    }
    throw HostStateError((name + QStringLiteral(" failed")).toStdString());
}

} // namespace

// Not a coroutine itself: built with GCC 12 at -O0, a std::optional parameter copied into the
// coroutine frame read as garbage (a crash under the sanitizers); the frame gets a plain QVariant.
QCoro::Task<void> invokeRunnerMethod(HostChannel& channel, ChannelMethod method,
                                     std::optional<QVariantMap> arguments) {
    return invokeRunnerMethodWith(channel, method, arguments ? QVariant(*arguments) : QVariant());
}

} // namespace tavrimex
