#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrimex::test {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTaskLimit = 20s;

// Thrown when a task did not finish within its limit; fails the running test.
class TaskTimedOut : public std::runtime_error {
public:
    TaskTimedOut() : std::runtime_error("task did not finish within its time limit") {}
};

// Runs the event loop until the predicate holds or the limit passes; true when it held.
bool runLoopUntil(const std::function<bool()>& predicate,
                  std::chrono::milliseconds limit = kDefaultTaskLimit);

// Runs the event loop for a fixed time (for "nothing else happens" checks).
void runLoopFor(std::chrono::milliseconds duration);

// Runs the event loop until the task finishes; rethrows its exception. Throws
// TaskTimedOut (and records a test failure) when the limit passes first.
template <typename T> T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = kDefaultTaskLimit) {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::optional<Stored> value;
    };
    // Shared so that a task still running after the limit writes into live memory.
    auto state = std::make_shared<State>();
    auto wrapper = [](QCoro::Task<T> inner, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                s->value.emplace(true);
            } else {
                s->value.emplace(co_await inner);
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    wrapper(std::move(task), state);
    if (!runLoopUntil([&] { return state->done; }, limit)) {
        ADD_FAILURE() << "task did not finish within " << limit.count() << " ms";
        throw TaskTimedOut();
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state->value);
    }
}

} // namespace tavrimex::test
