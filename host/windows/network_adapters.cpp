/*
 * Lists network adapters through GetAdaptersAddresses and reads wake settings from the registry.
 * The IPv4 listing and the adapter id list both walk a linked list that lives inside the buffer
 * QueryAdapters returns, so the buffer has to stay alive until the walk ends. ReadWakeOnLanStatus
 * starts from those ids, compares them with the instance id stored under the subkeys of the
 * adapter class key, and hands matching keys to ScanAdapterKey, which adds to one shared tally. A
 * failed query or open gives an empty or default result instead of an exception.
 */
#include "network_adapters.h"

// winsock2 before windows.h's own socket declarations, then the IP helper API.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "wide_text.h"

namespace tavrimex::win {

namespace {

constexpr ULONG kIpv4AddressFlags =
    GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST;
constexpr ULONG kAdapterListFlags =
    GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST;
constexpr DWORD kRegistryNameCapacity = 256; // UTF-16 units, as the registry limits key and value names
constexpr int kAddressTextCapacity = 22;

// Adapter list of GetAdaptersAddresses: a size probe, then the real call into a zero-filled buffer.
std::vector<unsigned char> QueryAdapters(ULONG family, ULONG flags) {
    // With no buffer and a size of 0 the call can only report how many bytes it needs, so
    // ERROR_BUFFER_OVERFLOW is the expected answer here. Anything else, such as a system without
    // adapters, ends as an empty vector.
    ULONG size = 0;
    if (GetAdaptersAddresses(family, flags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) {
        return {};
    }
    // The records point at one another inside this block. Returning the vector hands over the same
    // heap block, so those pointers stay valid for the caller.
    std::vector<unsigned char> buffer(size, 0);
    if (GetAdaptersAddresses(family, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                             &size) != NO_ERROR) {
        return {};
    }
    return buffer;
}

// Closes the key at scope exit, so an adapter key is released on each pass of the loop and the
// class key on return. Build it only from a key that was opened, and do not copy it, since every
// copy would close the same handle.
struct KeyCloser {
    HKEY key;
    ~KeyCloser() { RegCloseKey(key); }
};

void ScanAdapterKey(HKEY adapterKey, WakeOnLanTally& tally) {
    // Counted before the values are looked at, so an adapter without a wake property still shows
    // up as checked.
    tally.addCheckedAdapter();
    for (DWORD index = 0;; ++index) {
        wchar_t name[kRegistryNameCapacity];
        DWORD nameLength = kRegistryNameCapacity;
        DWORD type = 0;
        DWORD dataSize = 0;
        // This pass asks for name, type and size only; the data is fetched further down, just for
        // wake properties.
        const LSTATUS status =
            RegEnumValueW(adapterKey, index, name, &nameLength, nullptr, &type, nullptr, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) {
            return;
        }
        if (status != ERROR_SUCCESS ||
            !IsWakePropertyName(std::u16string_view(reinterpret_cast<const char16_t*>(name), nameLength))) {
            continue;
        }
        std::vector<std::uint8_t> data(dataSize);
        // The first call replaced the capacity with the length of the name. Without this reset the
        // second call would be told of a buffer with no room for the NUL.
        nameLength = kRegistryNameCapacity;
        DWORD readSize = dataSize;
        if (RegEnumValueW(adapterKey, index, name, &nameLength, nullptr, &type,
                          data.empty() ? nullptr : data.data(), &readSize) == ERROR_SUCCESS) {
            tally.addWakeProperty(type, data.data(), std::min<std::size_t>(readSize, data.size()));
        }
    }
}

} // namespace

codec::EncodableValue CollectIpv4InterfaceAddresses() {
    std::vector<unsigned char> buffer = QueryAdapters(AF_INET, kIpv4AddressFlags);
    if (buffer.empty()) {
        return {};
    }
    codec::EncodableList addresses;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        const std::string interfaceName = WideToUtf8(adapter->FriendlyName);
        for (IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* socketAddress = unicast->Address.lpSockaddr;
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET) {
                continue;
            }
            char text[kAddressTextCapacity] = {};
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(socketAddress);
            if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr) {
                continue;
            }
            addresses.emplace_back(codec::EncodableMap{
                {"address", std::string(text)},
                {"interfaceName", interfaceName},
                {"interfaceIndex",
                 std::int64_t{adapter->IfIndex}}, // an int32 on the wire for every real index
                {"prefixLength", std::int64_t{unicast->OnLinkPrefixLength}},
                {"isUp", adapter->OperStatus == IfOperStatusUp},
                {"isPreferred", unicast->DadState == IpDadStatePreferred},
            });
        }
    }
    return addresses;
}

std::vector<std::string> CollectWakeCapableAdapterIds() {
    std::vector<unsigned char> buffer = QueryAdapters(AF_UNSPEC, kAdapterListFlags);
    std::vector<std::string> ids;
    if (buffer.empty()) {
        return ids;
    }
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (!IsWakeCapableAdapter(adapter->PhysicalAddressLength, adapter->IfType,
                                  adapter->AdapterName != nullptr)) {
            continue;
        }
        std::string id = adapter->AdapterName;
        ToLowerAscii(id);
        ids.push_back(std::move(id));
    }
    return ids;
}

std::optional<std::wstring> ReadRegistryString(HKEY key, const wchar_t* valueName) {
    DWORD size = 0;
    if (RegGetValueW(key, nullptr, valueName, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size == 0) {
        return std::nullopt;
    }
    // Sizes are in bytes here. If 8 bytes are read for a three-letter value, that makes 4 units
    // with the NUL, and the trimming at the end leaves 3.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    DWORD readSize = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (text.empty() || RegGetValueW(key, nullptr, valueName, RRF_RT_REG_SZ, nullptr, text.data(),
                                     &readSize) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(std::min<std::size_t>(text.size(), readSize / sizeof(wchar_t)));
    if (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return text;
}

WakeOnLanStatus ReadWakeOnLanStatus() {
    const std::vector<std::string> ids = CollectWakeCapableAdapterIds();
    // Without a wake-capable adapter there is nothing to match, so the registry is not opened at
    // all.
    if (ids.empty()) {
        return {};
    }
    HKEY classKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t*>(kNetworkAdapterClassKey), 0,
                      KEY_READ, &classKey) != ERROR_SUCCESS) {
        return {};
    }
    KeyCloser closeClass{classKey};

    WakeOnLanTally tally;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kRegistryNameCapacity];
        DWORD nameLength = kRegistryNameCapacity;
        const LSTATUS status =
            RegEnumKeyExW(classKey, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        HKEY adapterKey = nullptr;
        // The name is filled in only when the enumeration succeeded, so the status has to be
        // tested before the open. Wrapping the key in KeyCloser waits until the open has worked.
        if (status != ERROR_SUCCESS ||
            RegOpenKeyExW(classKey, name, 0, KEY_READ, &adapterKey) != ERROR_SUCCESS) {
            continue;
        }
        KeyCloser closeAdapter{adapterKey};
        const std::optional<std::wstring> instanceId =
            ReadRegistryString(adapterKey, reinterpret_cast<const wchar_t*>(kNetCfgInstanceIdValue));
        // A subkey without an instance id, or with one that is not in the list, adds nothing to
        // the tally.
        if (instanceId && IsListedAdapterId(ids, AsUtf16(instanceId->c_str()))) {
            ScanAdapterKey(adapterKey, tally);
        }
    }
    return tally.result();
}

} // namespace tavrimex::win
