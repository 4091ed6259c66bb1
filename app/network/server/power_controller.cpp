/*
 * Checks incoming power requests and status queries, carries out what the sender may ask for, and
 * turns the result into an HTTP answer, log lines, notices and a history entry. handlePowerRequest
 * validates and accepts a request, then performPowerRequest runs carryOut, either at once or, for
 * an action that takes the computer away, after the answer is sent. Refusals and failures that
 * have a row in the outcome table go through answerOutcome, which reads everything it needs from
 * that row. The controller may be destroyed during a wait, so code that uses its members after
 * waiting on the host or keep-awake first checks a watch on m_lifetime.
 */
#include "network/server/power_controller.h"

#include "core/async/detach.h"
#include "core/async/exception_text.h"
#include "core/async/settle.h"
#include "core/logging.h"
#include "network/protocol/api_route.h"
#include "network/protocol/power_action_dto.h"
#include "network/server/body_reading.h"
#include "network/server/json_response.h"
#include "network/server/power_notices.h"
#include "network/server/router.h"

#include <algorithm>
#include <limits>

namespace tavrimex {

namespace {

const QString kUnpaired = QStringLiteral("Unpaired devices");

// Either permission is enough: a device that may only switch the display off can still ask whether
// it is on.
bool mayQueryDisplay(const FavoriteDevice& favorite) {
    return isActionAllowed(favorite.allowedPowerActions, PowerAction::displayOn) ||
           isActionAllowed(favorite.allowedPowerActions, PowerAction::displayOff);
}

bool mayQueryKeepAwake(const FavoriteDevice& favorite) {
    return isActionAllowed(favorite.allowedPowerActions, PowerAction::keepAwake) ||
           isActionAllowed(favorite.allowedPowerActions, PowerAction::keepAwakeStop);
}

// Picks the detail of the error notice shown to the user: none posts no notice, reasonText derives
// the detail from the row's reason, and errorText shows the failure's own text.
enum class Notice { none, reasonText, errorText };

// The row's %1, %2 and %3 filled in one pass, so a name or an error text holding "%2" stays
// as it is; a row need not use all three.
QString fill(const char* pattern, const QString& first, const QString& second, const QString& third = {}) {
    const QString text = QString::fromLatin1(pattern);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '%' at the very end gets a null character as its successor, which fails the digit
        // test, so the '%' is copied as it is. The same happens to "%4", which is outside the
        // range.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (text.at(i) == QLatin1Char('%') && next >= QLatin1Char('1') && next <= QLatin1Char('3')) {
            out += next == QLatin1Char('1') ? first : next == QLatin1Char('2') ? second : third;
            // Skips the digit as well, so "%2 failed" with "Restart" as the second text gives
            // "Restart failed".
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// Clamps instead of letting the conversion wrap: 3000000000 is recorded as 2147483647. A missing
// duration stays missing and does not become 0.
std::optional<int> recordedSeconds(std::optional<std::int64_t> seconds) {
    if (!seconds) {
        return std::nullopt;
    }
    return int(
        std::clamp<std::int64_t>(*seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Without a sender the alias, fingerprint and device type keep their defaults, so the entry of a
// malformed or mismatched request identifies its origin by the IP address alone.
PowerHistoryEntry incomingEntry(PowerAction action, PowerHistoryResult result, const QString& ip,
                                const std::optional<FavoriteDevice>& sender,
                                std::optional<std::int64_t> seconds) {
    PowerHistoryEntry entry;
    entry.action = action;
    entry.direction = PowerHistoryDirection::incoming;
    entry.result = result;
    entry.ip = ip;
    if (sender) {
        entry.alias = sender->displayName();
        entry.fingerprint = sender->fingerprint;
        entry.deviceType = sender->deviceType;
    }
    entry.seconds = recordedSeconds(seconds);
    return entry;
}

// A history the store cannot take (a full disk) must not turn the answer into a failure.
QCoro::Task<> recordQuietly(PowerHistorySink* history, PowerHistoryEntry entry) {
    if (!history) {
        co_return;
    }
    // The call and the wait are both inside the try, so a sink that throws before it hands back
    // its task is caught like one that fails while writing.
    try {
        QCoro::Task<> write = history->recordIncoming(QList<PowerHistoryEntry>{std::move(entry)});
        co_await write;
    } catch (...) {
        qCWarning(lcPowerController).noquote()
            << withError(QStringLiteral("Failed to record a power request in the history"),
                         exceptionText(std::current_exception()));
    }
}

} // namespace

QCoro::Task<> announceExitBeforeGoingAway(ExitAnnouncer* announcer) {
    if (!announcer) {
        qCInfo(lcMulticast).noquote() << QStringLiteral("No exit announcer attached; peers are not told");
        co_return;
    }
    try {
        co_await announcer->sendExitAnnouncement();
    } catch (const std::exception& e) {
        qCWarning(lcMulticast).noquote()
            << withError(QStringLiteral("Failed to send the exit announcement"), QString::fromUtf8(e.what()));
    }
}

// The refusal recorder gets the same history sink that recordQuietly uses, so refused and accepted
// requests end up in one history and differ only in how their writes are paced.
PowerController::PowerController(PowerPorts ports, const MonotonicClock& clock,
                                 std::chrono::milliseconds refusalWriteGap)
    : m_env(ports), m_throttle(clock), m_refusals(ports.history, refusalWriteGap) {}

// The handlers capture this without a lifetime check, so the router must not call them once the
// controller is destroyed.
void PowerController::registerRoutes(Router& router) {
    router.add("GET", apiRoutePath(ApiRoute::display),
               [this](HttpRequest r) { return handleDisplayRequest(std::move(r)); });
    router.add("GET", apiRoutePath(ApiRoute::keepAwake),
               [this](HttpRequest r) { return handleKeepAwakeRequest(std::move(r)); });
    router.addWithSegment("POST", apiRoutePath(ApiRoute::power), [this](HttpRequest r, QString segment) {
        return handlePowerRequest(std::move(r), std::move(segment));
    });
}

// Gives nothing for a missing identifier, an unknown one, a favorite that is not paired, or a
// certificate that does not match. The callers answer all four with the same 401, so the requester
// cannot tell which check failed.
std::optional<FavoriteDevice> PowerController::pairedSender(const std::optional<QString>& pairId,
                                                            const HttpRequest& request) const {
    if (!pairId) {
        return std::nullopt;
    }
    auto favorite = m_env.peers->favoriteById(*pairId);
    if (!favorite || !favorite->pairId) {
        return std::nullopt;
    }
    // The pairing identifier travels in every request; only the paired device's own
    // certificate proves the request comes from it.
    if (!certificateMatches(request, favorite->fingerprint)) {
        return std::nullopt;
    }
    return favorite;
}

QCoro::Task<HttpResponse> PowerController::handleDisplayRequest(HttpRequest request) {
    const auto sender = pairedSender(request.queryValue(QStringLiteral("pairId")), request);
    // Identity is checked before permission, so an unpaired device gets 401 and never learns from
    // a 403 what a paired device is allowed to do.
    if (!sender) {
        co_return errorResponse(401, kUnpaired);
    }
    if (!mayQueryDisplay(*sender)) {
        co_return errorResponse(403, QStringLiteral("No permission for display"));
    }
    // A failing host call escapes: the server layer answers 500.
    const std::optional<bool> displayOn = co_await m_env.host->queryDisplayOn();
    // The peer can receive three values: true, false, or null when the host call gives no state.
    co_return jsonResponse(200, Json{{"displayOn", displayOn ? Json(*displayOn) : Json(nullptr)}});
}

QCoro::Task<HttpResponse> PowerController::handleKeepAwakeRequest(HttpRequest request) {
    const auto sender = pairedSender(request.queryValue(QStringLiteral("pairId")), request);
    if (!sender) {
        co_return errorResponse(401, kUnpaired);
    }
    if (!mayQueryKeepAwake(*sender)) {
        co_return errorResponse(403, QStringLiteral("No permission for keep-awake"));
    }
    const KeepAwakeStatus status = m_env.keepAwake->status();
    // active is derived from the end time, so the two fields cannot contradict each other: either
    // active is true and endsAt has a value, or active is false and endsAt is null.
    co_return jsonResponse(200, Json{{"active", status.endsAtMs.has_value()},
                                     {"endsAt", status.endsAtMs ? Json(*status.endsAtMs) : Json(nullptr)}});
}

// One row per outcome of a power request other than success. The texts take the wire name
// as %1, the sender's name as %2 and the failure's text as %3; the answer's message takes the
// localized action label as %2 instead.
struct PowerController::OutcomeRow {
    Outcome outcome;
    PowerHistoryResult result;
    const char* reason;
    // The status written to the history, separate from the one sent. Rows that leave it empty,
    // such as failed, answer 500 while their entry has no status code.
    std::optional<int> recordedStatus;
    // Refused before the request was accepted, so anyone may cause it as often as they like:
    // its entry goes through the refusal recorder.
    bool beforeAcceptance = false;
    const char* logLine = nullptr;
    // Goes to the application log with the error text appended by withError, so unlike logLine it
    // needs no %3. Null means no warning.
    const char* warning = nullptr;
    Notice notice = Notice::none;
    int status;
    const char* message;
    // When set, the answer is built with this machine-readable code next to the message; when
    // null, a plain error response is sent.
    const char* code = nullptr;
};

const PowerController::OutcomeRow& PowerController::outcomeRow(Outcome outcome) {
    using O = Outcome;
    using R = PowerHistoryResult;
    // Designated initializers must follow the order in which OutcomeRow declares its fields, but
    // the rows themselves may stand in any order because the lookup compares the outcome.
    static constexpr OutcomeRow kRows[] = {
        {.outcome = O::malformed,
         .result = R::ignored,
         .reason = "malformed",
         .recordedStatus = 400,
         .beforeAcceptance = true,
         .status = 400,
         .message = "Request body malformed"},
        {.outcome = O::actionMismatch,
         .result = R::ignored,
         .reason = "action-mismatch",
         .recordedStatus = 400,
         .beforeAcceptance = true,
         .status = 400,
         .message = "Power action mismatch"},
        {.outcome = O::rateLimit,
         .result = R::ignored,
         .reason = "rate-limit",
         .recordedStatus = 429,
         .beforeAcceptance = true,
         .logLine = "[TCP] Rejected /POWER:%1 from %2: rate limit",
         .notice = Notice::reasonText,
         .status = 429,
         .message = "Too many power requests"},
        {.outcome = O::noPermission,
         .result = R::ignored,
         .reason = "no-permission",
         .recordedStatus = 403,
         .beforeAcceptance = true,
         .logLine = "[TCP] Rejected /POWER:%1 from %2: no permission",
         .notice = Notice::reasonText,
         .status = 403,
         .message = "No permission for %1"},
        {.outcome = O::invalidDuration,
         .result = R::ignored,
         .reason = "invalid-duration",
         .recordedStatus = 400,
         .beforeAcceptance = true,
         .notice = Notice::reasonText,
         .status = 400,
         .message = "Invalid keep-awake duration"},
        {.outcome = O::keepAwakeStopFailed,
         .result = R::failed,
         .reason = "server-error",
         .logLine = "[POWER] Failed to stop keep awake before %1 from %2: %3",
         .warning = "Failed to stop keep awake before %1",
         .notice = Notice::errorText,
         .status = 500,
         .message = "%2 failed"},
        {.outcome = O::invalidState,
         .result = R::ignored,
         .reason = "invalid-state",
         .recordedStatus = 409,
         .logLine = "[POWER] Ignored %1 from %2: invalid state",
         .notice = Notice::reasonText,
         .status = 409,
         .message = "Invalid keep-awake state",
         .code = "invalid-state"},
        {.outcome = O::unsupported,
         .result = R::failed,
         .reason = "unsupported",
         .recordedStatus = 501,
         .logLine = "[POWER] Unsupported %1 from %2: %3",
         .warning = "Power action unsupported: %1",
         .notice = Notice::reasonText,
         .status = 501,
         .message = "%2 is not supported on this platform"},
        {.outcome = O::failed,
         .result = R::failed,
         .reason = "server-error",
         .logLine = "[POWER] Failed %1 from %2: %3",
         .warning = "Power action failed: %1",
         .notice = Notice::errorText,
         .status = 500,
         .message = "%2 failed"},
    };
    static_assert(
        [] {
            // The loop ends at O::failed, so that must stay the last enumerator; one added after
            // it would not be looked for here. With nine outcomes the values run from 0 to 8, each
            // must match one row, and the size check then demands nine rows.
            for (std::size_t value = 0; value <= std::size_t(O::failed); ++value) {
                if (std::count_if(std::begin(kRows), std::end(kRows),
                                  [value](const OutcomeRow& row) { return row.outcome == O(value); }) != 1) {
                    return false;
                }
            }
            return std::size(kRows) == std::size_t(O::failed) + 1;
        }(),
        "exactly one row per outcome");
    for (const OutcomeRow& row : kRows) {
        if (row.outcome == outcome) {
            return row;
        }
    }
    // The static_assert rules this out for the named outcomes, so only a value outside the enum
    // gets here. Where the assertion is compiled out, the last row answers.
    Q_ASSERT_X(false, "outcomeRow", "an outcome without its row");
    return kRows[std::size(kRows) - 1];
}

QCoro::Task<HttpResponse> PowerController::answerOutcome(Outcome outcome, PowerAction action, QString ip,
                                                         std::optional<FavoriteDevice> sender,
                                                         std::optional<std::int64_t> seconds, QString error) {
    // The row has static storage, so the reference stays valid across the waits below.
    const OutcomeRow& row = outcomeRow(outcome);
    const QString wire = powerActionWireName(action);
    // This escaped name is for log lines; the notice further down uses the sender's display name
    // directly. It is empty when the sender is not known.
    const QString name = sender ? logSafe(sender->displayName()) : QString();
    // Everything that reaches through the ports happens before the wait for the history: the
    // server (and this controller) may be gone once it is written.
    if (row.warning) {
        qCWarning(lcPowerController).noquote() << withError(fill(row.warning, wire, name), error);
    }
    if (row.logLine) {
        m_env.networkLog->appendNetworkLog(fill(row.logLine, wire, name, logSafe(error)));
    }
    if (sender && row.notice != Notice::none) {
        const UiText detail = row.notice == Notice::reasonText ? reasonNotice(QString::fromLatin1(row.reason))
                                                               : UiText::plain(error);
        m_env.notices->postError(commandFailedNotice(action, sender->displayName(), detail));
    }
    // The label is looked up only for 5xx rows, because theirs are the messages that use %2. A 4xx
    // message with %2 in it would get an empty text there; the 403 row uses %1, the wire name,
    // instead.
    const QString label = row.status >= 500 ? m_env.notices->actionLabel(action) : QString();
    const QString message = fill(row.message, wire, label);
    HttpResponse answer = row.code
                              ? jsonResponse(row.status, std::nullopt, message, QString::fromLatin1(row.code))
                              : errorResponse(row.status, message);

    // The answer is complete by now, so nothing after the history write has to reach through the
    // ports to build it.
    PowerHistoryEntry entry = incomingEntry(action, row.result, ip, sender, seconds);
    entry.statusCode = row.recordedStatus;
    entry.reason = QString::fromLatin1(row.reason);
    if (row.beforeAcceptance) {
        co_await m_refusals.record(std::move(entry));
    } else {
        co_await recordQuietly(m_env.history, std::move(entry));
    }
    co_return answer;
}

// Unlike the entries made in answerOutcome, a performed one gets neither a status code nor a
// reason.
QCoro::Task<> PowerController::recordPerformed(PowerAction action, QString ip, FavoriteDevice sender,
                                               std::optional<std::int64_t> seconds) {
    PowerHistoryEntry entry = incomingEntry(action, PowerHistoryResult::performed, ip, sender, seconds);
    co_await recordQuietly(m_env.history, std::move(entry));
}

// An unpaired request leaves this network log line as its trace here: it gets no history entry and
// no notice, and the caller sends the 401.
void PowerController::logUnpairedRejection(const QString& what, const QString& ip) {
    m_env.networkLog->appendNetworkLog(QStringLiteral("[TCP] Rejected %1 from %2: unpaired").arg(what, ip));
}

void PowerController::notifyReceived(const FavoriteDevice& sender, PowerAction action) {
    m_env.notices->postInfo(commandReceivedNotice(action, sender.displayName()));
}

QCoro::Task<HttpResponse> PowerController::handlePowerRequest(HttpRequest request, QString segment) {
    const auto pathAction = powerActionFromWireName(segment);
    // wake is a valid wire name but is not served by this route, so it gets the same 404 as an
    // unknown name.
    if (!pathAction || *pathAction == PowerAction::wake) {
        co_return errorResponse(404, QStringLiteral("Unknown power action"));
    }
    const PowerAction action = *pathAction;
    const QString wire = powerActionWireName(action);
    const QString ip = request.remoteAddressText();
    const auto body = readBodyLimited(request);
    // Refused before anything is parsed; like the 404 above, this answer has no table row and
    // leaves no history entry.
    if (!body) {
        co_return errorResponse(413, QStringLiteral("Request body too large"));
    }
    const std::optional<FavoriteDevice> nobody;
    const std::optional<std::int64_t> noSeconds;
    PowerActionDto dto;
    // A coroutine cannot co_await inside a catch block, so the handler only sets this flag and the
    // outcome is answered after it. An exception of another type than MappingError is not treated
    // as malformed and leaves the handler.
    bool malformed = false;
    try {
        dto = powerActionDtoFromJson(json::parse(*body));
    } catch (const MappingError&) {
        malformed = true;
    }
    if (malformed) {
        co_return co_await answerOutcome(Outcome::malformed, action, ip, nobody, noSeconds);
    }
    // The action stands both in the path and in the body and the two must agree: a request to the
    // restart path whose body says shutdown gets 400 and nothing runs.
    if (dto.action != action) {
        co_return co_await answerOutcome(Outcome::actionMismatch, action, ip, nobody, noSeconds);
    }
    const std::optional<FavoriteDevice> sender = pairedSender(dto.pairId, request);
    if (!sender) {
        logUnpairedRejection(QStringLiteral("/POWER:") + wire, ip);
        co_return errorResponse(401, kUnpaired);
    }
    // The throttle, permission and duration checks and the acceptance run without a
    // pause, so of two requests of one device that arrive together only one is accepted.
    if (!m_throttle.mayAccept(sender->id)) {
        co_return co_await answerOutcome(Outcome::rateLimit, action, ip, sender, noSeconds);
    }
    if (!isActionAllowed(sender->allowedPowerActions, action)) {
        co_return co_await answerOutcome(Outcome::noPermission, action, ip, sender, noSeconds);
    }
    // A missing duration counts as invalid, and both limits are themselves allowed. Other actions
    // skip this check whatever seconds they carry.
    if (action == PowerAction::keepAwake &&
        (!dto.seconds || *dto.seconds < kKeepAwakeMinSeconds || *dto.seconds > kKeepAwakeMaxSeconds)) {
        // Passes on the duration that was asked for, so the history shows the refused value; the
        // earlier refusals record none.
        co_return co_await answerOutcome(Outcome::invalidDuration, action, ip, sender, dto.seconds);
    }
    // Nothing takes this back later, so an accepted request counts against the device's rate even
    // when the action then fails.
    m_throttle.accept(sender->id);
    m_env.networkLog->appendNetworkLog(
        QStringLiteral("[TCP] Allowed /POWER:%1 from %2, %3").arg(wire, logSafe(sender->displayName()), ip));
    // Only keep-awake acts on the duration, but every outcome from here on records what the
    // request carried.
    const std::optional<std::int64_t> seconds = dto.seconds;

    if (!isGoingAway(action)) {
        // The computer stays up, so the peer waits for the real result, and true asks for the
        // received notice once the action has succeeded.
        co_return co_await performPowerRequest(action, ip, seconds, *sender, true);
    }
    // A keep-awake still running would hold the computer up; one that cannot be ended
    // fails the request before anything is announced.
    const auto alive = m_lifetime.watch();
    // settle turns an exception into a value, so the lifetime check can come before the failure is
    // handled. If the controller is gone, the 503 is built without touching any member.
    const Settled<> stopped = co_await settle(m_env.keepAwake->stopBeforePowerAction(action));
    if (!alive) {
        co_return jsonResponse(503);
    }
    if (stopped.failed()) {
        // Returning here means no received notice, no exit announcement and no host call; the
        // sender gets a 500 and the user an error notice.
        co_return co_await answerOutcome(Outcome::keepAwakeStopFailed, action, ip, sender, seconds,
                                         exceptionText(stopped.failure()));
    }
    // Posted now because the computer may be gone once the action has run; the deferred call below
    // passes false so that the notice does not appear twice.
    notifyReceived(*sender, action);
    // Says accepted, not performed, since the outcome is still open. A failure after this point
    // shows up in the logs, the notice and the history, but no longer reaches the peer.
    HttpResponse response = jsonResponse(200, Json{{"accepted", true}});
    // The peer must have its answer before this computer goes away, so the exit
    // announcement and the host call start only once the answer is flushed.
    response.afterSent = [this, alive = m_lifetime.watch(), action, ip, seconds, sender = *sender] {
        if (alive) {
            // No one waits for this task, so the response that performPowerRequest returns is
            // discarded.
            detach(performPowerRequest(action, ip, seconds, sender, false));
        }
    };
    co_return response;
}

// Carries out an accepted request and reports on it. The parameters are taken by value because the
// coroutine outlives the expression that starts it, notably when it is detached.
QCoro::Task<HttpResponse> PowerController::performPowerRequest(PowerAction action, QString ip,
                                                               std::optional<std::int64_t> seconds,
                                                               FavoriteDevice sender, bool notify) {
    // The server may stop (and this controller go) while the host or the history works; from
    // then on nobody can be answered, notified or logged to through it.
    const auto alive = m_lifetime.watch();
    const Settled<bool> done = co_await settle(carryOut(action, seconds, sender));
    if (!alive) {
        co_return jsonResponse(503);
    }
    const std::optional<FavoriteDevice> from = sender;
    // A true value means that a keep-awake stop found nothing to stop, which is answered with 409.
    // ok() is tested first because a failed result holds an exception instead of a value.
    if (done.ok() && done.value()) {
        co_return co_await answerOutcome(Outcome::invalidState, action, ip, from, seconds);
    }
    if (done.failed()) {
        // The exception's type decides the answer: PowerActionUnsupported gives 501, anything else
        // 500.
        const Outcome outcome = done.is<PowerActionUnsupported>() ? Outcome::unsupported : Outcome::failed;
        co_return co_await answerOutcome(outcome, action, ip, from, seconds, exceptionText(done.failure()));
    }
    co_await recordPerformed(action, ip, sender, seconds);
    // Writing the history is another wait, so the check is repeated before m_env is used. The
    // action has already been performed at this point, even though the answer is then 503.
    if (!alive) {
        co_return jsonResponse(503);
    }
    m_env.networkLog->appendNetworkLog(QStringLiteral("[POWER] Dispatched %1 from %2")
                                           .arg(powerActionWireName(action), logSafe(sender.displayName())));
    if (notify) {
        notifyReceived(sender, action);
    }
    co_return jsonResponse(200, Json{{"performed", true}});
}

// Failures leave as exceptions, which performPowerRequest sorts into outcomes; the returned bool
// carries only the invalid-state case, so every action but keepAwakeStop gives false.
QCoro::Task<bool> PowerController::carryOut(PowerAction action, std::optional<std::int64_t> seconds,
                                            FavoriteDevice sender) {
    const auto alive = m_lifetime.watch();
    switch (action) {
    case PowerAction::keepAwake:
        // handlePowerRequest has already refused a keep-awake without a duration, so a request
        // that came through it never falls back to 0 here.
        co_await m_env.keepAwake->start(seconds.value_or(0), sender.displayName());
        break;
    case PowerAction::keepAwakeStop: {
        // The result is inverted: stop() reporting that it ended a keep-awake gives false, a
        // normal success, and stop() finding none gives true.
        const bool stopped = co_await m_env.keepAwake->stop();
        co_return !stopped;
    }
    case PowerAction::sleep:
    case PowerAction::restart:
    case PowerAction::shutdown:
    case PowerAction::logout:
        // Peers are told before the host call, since afterwards this computer may no longer be
        // able to send anything.
        co_await announceExitBeforeGoingAway(m_env.exitAnnouncer);
        // Sending the announcement is a wait, and m_env belongs to the controller, so going on to
        // the host call without this check could use a destroyed object.
        if (!alive) {
            // The caller sees the controller gone and answers for it.
            co_return false;
        }
        co_await m_env.host->executeLocalPowerAction(action);
        break;
    // Actions not named above go straight to the host, with no exit announcement.
    default:
        co_await m_env.host->executeLocalPowerAction(action);
        break;
    }
    co_return false;
}

} // namespace tavrimex
