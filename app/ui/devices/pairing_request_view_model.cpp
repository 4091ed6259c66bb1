/*
 * Takes a copy of the request that is waiting when the page is made and carries it through
 * editing, approving, declining or dismissing, flows that stop at once when the request is already
 * answered. Each server state change is compared with that copy by request id, which decides
 * whether the page still counts as waiting. Approval marks the request answered only after the
 * store succeeded, while declining marks it before its call, so neither can be followed by a
 * second answer from this page. The edit and approve flows watch a lifetime token, because the
 * page can be destroyed while they are suspended.
 */
#include "ui/devices/pairing_request_view_model.h"

#include "core/async/exception_text.h"
#include "core/async/settle.h"
#include "network/server/server_state.h"
#include "translations.h"
#include "ui/devices/catalogue_text.h"

namespace tavrimex {

namespace {

// Outside the coroutines, which build no initializer list: the GCC 12 coroutine rules in the README.
QString pairedText(const Translations& texts, const QString& name) {
    return texts.text(QStringLiteral("notifications.pairedWith"), {{QStringLiteral("device"), name}});
}

QString storeFailedText(const Translations& texts, const QString& error) {
    return catalogueText(texts, QStringLiteral("pairingRequest.storeFailed"),
                         QStringLiteral("Could not save the device: {error}"),
                         {{QStringLiteral("error"), error}});
}

} // namespace

// Separators are dropped and case is levelled before grouping, so "AB:12:CD:34:EF" becomes "ab12
// cd34 ef"; the last group may be short, and text without hex digits gives an empty string.
QString shortFingerprint(const QString& fingerprint) {
    QString digits;
    for (QChar c : fingerprint) {
        // The range test must come first: isxdigit is undefined for values beyond unsigned char,
        // and a QChar can hold those.
        if (c.unicode() < 128 && isxdigit(c.unicode())) {
            digits += c.toLower();
        }
    }
    QStringList groups;
    for (int i = 0; i < std::min<qsizetype>(digits.size(), kShownFingerprintDigits); i += 4) {
        groups << digits.mid(i, 4);
    }
    QString text = groups.join(u' ');
    // Exactly 16 digits are shown whole without the ellipsis; from 17 on it marks the cut.
    if (digits.size() > kShownFingerprintDigits) {
        text += QStringLiteral(" \u2026");
    }
    return text;
}

PairingRequestViewModel::PairingRequestViewModel(const ServerStateValue& serverState,
                                                 DevicesDialogPorts dialogs, DevicesNetworkPorts network,
                                                 TextSource texts, QObject* parent)
    : QObject(parent), m_serverState(serverState), m_dialogs(std::move(dialogs)),
      m_network(std::move(network)), m_texts(std::move(texts)) {
    const auto& state = serverState.state();
    // Without a response handler nobody could take the answer, so the candidate stays empty and
    // the edit, approve and decline flows return at once.
    if (state && state->pairResponseHandler && state->pairCandidate) {
        m_candidate = state->pairCandidate;
    }
    if (m_network.ownFingerprint) {
        m_ownFingerprint = shortFingerprint(m_network.ownFingerprint());
    }
    // Called directly once, since a request that is already waiting brings no change signal of its
    // own.
    followServerState();
    connect(&serverState, &StateHolder::changed, this, &PairingRequestViewModel::followServerState);
    connect(this, &PairingRequestViewModel::errorChanged, this, &PairingRequestViewModel::statusChanged);
    connect(this, &PairingRequestViewModel::waitingChanged, this, &PairingRequestViewModel::statusChanged);
}

PairingRequestViewModel::~PairingRequestViewModel() = default;

// Also called by the flows after they set m_answered, which is no part of the server state and so
// would not trigger an update by itself.
void PairingRequestViewModel::followServerState() {
    const auto& state = m_serverState.state();
    // The same request: a new one, even from the same peer, has a new id.
    const bool waiting = !m_answered && m_candidate && state && state->pairResponseHandler &&
                         !state->pairResponseHandler->isClosed() && state->pairCandidate &&
                         state->pairCandidate->id == m_candidate->id;
    if (waiting != m_waiting) {
        m_waiting = waiting;
        emit waitingChanged();
    }
}

QString PairingRequestViewModel::statusText() const {
    if (!m_error.isEmpty()) {
        return m_error;
    }
    // An answered request has stopped waiting too, but must not be reported as expired.
    return m_candidate && !m_waiting && !m_answered ? expiredText() : QString();
}

QString PairingRequestViewModel::displayName() const {
    return m_candidate ? m_candidate->displayName() : QString();
}

QString PairingRequestViewModel::address() const {
    return m_candidate ? m_candidate->ip : QString();
}

QString PairingRequestViewModel::fingerprint() const {
    return m_candidate ? shortFingerprint(m_candidate->fingerprint) : QString();
}

int PairingRequestViewModel::deviceType() const {
    return int(m_candidate ? m_candidate->deviceType : DeviceType::unknown);
}

bool PairingRequestViewModel::compact() const {
    // With a title bar of 56 and a minimum content of 550, a height of 605 is compact and 606 is
    // not. The initial height of 0 counts as compact.
    return m_availableHeight - kPairingPageTitleBarHeight < kPairingPageRoomyMinContent;
}

void PairingRequestViewModel::setAvailableHeight(int height) {
    if (height != m_availableHeight) {
        m_availableHeight = height;
        emit layoutChanged();
    }
}

void PairingRequestViewModel::setError(QString text) {
    if (text != m_error) {
        m_error = std::move(text);
        emit errorChanged();
    }
}

void PairingRequestViewModel::setBusy(bool busy) {
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

QString PairingRequestViewModel::expiredText() const {
    return catalogueText(m_texts(), QStringLiteral("pairingRequest.expired"),
                         QStringLiteral("This pairing request has expired."));
}

QCoro::Task<> PairingRequestViewModel::editPermissionsFlow() {
    if (!m_candidate || m_answered || m_busy) {
        co_return;
    }
    const auto alive = m_alive.watch();
    const std::optional<FavoriteDevice> edited = co_await m_dialogs.allowedActions(*m_candidate);
    // The token is tested before m_answered, because that member no longer exists once the page is
    // destroyed. A dialog that returned nothing leaves the candidate as it was.
    if (!edited || !alive.alive() || m_answered) {
        co_return;
    }
    // Only what the dialog edits; identity and address stay the server's.
    m_candidate->editedAlias = edited->editedAlias;
    m_candidate->allowedPowerActions = edited->allowedPowerActions;
    m_candidate->hideDevice = edited->hideDevice;
    emit candidateChanged();
}

QCoro::Task<> PairingRequestViewModel::approveFlow() {
    if (!m_candidate || m_answered || m_busy) {
        co_return;
    }
    if (!m_waiting) {
        setError(expiredText());
        co_return;
    }
    setBusy(true);
    setError({});
    // This and the next locals live in the coroutine frame, so the code after the suspension can
    // still decline or show the toast when the page and its members are gone.
    const FavoriteDevice candidate = *m_candidate;
    const auto infoToast = m_dialogs.infoToast;
    const QString paired = pairedText(m_texts(), candidate.displayName());
    const auto answer = m_network.answerPairing;
    const auto alive = m_alive.watch();
    // The failure is kept as a value because C++ forbids co_await inside a catch handler, and the
    // failure path below has to await a decline.
    const Settled<PairingAnswerResult> result = co_await settle(answer(true, candidate));
    if (result.failed() && (!alive.alive() || m_dismissed)) {
        // The page went away while the approval was being stored: nobody is left to retry
        // or decline, so decline now rather than leave the peer waiting out its time.
        if (alive.alive()) {
            // Set before the decline is sent, so that a page still alive cannot start another
            // answer meanwhile.
            m_answered = true;
            setBusy(false);
        }
        try {
            co_await answer(false, candidate);
        } catch (...) {
        }
        co_return;
    }
    // Reached with a dead page only when the call did not fail, so there is nothing to decline and
    // no page to update.
    if (!alive.alive()) {
        co_return;
    }
    setBusy(false);
    if (result.failed()) {
        // Nothing answered: the user can try again, decline or close the page.
        setError(storeFailedText(m_texts(), exceptionText(result.failure())));
        co_return;
    }
    if (result.value() == PairingAnswerResult::notWaiting) {
        followServerState();
        setError(expiredText());
        co_return;
    }
    // Must precede both calls below: the waiting flag then drops without an expiry text, and a
    // dismiss set off by closing the page returns early instead of declining an approved request.
    m_answered = true;
    followServerState();
    emit closeRequested();
    if (infoToast) {
        infoToast(paired);
    }
}

QCoro::Task<> PairingRequestViewModel::declineFlow() {
    if (!m_candidate || m_answered || m_busy) {
        co_return;
    }
    m_answered = true;
    followServerState();
    // Copied before closeRequested is emitted, since a handler may remove the page.
    const auto answer = m_network.answerPairing;
    const FavoriteDevice candidate = *m_candidate;
    emit closeRequested();
    // Declining stores nothing and cannot fail in a way the user could act on.
    try {
        co_await answer(false, candidate);
    } catch (...) {
    }
}

QCoro::Task<> PairingRequestViewModel::dismissFlow() {
    if (m_answered) {
        co_return;
    }
    // While an approval is being stored, closing the page leaves that approval to finish;
    // should it fail, the approval declines.
    if (m_busy) {
        // Read by approveFlow when its store call comes back, and it matters only if that call
        // failed.
        m_dismissed = true;
        co_return;
    }
    co_await declineFlow();
}

} // namespace tavrimex
