#pragma once

#include <memory>

namespace tavrimex {

// Tells a coroutine that resumed after a co_await whether the object that started it is
// still there. A detached task may outlive its owner by any number of waits; it keeps a
// Watch, never a reference, and checks it before it touches the owner again.
//
// The owner holds one token as a member (or ends it early with end(), for example at the
// start of a destructor that tears down in a given order). Copying an owner must not
// share its lifetime, so the token cannot be copied.
class LifetimeToken {
public:
    // What a coroutine keeps: true while the owner lives.
    class Watch {
    public:
        Watch() = default;
        bool alive() const { return !m_alive.expired(); }
        explicit operator bool() const { return alive(); }

    private:
        friend class LifetimeToken;
        explicit Watch(std::weak_ptr<const void> alive) : m_alive(std::move(alive)) {}
        std::weak_ptr<const void> m_alive;
    };

    LifetimeToken() = default;
    LifetimeToken(const LifetimeToken&) = delete;
    LifetimeToken& operator=(const LifetimeToken&) = delete;

    Watch watch() const { return Watch(m_alive); }
    // Every watch reads "gone" from now on.
    void end() { m_alive.reset(); }
    bool ended() const { return !m_alive; }

private:
    std::shared_ptr<const void> m_alive = std::make_shared<char>(0);
};

} // namespace tavrimex
