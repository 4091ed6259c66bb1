/*
 * Serves HTTP requests one after another over a single TLS socket. Bytes pass from onReadyRead()
 * through the framer to dispatch(), which starts serve(); the handler's answer returns through
 * respond() and finishWrite(), which starts the next request, closes or lingers. While m_busy is
 * set no further request is read. One timer with a movable deadline limits the handshake, reading,
 * writing and closing, but not the handler. abort() and finish() end the connection, and start()
 * must be called to begin the handshake.
 */
#include "network/http/http_connection.h"

#include "core/logging.h"

#include <algorithm>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>

namespace http = boost::beast::http;

namespace tavrimex {

namespace {

QByteArray serialize(http::response<http::string_body>& message) {
    QByteArray out;
    http::serializer<false, http::string_body> serializer{message};
    boost::beast::error_code ec;
    while (!serializer.is_done() && !ec) {
        // The serializer offers the message in pieces. Consuming exactly the bytes copied moves it
        // on; otherwise next() would offer the same ones again.
        serializer.next(ec, [&](boost::beast::error_code&, const auto& buffers) {
            std::size_t n = 0;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                out.append(static_cast<const char*>(buffer.data()), qsizetype(buffer.size()));
                n += buffer.size();
            }
            serializer.consume(n);
        });
    }
    return out;
}

} // namespace

HttpConnection::HttpConnection(TlsSocket* socket, std::shared_ptr<const HttpHandler> handler,
                               const HttpServerLimits& limits, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)), m_limits(limits),
      m_framer(std::make_unique<HttpRequestFramer>()) {
    // The connection becomes the socket's parent and so deletes it. Events are requested last,
    // when the timer and limits they rely on are in place.
    m_socket->setParent(this);
    m_remoteAddress = m_socket->peerAddress();
    m_socket->setReadBufferSize(kSocketReadBufferBytes);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimer);
    m_socket->setEvents(this);
}

void HttpConnection::tlsErrorOccurred() {
    qCDebug(lcServer) << "Connection error" << m_socket->errorString();
    // m_closedHere is left as it is: unless closing had begun on this side, finish() reports that
    // the client hung up.
    finish();
}

void HttpConnection::start() {
    m_sinceAccepted.start();
    // The handshake counts against the wait for the first byte, so the shorter limit applies;
    // startRequest() later grants what is left.
    setTimeout(std::min(m_limits.handshakeTimeout, m_limits.firstByteTimeout));
    m_socket->startServerEncryption();
}

void HttpConnection::tlsEncrypted() {
    m_encrypted = true;
    m_peerFingerprint = m_socket->peerCertificateFingerprint();
    // The socket reads what came with the end of the handshake right after this.
    startRequest();
}

HttpConnection::~HttpConnection() {
    // Covers a connection destroyed before its answer was finished. After finish() nothing is left
    // to run, and markGone() ignores a second call.
    if (m_afterSent) {
        auto afterSent = std::move(m_afterSent);
        afterSent();
    }
    m_presence.markGone(false);
}

void HttpConnection::abort() {
    if (m_finished) {
        return;
    }
    // Set before the socket is touched, so the end is recorded as ours even if the socket reports
    // back during its abort.
    m_closedHere = true;
    m_socket->abort();
    finish();
}

std::chrono::milliseconds HttpConnection::age() const {
    return std::chrono::milliseconds(m_sinceAccepted.isValid() ? m_sinceAccepted.elapsed() : 0);
}

std::chrono::milliseconds HttpConnection::requestAge() const {
    return std::chrono::milliseconds(
        m_requestBegun && m_sinceFirstRequestByte.isValid() ? m_sinceFirstRequestByte.elapsed() : 0);
}

bool HttpConnection::isIdle() const {
    // An unfinished handshake counts as idle. A lingering connection does not, because its refusal
    // may still be on the way to the peer.
    return !m_finished && (!m_encrypted || (!m_busy && !m_requestBegun && !m_lingering));
}

ConnectionPhase HttpConnection::phase() const {
    if (isIdle()) {
        return ConnectionPhase::idle;
    }
    return m_busy || m_lingering || m_finished ? ConnectionPhase::busy : ConnectionPhase::reading;
}

void HttpConnection::setTimeout(std::chrono::milliseconds after) {
    const auto deadline = std::chrono::steady_clock::now() + after;
    m_deadline = deadline;
    // A timer already due no later fires first and waits for the rest: a connection moves its
    // deadline several times and mostly further on, and each restart of a timer takes it out of
    // the event loop's list and puts it back.
    if (m_timer.isActive() && m_timerDue <= deadline) {
        return;
    }
    m_timerDue = deadline;
    m_timer.start(after);
}

