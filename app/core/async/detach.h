#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>
#include <utility>

namespace tavrimex {

// Lets a task run to its end with nobody awaiting it: a timer slot, a signal handler or a
// synchronous call that starts work it need not wait for. A task dropped without this
// runs on as well, but the call site then reads like a forgotten co_await; detach() says
// it is meant. Nothing may escape a detached task: an exception reaches onError when one
// is given and is dropped otherwise (nobody is left to receive it). Anything the task
// uses after its first wait must be owned by it or checked through a LifetimeToken.
template <typename T>
void detach(QCoro::Task<T> task, std::function<void(const std::exception&)> onError = {}) {
    [](QCoro::Task<T> running, std::function<void(const std::exception&)> report) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const std::exception& e) {
            if (report) {
                report(e);
            }
        } catch (...) {
            // Not a std::exception: nothing to report beyond the fact, and nobody to tell.
        }
    }(std::move(task), std::move(onError));
}

} // namespace tavrimex
