/*
 * Sends power commands to paired devices, reads their status and wakes stored favourites,
 * recording the outcome of each command attempt in the history. A command needs a favourite with a
 * pair id, matched by fingerprint; without one, nothing is sent. When a sleep or similar request
 * loses its answer, the device is probed, and silence is taken as success. Remaining failures are
 * recorded first and then thrown, so callers need not write history themselves. Wake takes its own
 * path, using stored MAC addresses instead of a request to the peer.
 */
#include "network/commands/power_command_controller.h"

#include "core/async/settle.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/logging.h"
#include "core/network_log/network_log_notifier.h"
#include "core/records/mac_address.h"
#include "network/client/request_errors.h"
#include "network/commands/power_command_errors.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tavrimex {

namespace {

std::optional<int> historySeconds(const std::optional<std::int64_t>& seconds) {
    if (!seconds) {
        return std::nullopt;
    }
    // Clamped because a plain cast would change the value: 3000000000 is recorded as 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(*seconds, INT_MIN, INT_MAX));
}

QString target(const Device& device) {
    return logSafe(device.alias) + QStringLiteral(", ") + device.ip;
}

// Only a request that left completely can have reached the peer: a refused or unreachable
// connection proves nothing about the action, so it is never taken for success.
bool mayHaveArrived(const PeerRequestFailure& failure) {
    // An answer already settles the outcome, so there is nothing left to infer.
    if (failure.answer() || !failure.requestSent()) {
        return false;
    }
    return failure.kind() == PeerRequestFailureKind::receiveTimedOut ||
           failure.kind() == PeerRequestFailureKind::connectionFailed;
}

} // namespace

PowerCommandController::PowerCommandController(PowerCommandContext context) : m_context(std::move(context)) {
    // These three are used without further checks. The log, the registry, the clock and the wake
    // sender may be left empty and are tested at each use.
    Q_ASSERT(m_context.api && m_context.favorites && m_context.history);
}

void PowerCommandController::log(const QString& line) const {
    if (m_context.networkLog) {
        m_context.networkLog->appendNetworkLog(line);
    }
}

// Returns a copy, so callers can keep it across a co_await while the list of favourites changes.
std::optional<FavoriteDevice> PowerCommandController::findFavoriteFor(const Device& device) const {
    for (const FavoriteDevice& favorite : m_context.favorites->state()) {
        if (favorite.fingerprint == device.fingerprint) {
            return favorite;
        }
    }
    return std::nullopt;
}

bool PowerCommandController::isPaired(const Device& device) const {
    const std::optional<FavoriteDevice> favorite = findFavoriteFor(device);
    // A favourite can exist without a pair id; it is then known but not paired.
    return favorite && favorite->pairId;
}

