// What the Windows-only platform code decides, checked natively and, from the mingw build, under
// Wine, where the registry and DWM calls run for real.

#include "checks.h"

#include "accent_colour.h"
#include "autostart_entry.h"
#include "firewall_commands.h"
#include "session_events.h"

#ifdef _WIN32
#include <windows.h>

#include <dwmapi.h>
#endif

#include <optional>

using namespace tavrimex::win;

CHECK_GROUP("power broadcasts and the end of the session decode to the app's events") {
    struct Case {
        std::uint32_t message;
        std::uint64_t wParam;
        std::optional<SessionEvent> event;
    };
    const Case cases[] = {
        {kWmPowerBroadcast, kPbtApmSuspend, SessionEvent::sleep},
        {kWmPowerBroadcast, kPbtApmResumeAutomatic, SessionEvent::wokeUp},
        {kWmPowerBroadcast, kPbtApmResumeSuspend, SessionEvent::wokeUp},
        {kWmPowerBroadcast, 0x000A, std::nullopt}, // PBT_APMPOWERSTATUSCHANGE: on battery
        {kWmPowerBroadcast, 0x8013, std::nullopt}, // PBT_POWERSETTINGCHANGE: the display's state
        {kWmEndSession, 1, SessionEvent::terminate},
        {kWmEndSession, 0, std::nullopt}, // the session goes on: another program refused the end
        {0x0011, 1, std::nullopt},        // WM_QUERYENDSESSION only asks
        {0x0010, 0, std::nullopt},        // WM_CLOSE is the window's own business
    };
    for (const Case& c : cases) {
        const auto event = DecodeSessionMessage(c.message, c.wParam);
        // Compared before the values: when only one side holds an event this check reports it, and
        // the condition below keeps the empty side from being dereferenced.
        CHECK_EQ(event.has_value(), c.event.has_value());
        if (event && c.event) {
            CHECK_EQ(*event, *c.event);
        }
    }
    // Both sides are made std::string so that the characters are compared and a failure prints
    // them; a plain char pointer would be shown by show(bool).
    CHECK_EQ(std::string(SessionEventName(SessionEvent::sleep)), std::string("sleep"));
    CHECK_EQ(std::string(SessionEventName(SessionEvent::wokeUp)), std::string("woke_up"));
    CHECK_EQ(std::string(SessionEventName(SessionEvent::terminate)), std::string("terminate_app"));
}

CHECK_GROUP("the accent colour is the colorization colour made opaque") {
    // Only the top byte, the alpha, changes: 0xC40078D7 keeps 0078D7 and gets FF in place of C4.
    CHECK_EQ(AccentFromColorization(0xC40078D7u), 0xFF0078D7u);
    CHECK_EQ(AccentFromColorization(0x00000000u), 0xFF000000u);
    CHECK_EQ(AccentFromColorization(0xFFFFFFFFu), 0xFFFFFFFFu);
}

CHECK_GROUP("the autostart entry starts this executable hidden") {
    // The path is quoted because it may hold spaces, as this one does, and its forward slashes
    // become backslashes.
    CHECK_EQ(AutoStartCommandLine(u"C:/Program Files/Tavrimex/tavrimex.exe"),
             std::u16string(u"\"C:\\Program Files\\Tavrimex\\tavrimex.exe\" /startup"));
    const std::u16string expected = AutoStartCommandLine(u"C:\\Apps\\tavrimex.exe");
    // The arguments are the value now stored, whether autostart is wanted, and the command line it
    // should hold. A stored value that differs is written anew, and "not wanted" calls for a
    // removal only when there is something stored.
    CHECK_EQ(DecideAutoStartChange(std::nullopt, true, expected), AutoStartChange::write);
    CHECK_EQ(DecideAutoStartChange(expected, true, expected), AutoStartChange::none);
    CHECK_EQ(DecideAutoStartChange(u"\"D:\\old\\tavrimex.exe\" /startup", true, expected),
             AutoStartChange::write);
    CHECK_EQ(DecideAutoStartChange(std::nullopt, false, expected), AutoStartChange::none);
    CHECK_EQ(DecideAutoStartChange(expected, false, expected), AutoStartChange::remove);
}

CHECK_GROUP("the elevated launch carries the script unchanged") {
    // "Ab" in UTF-16LE is 41 00 62 00: base64 "QQBiAA==".
    CHECK_EQ(EncodedCommand(u"Ab"), std::string("QQBiAA=="));
    // U+20AC is AC 20 in UTF-16LE, and those two bytes give "rCA=" in base64.
    CHECK_EQ(EncodedCommand(u"\u20ac"), std::string("rCA="));
    CHECK_EQ(EncodedCommand(u""), std::string(""));
    // In a single-quoted PowerShell string a quote is written twice, so O'Brien has to arrive as
    // O''Brien, while the & needs no escape there.
    const auto script = ElevatedScript(FirewallCommands(u"C:/Users/O'Brien/a&b/tavrimex.exe", {41285, 5000}));
    CHECK(script.find(u"'program=C:\\Users\\O''Brien\\a&b\\tavrimex.exe'") != std::u16string::npos);
    const auto arguments = ElevatedLauncherArguments(script);
    CHECK_EQ(arguments.size(), std::size_t(3));
    CHECK(arguments.back().find(u"-Verb RunAs") != std::u16string::npos);
}

#ifdef _WIN32

