#include "network/server/router.h"

namespace tavrimex {

namespace {

QCoro::Task<HttpResponse> notFound() {
    co_return plainTextResponse(404, QByteArrayLiteral("Route not found"));
}

} // namespace

void Router::add(const QByteArray& method, const QString& path, HttpHandler handler) {
    m_routes.push_back(Route{method, path, std::move(handler), {}});
}

void Router::addWithSegment(const QByteArray& method, const QString& prefix, SegmentHandler handler) {
    m_routes.push_back(Route{method, prefix + QLatin1Char('/'), {}, std::move(handler)});
}

QCoro::Task<HttpResponse> Router::handle(HttpRequest request) const {
    const QByteArray method = request.method == "HEAD" ? QByteArrayLiteral("GET") : request.method;
    for (const Route& route : m_routes) {
        if (route.method != method) {
            continue;
        }
        if (route.handler && request.path == route.path) {
            return route.handler(std::move(request));
        }
        if (route.segmentHandler && request.path.startsWith(route.path)) {
            const QString segment = request.path.mid(route.path.size());
            if (!segment.isEmpty() && !segment.contains(QLatin1Char('/'))) {
                return route.segmentHandler(std::move(request), segment);
            }
        }
    }
    return notFound();
}

} // namespace tavrimex
