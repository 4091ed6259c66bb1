#pragma once

#include <QString>

#include <exception>

namespace tavrimex {

// What a failed operation reported: the exception's what(), empty when it carried no
// std::exception (or none at all). Callers supply their own fallback text.
inline QString exceptionText(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

} // namespace tavrimex
