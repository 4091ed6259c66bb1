#pragma once

namespace tavrimex {

// The token of the show route: a second start of this installation sends it to the
// running instance on 127.0.0.1, which compares it before bringing its window up. The
// server's show-token setting defaults to it.
inline constexpr const char* kApplicationToken = "com.kestro.tavrimex.app";

} // namespace tavrimex
