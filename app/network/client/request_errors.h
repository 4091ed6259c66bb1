#pragma once

#include <QString>

#include <exception>

namespace tavrimex {

// A readable detail of a failed peer request for logs, toasts and errors:
// "[status] detail" or "[status/code] detail" for an answer, else the error's own text.
QString formatRequestError(const std::exception& error);
QString formatRequestError(const std::exception_ptr& error);

// The one code word of a failed request ("network-error", "rate-limit", ...), used as the
// reason of history entries and to decide what a failure means.
QString classifyRequestError(const std::exception& error);
QString classifyRequestError(const std::exception_ptr& error);

} // namespace tavrimex