void HttpConnection::clearTimeout() {
    m_deadline.reset(); // a timer still running finds nothing due
}

void HttpConnection::onTimer() {
    if (!m_deadline) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The timer may have been left at an earlier time than the deadline. If it fires at 5 s while
    // the deadline has moved to 30 s, it is started again for the remaining 25 s.
    if (now < *m_deadline) {
        m_timerDue = *m_deadline;
        // Rounded up, because 0.4 ms cut down to 0 would fire again before the deadline is
        // reached.
        m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(*m_deadline - now));
        return;
    }
    m_deadline.reset();
    qCDebug(lcServer) << (m_encrypted ? "Closing a connection that timed out"
                                      : "Closing a connection whose handshake timed out");
    abort();
}

void HttpConnection::startRequest() {
    m_framer->reset();
    m_sinceRequestStart.start();
    // Bytes still in the framer after the reset belong to a pipelined request, so its clock starts
    // now.
    m_requestBegun = m_framer->hasBufferedBytes();
    if (m_requestBegun) {
        m_sinceFirstRequestByte.start();
    }
    if (m_spoken || m_requestBegun) {
        m_spoken = true;
        setTimeout(m_limits.requestReadTimeout);
    } else {
        const auto sinceAccepted = std::chrono::milliseconds(m_sinceAccepted.elapsed());
        // With a first-byte limit of 10 s and a handshake that took 3 s, 7 s remain. The clamp
        // turns an overrun into 0 and keeps the wait within the request time-out.
        setTimeout(std::clamp(m_limits.firstByteTimeout - sinceAccepted, std::chrono::milliseconds(0),
                              m_limits.requestReadTimeout));
    }
}

void HttpConnection::onRequestBytes() {
    m_requestBegun = true;
    m_sinceFirstRequestByte.start();
    // On later requests the deadline set by startRequest() stands, so the quiet wait and the
    // reading share one time-out.
    if (!m_spoken) {
        // The first byte: from now on the request time-out alone bounds the request.
        m_spoken = true;
        const auto sinceStart = std::chrono::milliseconds(m_sinceRequestStart.elapsed());
        // Measured from startRequest(), not from this byte: with a limit of 30 s and 4 s already
        // waited, 26 s remain.
        setTimeout(std::max(m_limits.requestReadTimeout - sinceStart, std::chrono::milliseconds(0)));
    }
}

void HttpConnection::onReadyRead() {
    // After a refusal the input is thrown away, but counted, so that a peer that keeps sending is
    // cut off.
    if (m_lingering) {
        m_lingeredBytes += m_socket->readAll().size();
        if (m_lingeredBytes > kRefusalLingerBytes) {
            abort();
        }
        return;
    }
    if (m_busy || m_finished || !m_encrypted) {
        // The bytes stay in the socket's bounded buffer until this request is answered.
        return;
    }
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty() && !m_requestBegun) {
        onRequestBytes();
    }
    // Parsing goes ahead even when the socket had nothing new, because a complete pipelined
    // request may already be in the framer.
    m_framer->append(bytes);
    parseBuffered();
}

// Waiting for more leaves the deadline unchanged, so sending a request in small pieces does not
// buy extra time.
void HttpConnection::parseBuffered() {
    switch (m_framer->parse()) {
    case HttpRequestFramer::Outcome::needMore:
        return;
    case HttpRequestFramer::Outcome::request:
        dispatch();
        return;
    case HttpRequestFramer::Outcome::bodyTooLarge:
        // The rest of the body is never parsed, so the connection cannot carry another request.
        m_lingerAfterWrite = true;
        dispatch();
        return;
    case HttpRequestFramer::Outcome::headerTooLarge:
        closeAfterError(431, QByteArrayLiteral("Request Header Fields Too Large"));
        return;
    case HttpRequestFramer::Outcome::malformed:
        closeAfterError(400, QByteArrayLiteral("Bad Request"));
        return;
    }
}

void HttpConnection::dispatch() {
    m_busy = true;
    m_servedRequest = true;
    // The handler may wait as long as it needs. It can learn through `request.client` that the
    // peer has gone.
    clearTimeout();
    FramedRequest framed = m_framer->framedRequest();
    HttpRequest request = std::move(framed.request);
    request.remoteAddress = m_socket->peerAddress();
    request.peerFingerprint = m_peerFingerprint;
    request.client = m_presence;
    serve(QPointer<HttpConnection>(this), m_handler, std::move(request), framed.keepAlive, framed.isHead);
}

