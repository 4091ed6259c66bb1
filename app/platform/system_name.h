#pragma once

#include <QString>

namespace tavrimex {

// The operating system this build runs on, as the diagnostics name it: "Windows", "Linux".
QString operatingSystemName();

// Its version as the system describes itself: Windows' product name and version, or on Linux the
// distribution's PRETTY_NAME from os-release.
QString operatingSystemVersion();

} // namespace tavrimex
