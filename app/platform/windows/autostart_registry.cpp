/*
 * Applies the autostart decision to the current user's registry. It opens the key, reads the
 * present value as text, lets DecideAutoStartChange compare it with the expected command line, and
 * then deletes, writes or leaves the value. A failed open, delete or write is reported with the
 * call's name and error code, while a failed read counts as no entry.
 */
#include "autostart_entry.h"

#include <windows.h>

#include <string>

namespace tavrimex::win {

namespace {

std::wstring wide(std::u16string_view text) {
    // On Windows wchar_t is 16 bits wide like char16_t, so the units copy over one to one.
    return std::wstring(text.begin(), text.end());
}

std::string windowsError(const char* call, LONG code) {
    return std::string(call) + " failed: Windows error " + std::to_string(static_cast<unsigned long>(code));
}

// The value as text when it is one (REG_SZ or REG_EXPAND_SZ); anything else counts as absent, and
// a wanted entry then replaces it.
std::optional<std::u16string> readString(HKEY key, const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer this call only reports the value's type and its size in bytes.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // One spare character on top of the reported size: 10 bytes give room for 6 characters.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &read) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.resize(read / sizeof(wchar_t));
    // A registry string may be stored with or without its terminating null; stripping them lets
    // the text equal the expected line, which has none.
    while (!data.empty() && data.back() == L'\0') {
        data.pop_back();
    }
    return std::u16string(data.begin(), data.end());
}

} // namespace

AutoStartOutcome ApplyAutoStartEntry(bool wanted, std::u16string_view executablePath,
                                     std::u16string_view runKey, std::u16string_view valueName) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, wide(runKey).c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) {
        return {false, windowsError("RegOpenKeyExW", rc)};
    }
    const std::wstring name = wide(valueName);
    const std::u16string expected = AutoStartCommandLine(executablePath);
    AutoStartOutcome outcome{true, {}};
    switch (DecideAutoStartChange(readString(key, name), wanted, expected)) {
    case AutoStartChange::none:
        break;
    case AutoStartChange::remove:
        rc = RegDeleteValueW(key, name.c_str());
        if (rc != ERROR_SUCCESS) {
            outcome = {false, windowsError("RegDeleteValueW", rc)};
        }
        break;
    case AutoStartChange::write: {
        const std::wstring data = wide(expected);
        // The size is in bytes and counts the terminating null: 20 characters give 42 bytes.
        rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) {
            outcome = {false, windowsError("RegSetValueExW", rc)};
        }
        break;
    }
    }
    RegCloseKey(key);
    return outcome;
}

} // namespace tavrimex::win
