#pragma once

#include "network/http/http_request.h"
#include "network/http/http_response.h"

#include <QCoroTask>

#include <functional>

namespace tavrimex {

// Serves one request. An exception escaping it becomes 500 "Internal Server Error".
// Implementations must not be lambda coroutines with captures: the returned task may
// outlive the function object (pass the request by value into a member coroutine).
using HttpHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

} // namespace tavrimex
