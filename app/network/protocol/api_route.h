#pragma once

#include "core/records/power_action.h"

#include <QString>

namespace tavrimex {

// The routes of the peer API; the client builds its URLs from these paths and the
// server registers the same ones.
enum class ApiRoute { info, hello, pair, show, power, display, keepAwake };

// "/kestro/remote/info", ...; for power the prefix "/kestro/remote/power".
QString apiRoutePath(ApiRoute route);
// "ApiRoute.info"
QString apiRouteText(ApiRoute route);
// "/kestro/remote/power/display-on"
QString powerRoutePath(PowerAction action);

} // namespace tavrimex
