#pragma once

#include <QString>

#include <exception>

namespace tavrimex {

// The most of a peer's answer that the detail shows. A peer's error message is one sentence;
// its body can be a megabyte, and the detail goes to the network log, the console and toasts.
inline constexpr qsizetype kMaxErrorDetailCharacters = 300;

// A readable detail of a failed peer request for logs, toasts and errors:
// "[status] detail" or "[status/code] detail" for an answer, else the error's own text. The
// answer's part is cut to kMaxErrorDetailCharacters.
QString formatRequestError(const std::exception& error);
QString formatRequestError(const std::exception_ptr& error);

// The one code word of a failed request ("network-error", "rate-limit", ...), used as the
// reason of history entries and to decide what a failure means.
QString classifyRequestError(const std::exception& error);
QString classifyRequestError(const std::exception_ptr& error);

} // namespace tavrimex
