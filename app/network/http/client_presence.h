#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tavrimex {

// Whether the client that sent a request is still connected. A handler that waits long (for a
// person's decision) learns from it that its answer would reach no one and can end at once.
// Copies share one state.
class ClientPresence {
    struct State {
        bool gone = false;
        bool hungUp = false;
        int nextId = 0;
        std::map<int, std::function<void()>> callbacks;
    };

public:
    // Keeps a callback registered for as long as it lives.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

    private:
        friend class ClientPresence;
        Subscription(std::weak_ptr<State> state, int id) : m_state(std::move(state)), m_id(id) {}
        void release();
        std::weak_ptr<State> m_state;
        int m_id = 0;
    };

    // Stands for a client that never goes (a request made by hand); costs no allocation.
    ClientPresence() = default;
    // The presence of one connection's client.
    static ClientPresence forConnection();

    bool isGone() const { return m_state && m_state->gone; }
    // Gone because the client closed or reset the connection, not because the server dropped
    // it (stopping, making room, a time-out).
    bool hungUp() const { return m_state && m_state->hungUp; }
    // Runs `callback` once, when the client goes (at once when it has gone already), unless
    // the subscription has ended before. The callback runs inside the connection's own close:
    // it must not resume waiting work there and then (queue that on the event loop).
    [[nodiscard]] Subscription whenGone(std::function<void()> callback) const;
    // Called by the connection when it has ended.
    void markGone(bool hungUp) const;

private:
    explicit ClientPresence(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

} // namespace tavrimex
