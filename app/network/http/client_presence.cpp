/*
 * Runs registered callbacks once when a connection's client goes. Copies of a presence share one
 * state, which holds the callbacks; a subscription refers to it weakly and removes its own entry
 * when it ends.
 */
#include "network/http/client_presence.h"

namespace tavrimex {

ClientPresence ClientPresence::forConnection() {
    return ClientPresence(std::make_shared<State>());
}

ClientPresence::Subscription& ClientPresence::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
    }
    return *this;
}

ClientPresence::Subscription::~Subscription() {
    release();
}

void ClientPresence::Subscription::release() {
    // The state may already be destroyed, and markGone() may already have taken the callbacks;
    // erasing an absent id does nothing.
    if (const auto state = m_state.lock()) {
        state->callbacks.erase(m_id);
    }
    m_state.reset();
}

ClientPresence::Subscription ClientPresence::whenGone(std::function<void()> callback) const {
    if (!m_state) {
        return {};
    }
    if (m_state->gone) {
        callback();
        return {};
    }
    const int id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return Subscription(m_state, id);
}

void ClientPresence::markGone(bool hungUp) const {
    if (!m_state || m_state->gone) {
        return;
    }
    // Set before the callbacks run, so a nested markGone() returns early and a nested whenGone()
    // calls back at once.
    m_state->gone = true;
    m_state->hungUp = hungUp;
    // A callback may end subscriptions, its own among them.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto& [id, callback] : callbacks) {
        callback();
    }
}

} // namespace tavrimex
