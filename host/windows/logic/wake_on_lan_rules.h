#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrimex::win {

// Registry value types as the registry reports them (winnt.h numbering).
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

// Interface types of adapters whose drivers can wake the machine on a magic packet.
inline constexpr std::uint32_t kIfTypeEthernet = 6;
inline constexpr std::uint32_t kIfTypeIeee80211 = 71;

// Network-adapter device class under HKEY_LOCAL_MACHINE; each numbered subkey is one driver instance.
inline constexpr char16_t kNetworkAdapterClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
inline constexpr char16_t kNetCfgInstanceIdValue[] = u"NetCfgInstanceId";

// Lower-case in place, one unit at a time, as the C run time's tolower / towlower do.
void ToLowerAscii(std::string& text);
void ToLowerWide(std::u16string& text);

// An adapter counts when it has a hardware address, is wired or wireless, and has a name.
bool IsWakeCapableAdapter(std::uint32_t physicalAddressLength, std::uint32_t ifType, bool hasAdapterName);

// Adapter ids are the lower-cased GUID names; the registry's NetCfgInstanceId may differ in case.
bool IsListedAdapterId(const std::vector<std::string>& ids, std::u16string_view registryText);

// Driver values named like a wake-on-magic-packet switch, whatever their case.
bool IsWakePropertyName(std::u16string_view name);

// Whether a wake value reads as "on" for its registry type; short data and other types read as off.
bool IsRegistryValueEnabled(std::uint32_t type, const std::uint8_t* data, std::size_t size);

struct WakeOnLanStatus {
    std::string status = "unknown";
    std::int32_t checkedAdapters = 0;
    std::int32_t wakeProperties = 0;
    bool operator==(const WakeOnLanStatus&) const = default;
};

// Counts what the registry scan found and turns it into the status.
class WakeOnLanTally {
public:
    void addCheckedAdapter() { ++m_checkedAdapters; }
    void addWakeProperty(std::uint32_t type, const std::uint8_t* data, std::size_t size);
    WakeOnLanStatus result() const;

private:
    std::int32_t m_checkedAdapters = 0;
    std::int32_t m_wakeProperties = 0;
    bool m_anyEnabled = false;
};

} // namespace tavrimex::win
