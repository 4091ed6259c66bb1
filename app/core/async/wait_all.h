#pragma once

#include "core/async/shared_result.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace tavrimex {

// Runs the tasks side by side and completes when all have finished or the limit has
// passed, whichever comes first. Yields true when every task finished in time without
// failing; a failure does not cut the wait short for the others. Tasks still running at
// the limit go on detached.
inline QCoro::Task<bool> waitAllWithTimeout(std::vector<QCoro::Task<>> tasks,
                                            std::chrono::milliseconds limit) {
    struct State {
        std::size_t remaining = 0;
        bool failed = false;
        SharedResult<bool> result;
    };
    auto state = std::make_shared<State>();
    state->remaining = tasks.size();
    if (tasks.empty()) {
        co_return true;
    }
    auto track = [](QCoro::Task<> task, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            s->failed = true;
        }
        if (--s->remaining == 0) {
            s->result.setValue(!s->failed);
        }
    };
    for (auto& task : tasks) {
        track(std::move(task), state);
    }
    if (state->result.isDone()) {
        co_return co_await state->result;
    }
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    std::weak_ptr<State> weak = state;
    QObject::connect(timer.get(), &QTimer::timeout, [weak] {
        if (auto s = weak.lock()) {
            s->result.setValue(false);
        }
    });
    timer->start(limit);
    co_return co_await state->result;
}

} // namespace tavrimex
