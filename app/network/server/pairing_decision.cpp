/*
 * Keeps one yes-or-no result in a state that copies share, so one side can wait for what another
 * side decides. answer(), close(), withdraw() and the timer in wait() test closed and set it
 * before they set the result, so the result gets its value once: after answer(true), a late
 * time-out changes nothing.
 */
#include "network/server/pairing_decision.h"

#include "core/async/shared_result.h"

#include <QCoreApplication>
#include <QTimer>

namespace tavrimex {

struct PairingDecision::State {
    SharedResult<bool> result;
    bool closed = false;
    bool withdrawn = false;
};

PairingDecision::PairingDecision() : m_state(std::make_shared<State>()) {}

void PairingDecision::answer(bool approve) {
    if (m_state->closed) {
        return;
    }
    m_state->closed = true;
    m_state->result.setValue(approve);
}

void PairingDecision::close() {
    if (m_state->closed) {
        return;
    }
    m_state->closed = true;
    m_state->result.setValue(false);
}

bool PairingDecision::isClosed() const {
    return m_state->closed;
}

void PairingDecision::withdraw() {
    if (m_state->closed) {
        return;
    }
    m_state->closed = true;
    m_state->withdrawn = true;
    // closed is set already, so an answer that comes before this queued call runs is dropped. The
    // lambda's copy of m_state keeps the result alive until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [s = m_state] { s->result.setValue(false); }, Qt::QueuedConnection);
}

bool PairingDecision::isWithdrawn() const {
    return m_state->withdrawn;
}

QCoro::Task<bool> PairingDecision::wait(std::chrono::milliseconds limit) const {
    // This copy lets the wait finish even when the PairingDecision it was called on is destroyed
    // meanwhile.
    auto state = m_state;
    if (!state->result.isDone()) {
        // The timer only closes the sink; the decision then reads as false.
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [weak = std::weak_ptr<State>(state)] {
            if (auto s = weak.lock(); s && !s->closed) {
                s->closed = true;
                // Resume the waiter from the loop rather than inside the timer's signal.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [s] { s->result.setValue(false); }, Qt::QueuedConnection);
            }
        });
        timer->start(limit);
        const bool decision = co_await state->result;
        co_return decision;
    }
    co_return co_await state->result;
}

} // namespace tavrimex
