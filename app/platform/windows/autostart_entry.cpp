/*
 * Builds the command line an autostart entry should hold and decides, without touching the
 * registry, whether the stored entry is written, removed or left alone.
 */
#include "autostart_entry.h"

namespace tavrimex::win {

std::u16string AutoStartCommandLine(std::u16string_view executablePath) {
    std::u16string line = u"\"";
    // C:/My Apps/x.exe ends as "C:\My Apps\x.exe" /startup, the quotes keeping the path one
    // argument.
    for (const char16_t c : executablePath) {
        line += c == u'/' ? u'\\' : c;
    }
    line += u"\" /startup";
    return line;
}

AutoStartChange DecideAutoStartChange(const std::optional<std::u16string>& currentData, bool wanted,
                                      std::u16string_view expectedData) {
    if (!wanted) {
        return currentData ? AutoStartChange::remove : AutoStartChange::none;
    }
    if (currentData && *currentData == expectedData) {
        return AutoStartChange::none;
    }
    return AutoStartChange::write;
}

} // namespace tavrimex::win
