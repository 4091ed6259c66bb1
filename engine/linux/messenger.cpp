/*
 * Carries channel calls from the app to registered handlers and brings the answers back, with each
 * hop posted to the Qt event loop. send() files the callback under a new id and queues the call;
 * deliver() hands it to the handler with a reply handle; sendReply() queues the answer, and
 * complete() finds the callback by id. Queued functions and reply handles hold only weak links to
 * the shared Core, so they may outlive the messenger. Nothing here locks, so the state belongs to
 * the loop's thread.
 */
#include "messenger.h"

#include "method_codec.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <map>
#include <utility>

namespace tavrimex::engine {

namespace {

struct Handler {
    TvxMethodCallHandler function = nullptr;
    void* userData = nullptr;
};

struct Pending {
    TvxAnswerCallback callback = nullptr;
    void* userData = nullptr;
};

// Posts a function to the event loop; dropped with `context` when that goes away first.
template <typename F> void post(QObject* context, F&& f) {
    QTimer::singleShot(0, context, std::forward<F>(f));
}

} // namespace

struct Messenger::Core {
    // Owner of everything queued on the loop: deleting it drops what has not run yet.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::map<std::string, Handler> handlers;
    // Callbacks by call id. An entry leaves the map before its callback runs, which is what limits
    // a call to one answer.
    std::map<std::uint64_t, Pending> pending;
    std::uint64_t nextId = 1;
    bool shutDown = false;

    void complete(std::uint64_t id, const std::vector<std::uint8_t>& answer) {
        // An id that is no longer waiting is ignored.
        auto it = pending.find(id);
        if (it == pending.end()) {
            return;
        }
        // Copied and erased first, because the callback may send another call or shut the
        // messenger down, and both change this map.
        const Pending p = it->second;
        pending.erase(it);
        p.callback(answer.data(), answer.size(), p.userData);
    }

    void deliver(const std::shared_ptr<Core>& self, std::uint64_t id, const std::string& channel,
                 const std::vector<std::uint8_t>& call);
};

namespace {

// What a TvxReply handle points to. It keeps only a weak link to the messenger, so a host that
// holds a reply past the engine's life answers into nothing instead of into freed memory.
struct ReplyState {
    std::weak_ptr<Messenger::Core> core;
    std::uint64_t id = 0;
    bool answered = false;
};

ReplyState* fromHandle(TvxReply* reply) {
    return reinterpret_cast<ReplyState*>(reply);
}

} // namespace

void Messenger::Core::deliver(const std::shared_ptr<Core>& self, std::uint64_t id, const std::string& channel,
                              const std::vector<std::uint8_t>& call) {
    // Looked up at delivery, not in send(), so a handler registered after the call was sent but
    // before this loop turn still gets it.
    const auto handler = handlers.find(channel);
    if (handler == handlers.end()) {
        // An empty answer is how "not implemented" travels; shutdown() and releaseReply() use the
        // same form.
        complete(id, {});
        return;
    }
    std::string error;
    if (!codec::decodeMethodCall(call, &error)) {
        // The host never sees bytes that are not a method call.
        complete(id, codec::encodeAnswer(codec::MethodAnswer::error("malformedCall", error)));
        return;
    }
    // Ownership passes to the handler, which may keep the handle and answer later; releaseReply()
    // is what deletes it.
    auto* reply = new ReplyState{self, id, false};
    // A copy, since the handler may replace or remove its own registration while it runs.
    const Handler h = handler->second;
    h.function(call.data(), call.size(), reinterpret_cast<TvxReply*>(reply), h.userData);
}

Messenger::Messenger() : m_core(std::make_shared<Core>()) {
    m_api.version = TVX_APP_API_VERSION;
    m_api.size = sizeof(TvxAppEngineApi);
    // The table stores this object's address, so the messenger must stay where it was built.
    m_api.context = this;
    m_api.send_channel_call = [](void* context, const char* channel, const std::uint8_t* call,
                                 std::size_t size, TvxAnswerCallback callback, void* userData) {
        if (!callback) {
            return;
        }
        // Copied because delivery happens on a later turn, when the caller's buffer may be gone.
        std::vector<std::uint8_t> bytes;
        if (call && size) {
            bytes.assign(call, call + size);
        }
        static_cast<Messenger*>(context)->send(channel ? channel : "", std::move(bytes), callback, userData);
    };
    m_api.view_window = [](void* context) { return static_cast<Messenger*>(context)->m_viewWindow; };
}

Messenger::~Messenger() {
    shutdown();
}

void Messenger::setHandler(const std::string& channel, TvxMethodCallHandler handler, void* userData) {
    if (handler) {
        m_core->handlers[channel] = Handler{handler, userData};
    } else {
        m_core->handlers.erase(channel);
    }
}

void Messenger::send(const std::string& channel, std::vector<std::uint8_t> call, TvxAnswerCallback callback,
                     void* userData) {
    if (m_core->shutDown) {
        // Still answered exactly once, later, as long as there is a loop to answer from.
        if (auto* app = QCoreApplication::instance()) {
            post(app, [callback, userData] { callback(nullptr, 0, userData); });
        }
        return;
    }
    const std::uint64_t id = m_core->nextId++;
    m_core->pending[id] = Pending{callback, userData};
    // A strong pointer here would form a cycle: Core owns the context, and the context's queue
    // would own Core.
    std::weak_ptr<Core> weak = m_core;
    post(m_core->context.get(), [weak, id, channel, call = std::move(call)] {
        if (auto core = weak.lock()) {
            core->deliver(core, id, channel, call);
        }
    });
}

void Messenger::shutdown() {
    if (m_core->shutDown) {
        return;
    }
    // Set before the callbacks below run, so a call sent from one of them takes the post-shutdown
    // path in send() and does not touch the deleted context.
    m_core->shutDown = true;
    m_core->context.reset();
    m_core->handlers.clear();
    // Moved out so the loop walks a map that callbacks cannot change.
    auto pending = std::move(m_core->pending);
    m_core->pending.clear();
    for (const auto& [id, p] : pending) {
        p.callback(nullptr, 0, p.userData);
    }
}

std::size_t Messenger::pendingCalls() const {
    return m_core->pending.size();
}

// Returns 1 for the first answer to a handle and 0 for a null handle or a repeat. A 1 does not
// promise delivery: it is also returned when the messenger has gone or shut down, where shutdown()
// has already answered the call.
int sendReply(TvxReply* handle, const std::uint8_t* answer, std::size_t size) {
    ReplyState* reply = fromHandle(handle);
    if (!reply || reply->answered) {
        return 0;
    }
    reply->answered = true;
    auto core = reply->core.lock();
    if (!core || core->shutDown) {
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (answer && size) {
        bytes.assign(answer, answer + size);
    }
    std::weak_ptr<Messenger::Core> weak = core;
    post(core->context.get(), [weak, id = reply->id, bytes = std::move(bytes)] {
        if (auto c = weak.lock()) {
            c->complete(id, bytes);
        }
    });
    return 1;
}

void releaseReply(TvxReply* handle) {
    ReplyState* reply = fromHandle(handle);
    if (!reply) {
        return;
    }
    if (!reply->answered) {
        sendReply(handle, nullptr, 0);
    }
    delete reply;
}

} // namespace tavrimex::engine