// Ends in one of three results or an exception: notSent without a pairing, sent on an answer,
// inferred when silence proves the action. A 401 throws UnpairedDeviceError with the device and
// favourite, other failures PowerRequestError with the cause.
QCoro::Task<PowerCommandResult>
PowerCommandController::sendPowerCommand(PowerAction action, Device device, bool confirmed,
                                         std::optional<std::int64_t> seconds) {
    if (action == PowerAction::wake) {
        throw std::invalid_argument("action: Wake must be sent with wakeFavorite");
    }
    const std::optional<FavoriteDevice> found = findFavoriteFor(device);
    if (!found || !found->pairId) {
        co_return PowerCommandResult::notSent;
    }
    const FavoriteDevice favorite = *found;
    PowerActionDto dto;
    dto.pairId = *favorite.pairId;
    dto.action = action;
    // A supplied clock takes precedence over the system time, in milliseconds since the epoch.
    dto.ts = m_context.nowMs ? m_context.nowMs() : QDateTime::currentMSecsSinceEpoch();
    dto.confirmed = confirmed;
    dto.seconds = seconds;
    // Only the history gets the clamped number; the request carries the full 64-bit value.
    const std::optional<int> recordedSeconds = historySeconds(seconds);
    const QString wire = powerActionWireName(action);
    log(QStringLiteral("[TCP] Sending /POWER:%1 to %2").arg(wire, target(device)));

    // Settled rather than caught, because both outcomes await the history and co_await is not
    // allowed in a catch handler.
    const Settled<PeerAnswer> sent = co_await settle(m_context.api->sendPowerRequest(device, dto));
    const std::exception_ptr error = sent.failure();
    if (!error) {
        co_await m_context.history->recordOutgoingCommand(favorite, action, device.ip,
                                                          PowerHistoryResult::performed, recordedSeconds);
        log(QStringLiteral("[TCP] Dispatched /POWER:%1 to %2").arg(wire, target(device)));
        // Sleep, restart, shutdown and logout make the peer vanish, so the registry is warned;
        // after other actions silence stays meaningful.
        if (m_context.nearby && isGoingAway(action)) {
            m_context.nearby->expectOffline(device, action);
        }
        co_return PowerCommandResult::sent;
    }

    std::optional<PeerRequestFailure> failure;
    try {
        std::rethrow_exception(error);
    } catch (const PeerRequestFailure& f) {
        failure = f;
    } catch (...) {
    }
    if (failure && mayHaveArrived(*failure)) {
        const bool receiveTimedOut = failure->kind() == PeerRequestFailureKind::receiveTimedOut;
        const bool inferred =
            co_await inferPowerOutcome(action, favorite, receiveTimedOut, recordedSeconds, device);
        // inferPowerOutcome has already recorded the command as performed, so returning here
        // avoids a second, failed entry.
        if (inferred) {
            co_return PowerCommandResult::inferred;
        }
    }
    const QString code = failure ? classifyRequestError(*failure) : QStringLiteral("request-failed");
    // Stopping keep-awake when the peer reports "invalid-state" is recorded as ignored, not
    // failed. The error is still thrown, and stopRemoteKeepAwake turns it into a result.
    const PowerHistoryResult result =
        action == PowerAction::keepAwakeStop && code == QStringLiteral("invalid-state")
            ? PowerHistoryResult::ignored
            : PowerHistoryResult::failed;
    // Stays empty when no answer came, so the history entry then has a reason but no status.
    const std::optional<int> status = failure ? failure->statusCode() : std::nullopt;
    const std::optional<QString> reason = code;
    co_await m_context.history->recordOutgoingCommand(favorite, action, device.ip, result, recordedSeconds,
                                                      status, reason);
    log(QStringLiteral("[TCP] Failed /POWER:%1 to %2: %3")
            .arg(wire, target(device), logSafe(formatRequestError(error))));
    if (status == 401) {
        throw UnpairedDeviceError(device, favorite);
    }
    throw PowerRequestError(formatRequestError(error), error);
}

// Example: a restart is sent and the answer times out. If the probe gets no reply, the restart is
// recorded as performed and true is returned. If the device replies, nothing is recorded here and
// the caller treats the command as failed.
QCoro::Task<bool> PowerCommandController::inferPowerOutcome(PowerAction action, FavoriteDevice favorite,
                                                            bool receiveTimedOut, std::optional<int> seconds,
                                                            Device device) {
    // For an action that leaves the device running, a missing answer says nothing about success.
    if (!isGoingAway(action)) {
        co_return false;
    }
    // Done before the recheck, so the registry already expects silence when the device is asked. A
    // connection that broke does not take this step.
    if (receiveTimedOut && m_context.nearby) {
        m_context.nearby->expectOffline(device, action);
    }
    const bool stillThere = co_await recheckDevice(device);
    if (stillThere) {
        co_return false;
    }
    co_await m_context.history->recordOutgoingCommand(favorite, action, device.ip,
                                                      PowerHistoryResult::performed, seconds);
    log(QStringLiteral("[TCP] Inferred /POWER:%1 success for %2 after heartbeat miss")
            .arg(powerActionWireName(action), target(device)));
    co_return true;
}

// True means that the device answered. Without a registry it is probed directly, with its
// fingerprint passed along.
QCoro::Task<bool> PowerCommandController::recheckDevice(Device device) {
    bool answered = false;
    if (m_context.nearby) {
        answered = co_await m_context.nearby->recheckDevice(device);
    } else {
        const std::optional<Device> probed =
            co_await m_context.api->probeInfo(false, device.ip, device.port, device.fingerprint);
        answered = probed.has_value();
    }
    co_return answered;
}

