#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrimex::win {

// Where the entry lives: a value of the current user's Run key, named after the product.
inline constexpr char16_t kRunKeyPath[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kAutoStartValueName[] = u"Tavrimex";

// The entry's data: the executable's quoted Windows path and "/startup". Qt reports the path with
// forward slashes; the Run value is read as a Windows command line, so they become backslashes.
std::u16string AutoStartCommandLine(std::u16string_view executablePath);

enum class AutoStartChange { none, write, remove };

// What to do with the entry given what is there now. A present entry whose command line is not
// the current one (the app moved, or an older install) is rewritten, so that a switched-on
// autostart starts this executable.
AutoStartChange DecideAutoStartChange(const std::optional<std::u16string>& currentData, bool wanted,
                                      std::u16string_view expectedData);

struct AutoStartOutcome {
    bool ok = false;
    // "<call> failed: Windows error <n>" when not ok.
    std::string error;
};

#ifdef _WIN32
// Brings the Run value in line with `wanted`. The key is opened, never created: a missing key
// fails. `runKey` replaces the Run key's path below HKEY_CURRENT_USER (tests).
AutoStartOutcome ApplyAutoStartEntry(bool wanted, std::u16string_view executablePath,
                                     std::u16string_view runKey = kRunKeyPath,
                                     std::u16string_view valueName = kAutoStartValueName);
#endif

} // namespace tavrimex::win
