/*
 * Asks the host for its wake-on-LAN status and turns the loosely typed answer into a status with a
 * matching message. The channel overload wraps the host in a callable and passes it to the general
 * query, which awaits the answer, parses it and holds the result back until the floor has passed.
 * An answer that cannot be read ends as unknown.
 */
#include "platform/wake_on_lan_status.h"

#include "core/channel/host_channel.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QVariantMap>

#include <exception>

namespace tavrimex {

QString wakeOnLanStatusName(WakeOnLanStatus status) {
    switch (status) {
    case WakeOnLanStatus::enabled:
        return QStringLiteral("enabled");
    case WakeOnLanStatus::disabled:
        return QStringLiteral("disabled");
    case WakeOnLanStatus::unsupported:
        return QStringLiteral("unsupported");
    case WakeOnLanStatus::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

WakeOnLanStatusResult wakeOnLanStatusFromAnswer(const QVariant& answer) {
    if (answer.typeId() != QMetaType::QVariantMap) {
        return {};
    }
    // A missing key gives an invalid QVariant, so the type check below rejects it just as it does
    // a number.
    const QVariant status = answer.toMap().value(QStringLiteral("status"));
    if (status.typeId() != QMetaType::QString) {
        return {};
    }
    const QString text = status.toString();
    if (text == QLatin1String("enabled")) {
        return {WakeOnLanStatus::enabled, WakeOnLanStatusMessage::enabled};
    }
    if (text == QLatin1String("disabled")) {
        return {WakeOnLanStatus::disabled, WakeOnLanStatusMessage::disabledWindows};
    }
    return {};
}

QCoro::Task<WakeOnLanStatusResult> queryWakeOnLanStatus(HostCallFn call, std::chrono::milliseconds floor) {
    QElapsedTimer started;
    started.start();
    WakeOnLanStatusResult result;
    try {
        result = wakeOnLanStatusFromAnswer(co_await call(ChannelMethod::getWakeOnLanStatus, QVariant()));
    } catch (const std::exception&) {
        result = {};
    }
    // A coarse timer may fire up to 5 % early; wait again for what is left (a few rounds at most).
    for (int round = 0; round < 8; ++round) {
        // With a floor of 1500 ms and an answer after 200 ms, 1300 ms are left to wait; an answer
        // after 1500 ms goes out at once.
        const auto left = floor - std::chrono::milliseconds(started.elapsed());
        if (left <= std::chrono::milliseconds(0)) {
            break;
        }
        co_await QCoro::sleepFor(left);
    }
    co_return result;
}

QCoro::Task<WakeOnLanStatusResult> queryWakeOnLanStatus(HostChannel& host) {
    // The lambda holds host by reference, so the channel must outlive the call.
    return queryWakeOnLanStatus([&host](ChannelMethod method, QVariant arguments) {
        return host.invokeMethod(method, std::move(arguments));
    });
}

} // namespace tavrimex