namespace {

// The same key in two character types: the registry calls here take wchar_t, the code under check
// takes char16_t. The two must name the same key, or the checks would read a place that nothing
// wrote to.
constexpr wchar_t kChecksKey[] = L"Software\\Tavrimex Checks\\Run";
constexpr char16_t kChecksKey16[] = u"Software\\Tavrimex Checks\\Run";
constexpr char16_t kValue16[] = u"Tavrimex";

struct Value {
    DWORD type = 0;
    std::u16string text;
};

// Gives nothing for a missing key, a missing value and a value too long for the buffer alike. The
// type is returned with the text, so that a caller can tell a rewritten REG_SZ from what stood
// there before.
std::optional<Value> readValue(const wchar_t* keyPath, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t data[1024] = {};
    // One wchar_t is held back, so the zeroed buffer always ends the text: the registry does not
    // promise that a stored string has its terminator.
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring text(data);
    // wchar_t has 16 bits on Windows, so each unit goes over to char16_t unchanged.
    return Value{type, std::u16string(text.begin(), text.end())};
}

// Plants a value past the code under check; size counts bytes, not characters.
void writeValue(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kChecksKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, L"Tavrimex", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
}

bool keyExists(const wchar_t* keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

} // namespace

CHECK_GROUP("autostart writes, keeps, rewrites and removes the Run value in the registry") {
    HKEY key = nullptr;
    // The key has to exist first, since ApplyAutoStartEntry() does not create one, as the next
    // group checks.
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, kChecksKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) == ERROR_SUCCESS);
    RegCloseKey(key);
    const std::u16string exe = u"C:/Users/J\u00fcrgen/Tavrimex/tavrimex.exe";
    const std::u16string expected = u"\"C:\\Users\\J\u00fcrgen\\Tavrimex\\tavrimex.exe\" /startup";

    // Wanted and absent: created as REG_SZ, the non-ASCII path intact.
    CHECK(ApplyAutoStartEntry(true, exe, kChecksKey16, kValue16).ok);
    auto value = readValue(kChecksKey, L"Tavrimex");
    CHECK(value && value->type == REG_SZ && value->text == expected);

    // Wanted and current: nothing to do.
    CHECK(ApplyAutoStartEntry(true, exe, kChecksKey16, kValue16).ok);
    CHECK(readValue(kChecksKey, L"Tavrimex")->text == expected);

    // Wanted, but the value names an old path, or is not text at all: rewritten.
    const wchar_t old[] = L"\"D:\\old\\tavrimex.exe\" /startup";
    // sizeof counts bytes and takes in the terminating zero, which a REG_SZ is stored with.
    writeValue(REG_SZ, old, sizeof old);
    CHECK(ApplyAutoStartEntry(true, exe, kChecksKey16, kValue16).ok);
    CHECK(readValue(kChecksKey, L"Tavrimex")->text == expected);
    const DWORD one = 1;
    writeValue(REG_DWORD, &one, sizeof one);
    CHECK(ApplyAutoStartEntry(true, exe, kChecksKey16, kValue16).ok);
    value = readValue(kChecksKey, L"Tavrimex");
    CHECK(value && value->type == REG_SZ && value->text == expected);

    // Not wanted: removed, and removing what is not there is no failure.
    CHECK(ApplyAutoStartEntry(false, exe, kChecksKey16, kValue16).ok);
    CHECK(!readValue(kChecksKey, L"Tavrimex"));
    CHECK(ApplyAutoStartEntry(false, exe, kChecksKey16, kValue16).ok);

    // Takes the parent key with everything under it, so the checks leave no key of their own
    // behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tavrimex Checks");
}

CHECK_GROUP("autostart never creates a missing Run key and says why it failed") {
    const AutoStartOutcome outcome =
        ApplyAutoStartEntry(true, u"C:/Apps/tavrimex.exe", u"Software\\Tavrimex Checks\\Missing", kValue16);
    CHECK(!outcome.ok);
    // Windows error 2 is ERROR_FILE_NOT_FOUND, which opening a key that is not there gives.
    CHECK_EQ(outcome.error, std::string("RegOpenKeyExW failed: Windows error 2"));
    CHECK(!keyExists(L"Software\\Tavrimex Checks\\Missing"));
}

CHECK_GROUP("autostart uses the current user's Run key by default") {
    // Without the last two arguments the call works on the real Run key of the user who runs the
    // checks; the group ends by removing the value it wrote.
    CHECK(ApplyAutoStartEntry(true, u"C:/Apps/tavrimex.exe").ok);
    const auto value = readValue(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tavrimex");
    CHECK(value && value->text == u"\"C:\\Apps\\tavrimex.exe\" /startup");
    CHECK(ApplyAutoStartEntry(false, u"C:/Apps/tavrimex.exe").ok);
    CHECK(!readValue(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tavrimex"));
}

CHECK_GROUP("the accent colour comes from DWM, opaque, or not at all") {
    DWORD colorization = 0;
    BOOL opaque = FALSE;
    const HRESULT hr = DwmGetColorizationColor(&colorization, &opaque);
    const auto accent = ReadAccentColour();
    // DWM is asked directly and the two answers must agree: a colour where the call succeeds, none
    // where it fails. The group therefore holds with or without a working DWM.
    CHECK_EQ(accent.has_value(), SUCCEEDED(hr));
    if (accent) {
        CHECK_EQ(*accent, AccentFromColorization(colorization));
    }
}

#endif

int main() {
    // The groups have registered themselves before main() starts. The result is the exit code: 0
    // when no group failed, otherwise 1.
    return tavrimex::checks::runAll("windows platform");
}
