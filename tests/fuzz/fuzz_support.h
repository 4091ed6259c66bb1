#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace tavrimex::fuzz {

// The Qt application object every target runs under (timers, coroutines, QStandardPaths);
// made on first use and kept for the whole run.
void ensureApplication();

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A property of the code under test that does not hold: abort, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

} // namespace tavrimex::fuzz
