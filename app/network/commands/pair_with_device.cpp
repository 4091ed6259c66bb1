/*
 * Pairs this installation with a nearby device and stores the result as a favourite. A candidate
 * is built from the device and any favourite with its fingerprint, its details go out in the
 * request, and the peer's checked reply completes it before it is saved. Each early exit tells the
 * user why through the notices, and favourites are changed only at the last step. Failures of the
 * request itself go to a separate method, which may probe the device again before choosing its
 * notice.
 */
#include "network/commands/power_command_controller.h"

#include "core/async/settle.h"
#include "core/favorites/favorites_notifier.h"
#include "core/logging.h"
#include "core/settings/settings_notifier.h"
#include "network/client/request_errors.h"
#include "network/protocol/pair_id.h"

namespace tavrimex {

namespace {

UiNotice infoNotice(const QString& key, const QString& name) {
    return UiNotice::info(UiText{key, {{QStringLiteral("device"), name}}});
}

// The status is added as the "code" argument only when there is one, so a text that uses it must
// be given a status.
UiNotice errorNotice(const QString& key, const QString& name, std::optional<int> status = std::nullopt) {
    QVariantMap args{{QStringLiteral("device"), name}};
    if (status) {
        args.insert(QStringLiteral("code"), *status);
    }
    return UiNotice::failure(UiText{key, args});
}

UiNotice errorText(const QString& text) {
    return UiNotice::failure(UiText::plain(text));
}

void tell(const CommandNotices& notices, UiNotice notice) {
    // Calling an empty std::function throws std::bad_function_call, so a headless caller depends
    // on this check.
    if (notices) {
        notices(std::move(notice));
    }
}

// What identifies and locates the device comes from its current description, so a changed address
// or port replaces the old one. Names, the permissions granted to the peer and the hidden flag
// come from the existing favourite, so pairing again does not reset them.
FavoriteDevice candidateFor(const Device& device, const std::optional<FavoriteDevice>& existing) {
    FavoriteDevice candidate;
    // 128 random bits, like the identifiers the server hands out: a time-based UUID would
    // tell the peer when, and on which network card, it was made.
    candidate.id = newPairId();
    candidate.fingerprint = device.fingerprint;
    candidate.ip = device.ip;
    candidate.port = device.port;
    candidate.deviceType = device.deviceType;
    candidate.deviceModel = device.deviceModel;
    candidate.alias = existing ? existing->alias : device.alias;
    candidate.editedAlias = existing ? existing->editedAlias : std::nullopt;
    // Without Wake-on-LAN on the device, the candidate starts with no addresses taken over, even
    // if the favourite had some.
    if (device.allowWakeOnLan) {
        candidate.macAddresses = existing ? existing->macAddresses : device.macAddresses;
    }
    candidate.allowedPowerActions = existing ? existing->allowedPowerActions : kDefaultAllowedActions;
    candidate.remoteAllowedPowerActions =
        existing ? existing->remoteAllowedPowerActions : device.allowedPowerActions;
    candidate.hideDevice = existing ? existing->hideDevice : false;
    return candidate;
}

} // namespace

ConfirmRequest pairingConfirmation(const QString& deviceAlias) {
    ConfirmRequest request;
    request.title = UiText{QStringLiteral("pairDevice.title"), {{QStringLiteral("device"), deviceAlias}}};
    request.message = UiText{QStringLiteral("pairDevice.message"), {}};
    request.confirmLabel = QStringLiteral("pairDevice.confirm");
    return request;
}

// Device and notices are taken by value because the coroutine uses them after suspending, when a
// caller's references might no longer be valid.
QCoro::Task<PairingResult> PowerCommandController::pairWithDevice(Device device, CommandNotices notices) {
    const std::optional<FavoriteDevice> existing = findFavoriteFor(device);
    const QString name = existing ? existing->displayName() : device.alias;
    const QString alias = logSafe(device.alias);

    // The peer stores the port and alias sent here to reach this installation back; with
    // the server stopped they would be -1 and "-", and the pairing would be useless.
    const std::optional<RunningServerInfo> server = m_context.api->runningServer();
    if (!server) {
        log(QStringLiteral("[TCP] Not pairing with %1, %2: this installation's server is not running")
                .arg(alias, device.ip));
        tell(notices, errorNotice(QStringLiteral("serverFailureDialog.message"), name));
        co_return PairingResult::ownServerStopped;
    }

    FavoriteDevice candidate = candidateFor(device, existing);
    // Wake-on-LAN counts as allowed when no settings are supplied.
    const bool allowWake = m_context.settings ? m_context.settings->state().allowWakeOnLan : true;
    PairDto request;
    request.pairId = candidate.id;
    request.info.alias = server->alias;
    request.info.deviceModel = m_context.api->deviceInfo().deviceModel;
    request.info.deviceType = m_context.api->deviceInfo().deviceType;
    request.info.fingerprint = m_context.api->ownFingerprint();
    request.info.port = server->port;
    request.info.version = kProtocolVersion;
    request.info.allowWakeOnLan = allowWake;
    if (allowWake) {
        const QStringList macs = co_await m_context.api->localMacAddresses();
        // An empty list leaves the field unset rather than sending an empty set of addresses.
        if (!macs.isEmpty()) {
            request.info.macAddresses = macs;
        }
    }
    // Tells the peer which actions it may use here: those already granted to it, or the defaults
    // for a new favourite.
    request.info.allowedPowerActions = candidate.allowedPowerActions;

    log(QStringLiteral("[TCP] Sending /PAIR to %1, %2").arg(alias, device.ip));
    tell(notices, infoNotice(QStringLiteral("powerActions.pairingRequestSent"), name));
    // The failure is kept as a value so that it can be handled with co_await below; C++ forbids
    // co_await inside a catch handler.
    const Settled<PeerAnswer> answered = co_await settle(m_context.api->requestPairing(device, request));
    if (answered.failed()) {
        co_await reportPairingFailure(device, name, answered.failure(), notices);
        co_return PairingResult::failed;
    }
    const PeerAnswer& answer = answered.value();

    log(QStringLiteral("[TCP] Pairing response from %1: %2").arg(alias).arg(answer.status));
    // Only 200 carries on to the reply; another success status such as 204 ends the pairing too.
    if (answer.status != 200) {
        tell(notices, errorNotice(QStringLiteral("notifications.pairingError"), name, answer.status));
        co_return PairingResult::failed;
    }
    PairDto reply;
    try {
        if (!answer.isJsonObject()) {
            // Thrown to share the handler below, so a non-object body and a badly formed object
            // give the same notice.
            throw MappingError("PairDto: not an object");
        }
        reply = peerPairDtoFromJson(*answer.json);
    } catch (const MappingError&) {
        tell(notices, errorNotice(QStringLiteral("notifications.pairingInvalidResponse"), name));
        co_return PairingResult::failed;
    }
    // The reply must name the device that was asked, or the pairing would be saved for another
    // identity. Case is ignored: "AB12" and "ab12" match.
    if (reply.info.fingerprint.toLower() != device.fingerprint.toLower()) {
        log(QStringLiteral("[TCP] Pairing fingerprint mismatch from %1: expected %2, got %3")
                .arg(alias, logSafe(device.fingerprint), logSafe(reply.info.fingerprint)));
        tell(notices, errorNotice(QStringLiteral("notifications.pairingInvalidResponse"), name));
        co_return PairingResult::failed;
    }
    // Three cases: a reply with wake disabled clears the addresses, one with a list replaces them,
    // and one that allows wake but gives no list keeps the candidate's. A list that is present but
    // empty still counts as a replacement.
    std::optional<QStringList> macs;
    if (reply.info.allowWakeOnLan) {
        macs = reply.info.macAddresses ? reply.info.macAddresses : candidate.macAddresses;
    }
    // Holds just what the reply contained, so the log can say "none" although the candidate's
    // earlier addresses are kept.
    const QStringList answerMacs =
        reply.info.allowWakeOnLan ? reply.info.macAddresses.value_or(QStringList()) : QStringList();
    log(QStringLiteral("[TCP] Pairing Wake-on-LAN from %1: %2, MAC %3")
            .arg(alias, reply.info.allowWakeOnLan ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                 answerMacs.isEmpty() ? QStringLiteral("none")
                                      : logSafe(answerMacs.join(QStringLiteral(", ")))));

    // The pairing identifier comes from the reply, while candidate.id stays the one generated here
    // and sent in the request. The peer's permissions likewise replace the provisional ones set by
    // candidateFor.
    candidate.pairId = reply.pairId;
    candidate.macAddresses = macs;
    candidate.remoteAllowedPowerActions = reply.info.allowedPowerActions;
    // A favourite that cannot be saved means no pairing on this side, so the result is failed even
    // though the peer answered 200.
    try {
        AddFavoriteAction add{candidate};
        co_await m_context.favorites->dispatch(std::move(add));
    } catch (const std::exception& saveError) {
        const QString text = QString::fromUtf8(saveError.what());
        log(QStringLiteral("[TCP] Error while pairing with %1: %2").arg(alias, logSafe(text)));
        tell(notices, errorText(text));
        co_return PairingResult::failed;
    }
    tell(notices, infoNotice(QStringLiteral("powerActions.pairedWith"), name));
    co_return PairingResult::paired;
}

// The error must not be null, since it is rethrown to find its type. pairWithDevice calls this
// only after a failed request.
QCoro::Task<> PowerCommandController::reportPairingFailure(Device device, QString name,
                                                           std::exception_ptr error, CommandNotices notices) {
    const QString detail = formatRequestError(error);
    log(QStringLiteral("[TCP] Error while pairing with %1: %2").arg(logSafe(device.alias), logSafe(detail)));
    std::optional<PeerRequestFailure> failure;
    try {
        std::rethrow_exception(error);
    } catch (const PeerRequestFailure& f) {
        // Copied out of the handler because the recheck below has to be awaited, which a catch
        // block does not permit.
        failure = f;
    } catch (...) {
    }
    if (!failure) {
        tell(notices, errorText(detail));
        co_return;
    }
    const std::optional<int> status = failure->statusCode();
    // Comparing an empty optional with a number yields false, so failures without an answer pass
    // these three tests and reach the connection check.
    if (status == 403) {
        tell(notices, errorNotice(QStringLiteral("notifications.pairingDeclined"), name));
    } else if (status == 409) {
        tell(notices, errorNotice(QStringLiteral("notifications.pairingBusy"), name));
    } else if (status == 429) {
        // Told as information, not as an error: the notice says that approval is still awaited.
        tell(notices, infoNotice(QStringLiteral("powerActions.waitingForApproval"), name));
    } else if (!status && failure->kind() == PeerRequestFailureKind::connectionFailed) {
        // A broken connection does not show whether the device has gone, so it is asked once more.
        // If it answers, the original error is shown; if not, the user is told that it is offline.
        const bool stillThere = co_await recheckDevice(device);
        tell(notices, stillThere ? errorText(detail)
                                 : errorNotice(QStringLiteral("notifications.deviceOffline"), name));
    } else {
        tell(notices, errorText(name + QStringLiteral(": ") + detail));
    }
}

} // namespace tavrimex
