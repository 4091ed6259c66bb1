/*
 * Maps each route to two fixed texts, its URL path and a printable name, and derives the
 * per-action power paths from the first. Neither switch has a default label, so a compiler that
 * warns about unhandled enumerators points out a route that was added to the enum but not here.
 */
#include "network/protocol/api_route.h"

namespace tavrimex {

QString apiRoutePath(ApiRoute route) {
    switch (route) {
    case ApiRoute::info:
        return QStringLiteral("/kestro/remote/info");
    case ApiRoute::hello:
        return QStringLiteral("/kestro/remote/hello");
    case ApiRoute::pair:
        return QStringLiteral("/kestro/remote/pair");
    case ApiRoute::show:
        return QStringLiteral("/kestro/remote/show");
    case ApiRoute::power:
        return QStringLiteral("/kestro/remote/power");
    case ApiRoute::display:
        return QStringLiteral("/kestro/remote/display");
    case ApiRoute::keepAwake:
        return QStringLiteral("/kestro/remote/keep-awake");
    }
    // Reached only for a value outside the enumerators; the path is then a null, and so empty,
    // QString.
    return {};
}

QString apiRouteText(ApiRoute route) {
    switch (route) {
    case ApiRoute::info:
        return QStringLiteral("ApiRoute.info");
    case ApiRoute::hello:
        return QStringLiteral("ApiRoute.hello");
    case ApiRoute::pair:
        return QStringLiteral("ApiRoute.pair");
    case ApiRoute::show:
        return QStringLiteral("ApiRoute.show");
    case ApiRoute::power:
        return QStringLiteral("ApiRoute.power");
    case ApiRoute::display:
        return QStringLiteral("ApiRoute.display");
    case ApiRoute::keepAwake:
        return QStringLiteral("ApiRoute.keepAwake");
    }
    return {};
}

QString powerRoutePath(PowerAction action) {
    // The slash is added here because the power path ends without one.
    return apiRoutePath(ApiRoute::power) + QLatin1Char('/') + powerActionWireName(action);
}

} // namespace tavrimex