// The coroutine can outlive the connection, so it takes its arguments by value: the guarded
// pointer becomes null on destruction, and the shared pointer keeps the handler alive.
QCoro::Task<> HttpConnection::serve(QPointer<HttpConnection> self, std::shared_ptr<const HttpHandler> handler,
                                    HttpRequest request, bool keepAlive, bool isHead) {
    HttpResponse response;
    // Exceptions end here as a 500 answer; an uncaught one would leave the connection busy with no
    // deadline.
    try {
        response = co_await (*handler)(std::move(request));
    } catch (const std::exception& e) {
        qCWarning(lcServer).noquote()
            << withError(QStringLiteral("Request failed"), QString::fromUtf8(e.what()));
        response = plainTextResponse(500, QByteArrayLiteral("Internal Server Error"));
    } catch (...) {
        qCWarning(lcServer) << "Request failed";
        response = plainTextResponse(500, QByteArrayLiteral("Internal Server Error"));
    }
    if (!self || self->m_finished) {
        // The connection went away while the answer was being prepared.
        if (response.afterSent) {
            response.afterSent();
        }
        co_return;
    }
    self->respond(std::move(response), keepAlive, isHead);
}

void HttpConnection::respond(HttpResponse response, bool keepAlive, bool isHead) {
    http::response<http::string_body> message;
    message.version(11);
    message.result(static_cast<unsigned>(response.status));
    if (!response.contentType.isEmpty()) {
        message.set(http::field::content_type,
                    boost::beast::string_view(response.contentType.constData(),
                                              std::size_t(response.contentType.size())));
    }
    // HEAD runs the GET handler in full and drops the body; the length then reads 0.
    if (!isHead) {
        message.body().assign(response.body.constData(), std::size_t(response.body.size()));
    }
    message.keep_alive(keepAlive);
    // Must follow the body, since it derives Content-Length from it.
    message.prepare_payload();
    // From here the connection owes this call. finishWrite(), finish() or the destructor makes it,
    // and each moves it out first so that a nested call cannot run it twice.
    m_afterSent = std::move(response.afterSent);
    m_closeAfterWrite = !keepAlive;
    // Set before write(), so a notification arriving during that call is not ignored. The direct
    // onBytesWritten() below covers a socket that has nothing left to send by then.
    m_writing = true;
    // Limits how long a peer that does not read can hold up the answer.
    setTimeout(m_limits.requestReadTimeout);
    m_socket->write(serialize(message));
    if (m_closeAfterWrite && !m_lingerAfterWrite) {
        // Asked now, close_notify leaves with the answer where the socket sends both at once.
        m_closedHere = true;
        m_socket->disconnectFromHost();
    }
    onBytesWritten();
}

void HttpConnection::onBytesWritten() {
    if (!m_writing || m_socket->bytesToWrite() > 0) {
        return;
    }
    finishWrite();
}

void HttpConnection::finishWrite() {
    m_writing = false;
    if (m_afterSent) {
        auto afterSent = std::move(m_afterSent);
        m_afterSent = nullptr;
        afterSent();
    }
    // The callback may have ended the connection.
    if (m_finished) {
        return;
    }
    // Closing a TCP socket with unread input can send a reset that destroys the answer before the
    // peer reads it, so the rest of the body is drained first.
    if (m_closeAfterWrite && m_lingerAfterWrite) {
        m_lingering = true;
        // The answer said "Connection: close"; the peer closes once it has read it, or the
        // timer drops the connection.
        setTimeout(std::min(m_limits.requestReadTimeout, kRefusalLingerTime));
        // Input that arrived while the connection was busy may bring no new notification, so it is
        // drained now.
        onReadyRead();
        return;
    }
    if (m_closeAfterWrite) {
        m_closedHere = true;
        setTimeout(m_limits.requestReadTimeout);
        m_socket->disconnectFromHost();
        return;
    }
    // Cleared before the next request starts, or onReadyRead() would leave its bytes unread. That
    // call is queued so that a run of pipelined requests does not nest one inside another.
    m_busy = false;
    startRequest();
    // A pipelined request may already wait in the buffers.
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

// Answers without the handler. After a framing error the start of a next request cannot be found,
// so keep-alive is off.
void HttpConnection::closeAfterError(int status, const QByteArray& text) {
    m_busy = true;
    clearTimeout();
    respond(plainTextResponse(status, text), false, false);
}

void HttpConnection::finish() {
    if (m_finished) {
        return;
    }
    // Set before the callbacks below, which may call abort() and must find the connection already
    // finished.
    m_finished = true;
    clearTimeout();
    if (m_afterSent) {
        auto afterSent = std::move(m_afterSent);
        m_afterSent = nullptr;
        afterSent();
    }
    m_presence.markGone(!m_closedHere);
    // Emitted last: the callback and the presence are settled, and no member is used afterwards.
    emit closed();
}

} // namespace tavrimex
