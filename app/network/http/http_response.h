#pragma once

#include <QByteArray>

#include <functional>

namespace tavrimex {

// One answer. `afterSent` runs once the answer has been handed to the TCP socket in
// full, or once the connection is gone; it lets a route act only after the peer has
// its answer (the going-away power actions).
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::function<void()> afterSent;
};

HttpResponse plainTextResponse(int status, const QByteArray& text);

} // namespace tavrimex