// Treats "nothing was running" as an ordinary result. A peer that answers 400 with "Invalid
// keep-awake state" makes sendPowerCommand throw, the cause classifies as "invalid-state", and the
// caller gets nothingToStop.
QCoro::Task<KeepAwakeStopResult> PowerCommandController::stopRemoteKeepAwake(Device device) {
    try {
        const PowerCommandResult result = co_await sendPowerCommand(PowerAction::keepAwakeStop, device);
        co_return result == PowerCommandResult::notSent ? KeepAwakeStopResult::notSent
                                                        : KeepAwakeStopResult::stopped;
    } catch (const PowerRequestError& error) {
        if (classifyRequestError(error.cause()) != QStringLiteral("invalid-state")) {
            // A bare throw passes on the same exception with its cause intact.
            throw;
        }
    }
    co_return KeepAwakeStopResult::nothingToStop;
}

QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>>
PowerCommandController::fetchKeepAwakeStatus(Device device) {
    const std::optional<FavoriteDevice> favorite = findFavoriteFor(device);
    // An unpaired device is not contacted; the caller gets a default-constructed result.
    if (!favorite || !favorite->pairId) {
        co_return PeerQueryResult<RemoteKeepAwakeStatus>{};
    }
    PeerQueryResult<RemoteKeepAwakeStatus> result =
        co_await m_context.api->queryKeepAwake(device, *favorite->pairId);
    co_return result;
}

QCoro::Task<PeerQueryResult<bool>> PowerCommandController::fetchDisplayStatus(Device device) {
    const std::optional<FavoriteDevice> favorite = findFavoriteFor(device);
    if (!favorite || !favorite->pairId) {
        co_return PeerQueryResult<bool>{};
    }
    PeerQueryResult<bool> result = co_await m_context.api->queryDisplay(device, *favorite->pairId);
    co_return result;
}

// Needs a stored MAC address but no pair id, since the sleeping device is not asked for
// permission. With no address it throws before anything is sent or recorded.
QCoro::Task<> PowerCommandController::wakeFavorite(FavoriteDevice favorite) {
    const QStringList macs = macAddressesOf(favorite.macAddresses);
    const QString name = favorite.displayName();
    if (macs.isEmpty()) {
        throw CommandStateError(QStringLiteral("Wake is unavailable because no MAC address is stored for ") +
                                name);
    }
    log(QStringLiteral("[UDP] Sending Wake-on-LAN to %1: MAC %2, last IP %3")
            .arg(logSafe(name), logSafe(macsForLog(macs)), logSafe(favorite.ip)));
    // Settled so that the failed attempt can be written to the history with an awaited call before
    // the error goes on to the caller.
    const Settled<> woken = co_await settle(sendAndRecordWake(favorite, macs));
    if (woken.failed()) {
        const std::optional<QString> reason = QStringLiteral("request-failed");
        co_await m_context.history->recordOutgoingCommand(favorite, PowerAction::wake, favorite.ip,
                                                          PowerHistoryResult::failed, std::nullopt,
                                                          std::nullopt, reason);
        log(QStringLiteral("[UDP] Wake-on-LAN failed for %1: %2")
                .arg(logSafe(name), logSafe(formatRequestError(woken.failure()))));
        // Comes last, so the history and log already hold the failure when the caller sees the
        // original error.
        woken.rethrow();
    }
}

QCoro::Task<> PowerCommandController::sendAndRecordWake(FavoriteDevice favorite, QStringList macs) {
    WakeOnLanResult sent;
    if (m_context.wakeSender) {
        sent = co_await m_context.wakeSender(macs, favorite.ip);
    } else {
        sent = co_await sendWakeOnLan(macs, favorite.ip);
    }
    log(QStringLiteral("[UDP] Sent Wake-on-LAN to %1 via %2")
            .arg(logSafe(favorite.displayName()), sent.lines.join(QStringLiteral(", "))));
    // Performed means that the packets were sent. Wake-on-LAN has no acknowledgement, so this does
    // not show that the device woke up.
    co_await m_context.history->recordOutgoingCommand(favorite, PowerAction::wake, favorite.ip,
                                                      PowerHistoryResult::performed);
}

} // namespace tavrimex
