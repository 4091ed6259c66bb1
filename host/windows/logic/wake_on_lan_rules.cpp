/*
 * Decides from raw adapter and registry data whether magic-packet wake is on. Adapters are
 * filtered by hardware traits and matched to registry entries by id, and values are picked by
 * name. The tally then reads each picked value by its registry type and condenses the results into
 * one status.
 */
#include "wake_on_lan_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>

#include "utf16.h"

namespace tavrimex::win {

void ToLowerAscii(std::string& text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, hence the unsigned cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
}

void ToLowerWide(std::u16string& text) {
    for (char16_t& c : text) {
        c = static_cast<char16_t>(std::towlower(static_cast<std::wint_t>(c)));
    }
}

bool IsWakeCapableAdapter(std::uint32_t physicalAddressLength, std::uint32_t ifType, bool hasAdapterName) {
    return physicalAddressLength != 0 && (ifType == kIfTypeEthernet || ifType == kIfTypeIeee80211) &&
           hasAdapterName;
}

// Only the registry side is lower-cased here, so `ids` must already be in lower case or nothing
// matches.
bool IsListedAdapterId(const std::vector<std::string>& ids, std::u16string_view registryText) {
    std::string id = WideToUtf8(registryText);
    ToLowerAscii(id);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IsWakePropertyName(std::u16string_view name) {
    std::u16string lower(name);
    ToLowerWide(lower);
    for (std::u16string_view part : {u"wakeonmagic", u"wake on magic", u"magicpacket", u"magic packet"}) {
        if (lower.find(part) != std::u16string::npos) {
            return true;
        }
    }
    return false;
}

bool IsRegistryValueEnabled(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
    switch (type) {
    case kRegDword: {
        if (size < sizeof(std::uint32_t)) {
            return false;
        }
        // Copied because the bytes may not be aligned for a 32-bit read.
        std::uint32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        return value != 0;
    }
    case kRegSz:
    case kRegExpandSz: {
        if (size < sizeof(char16_t)) {
            return false;
        }
        // Registry data need not be aligned or NUL-terminated; copy whole UTF-16 units only.
        std::u16string text(size / sizeof(char16_t), u'\0');
        std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
        // Stored terminators would otherwise make "1" plus a NUL differ from u"1".
        while (!text.empty() && text.back() == u'\0') {
            text.pop_back();
        }
        ToLowerWide(text);
        // The short words must match exactly, while "enabled" may sit inside longer text;
        // "disabled" does not contain it.
        return text == u"1" || text == u"true" || text == u"on" ||
               text.find(u"enabled") != std::u16string::npos;
    }
    case kRegBinary:
        return size >= 1 && data[0] != 0;
    default:
        return false;
    }
}

void WakeOnLanTally::addWakeProperty(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
    // Counted even when the value reads as off, which is what separates "disabled" from "unknown".
    ++m_wakeProperties;
    if (IsRegistryValueEnabled(type, data, size)) {
        m_anyEnabled = true;
    }
}

WakeOnLanStatus WakeOnLanTally::result() const {
    // One enabled value outweighs the others: values 0 and 1 give "enabled". Three checked
    // adapters without a wake property still give "unknown".
    const char* status = m_wakeProperties == 0 ? "unknown" : (m_anyEnabled ? "enabled" : "disabled");
    return {status, m_checkedAdapters, m_wakeProperties};
}

} // namespace tavrimex::win
