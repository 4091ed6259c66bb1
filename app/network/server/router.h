#pragma once

#include "network/http/http_handler.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tavrimex {

// Matches the method and the whole path. GET routes also answer HEAD (the connection
// drops the body). A prefix route takes exactly one more path segment (no "/").
class Router {
public:
    using SegmentHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest, QString)>;

    void add(const QByteArray& method, const QString& path, HttpHandler handler);
    void addWithSegment(const QByteArray& method, const QString& prefix, SegmentHandler handler);

    // 404 "Route not found" (plain text) when nothing matches.
    QCoro::Task<HttpResponse> handle(HttpRequest request) const;

private:
    struct Route {
        QByteArray method;
        QString path;
        HttpHandler handler;
        SegmentHandler segmentHandler;
    };
    std::vector<Route> m_routes;
};

} // namespace tavrimex
