// getNetworkInterfaceAddresses against what the system reports, and getWakeOnLanStatus against registry
// keys written here under the network-adapter class key (the Wine prefix is thrown away afterwards).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "suite.h"

namespace test_engine {

namespace {

using tavrimex::codec::EncodableList;
using tavrimex::codec::EncodableMap;
using tavrimex::codec::EncodableValue;
using tavrimex::codec::MethodAnswer;

// The Wake-on-LAN checks delete and rewrite this whole tree, so they must run only where the
// registry is disposable.
constexpr wchar_t kClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";

// Asks twice: first with no buffer to learn the size, then with one of that size. Having no
// adapters, an error, or a list that outgrew the buffer between the calls all give an empty
// vector. The list's pointers lead into the buffer, so the caller must keep the vector alive while
// walking it; returning it by value keeps the same heap block.
std::vector<unsigned char> Adapters(ULONG family, ULONG flags) {
    ULONG size = 0;
    if (GetAdaptersAddresses(family, flags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) {
        return {};
    }
    std::vector<unsigned char> buffer(size);
    if (GetAdaptersAddresses(family, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                             &size) != NO_ERROR) {
        return {};
    }
    return buffer;
}

// The expected answer, built independently of the host's code.
EncodableValue ExpectedAddresses(Report& report) {
    std::vector<unsigned char> buffer = Adapters(AF_INET, 0x1E);
    // A failed query gives a default value, not an empty list, so it stays distinct from a system
    // that has no addresses.
    if (buffer.empty()) {
        return {};
    }
    EncodableList list;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr; a = a->Next) {
        // One entry per unicast address, so an adapter with two addresses appears twice with the
        // same name and index.
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            if (u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != AF_INET) {
                continue;
            }
            const auto* in = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
            const std::string text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." +
                                     std::to_string(b[2]) + "." + std::to_string(b[3]);
            report.note("adapter \"" + Utf8(a->FriendlyName) + "\" index " + std::to_string(a->IfIndex) +
                        " type " + std::to_string(a->IfType) + " address " + text + "/" +
                        std::to_string(u->OnLinkPrefixLength));
            // The keys are listed in the order that CheckAddresses demands of the host's answer.
            list.emplace_back(EncodableMap{{"address", text},
                                           {"interfaceName", Utf8(a->FriendlyName)},
                                           {"interfaceIndex", std::int64_t(a->IfIndex)},
                                           {"prefixLength", std::int64_t(u->OnLinkPrefixLength)},
                                           {"isUp", a->OperStatus == IfOperStatusUp},
                                           {"isPreferred", u->DadState == IpDadStatePreferred}});
        }
    }
    return list;
}

// The result points into list and is valid only as long as list is. A value that is not a list
// gives nullptr, just like an address that is not found.
const EncodableValue* FindAddress(const EncodableValue& list, const std::string& address) {
    if (!list.isList()) {
        return nullptr;
    }
    for (const EncodableValue& entry : list.asList()) {
        const EncodableValue* a = entry.find("address");
        if (a != nullptr && a->isString() && a->asString() == address) {
            return &entry;
        }
    }
    return nullptr;
}

void CheckAddresses(TvxViewController& controller, Report& report) {
    const MethodAnswer answer = Call(controller, "getNetworkInterfaceAddresses");
    report.check(answer.kind == MethodAnswer::Kind::success, "getNetworkInterfaceAddresses succeeds",
                 Describe(answer));
    // Queried right after the host's answer, since both read the live configuration and a change
    // in between would make them differ.
    const EncodableValue expected = ExpectedAddresses(report);
    report.check(answer.value == expected, "addresses equal what the system reports",
                 Describe(answer.value) + " vs " + Describe(expected));

    // An empty list leaves this true; the loopback check further down fails in that case.
    bool keysInOrder = answer.value.isList();
    if (answer.value.isList()) {
        for (const EncodableValue& entry : answer.value.asList()) {
            const char* keys[] = {"address",      "interfaceName", "interfaceIndex",
                                  "prefixLength", "isUp",          "isPreferred"};
            // Guards the indexing below: without exactly six entries the key loop does not run,
            // and the expression after it stops at shape before it reaches an element.
            const bool shape = entry.isMap() && entry.asMap().size() == 6;
            for (size_t i = 0; shape && i < 6; ++i) {
                keysInOrder = keysInOrder && entry.asMap()[i].first == EncodableValue(keys[i]);
            }
            keysInOrder = keysInOrder && shape && entry.asMap()[0].second.isString() &&
                          entry.asMap()[1].second.isString() && entry.asMap()[2].second.isInt() &&
                          entry.asMap()[3].second.isInt() && entry.asMap()[4].second.isBool() &&
                          entry.asMap()[5].second.isBool();
        }
    }
    report.check(keysInOrder, "every address map has the six keys in order with their types");

    const EncodableValue* loopback = FindAddress(answer.value, "127.0.0.1");
    report.check(loopback != nullptr && *loopback->find("prefixLength") == EncodableValue(8),
                 "loopback 127.0.0.1/8 is listed like any other");

    // Addresses the script configured in the test's own network namespace.
    const std::string sameAdapter = EnvironmentUtf8(L"TAVRIMEX_TEST_SAME_ADAPTER");
    // The variable holds two addresses separated by a comma. An unset variable has no comma
    // either, and both cases skip the rest of this function.
    const size_t comma = sameAdapter.find(',');
    if (comma == std::string::npos) {
        report.skip("two addresses of one adapter", "no test network namespace");
        return;
    }
    const EncodableValue* first = FindAddress(answer.value, sameAdapter.substr(0, comma));
    const EncodableValue* second = FindAddress(answer.value, sameAdapter.substr(comma + 1));
    report.check(first != nullptr && second != nullptr,
                 "both addresses of the two-address adapter are listed");
    if (first != nullptr && second != nullptr) {
        report.check(*first->find("interfaceName") == *second->find("interfaceName") &&
                         *first->find("interfaceIndex") == *second->find("interfaceIndex"),
                     "two addresses of one adapter share its name and index");
        report.check(*first->find("prefixLength") == EncodableValue(24) &&
                         *first->find("isUp") == EncodableValue(true),
                     "configured address has prefix 24 and is up", Describe(*first));
    }
}

// ---- Wake-on-LAN ----------------------------------------------------------------------------------

struct RegistryValue {
    std::wstring name;
    DWORD type;
    // Raw bytes as stored, including any terminating NULs. Nothing ties them to type, so a
    // scenario can pair them freely.
    std::vector<unsigned char> data;
};

// Sizes are in bytes and include the terminator: "ON" with two extra NULs takes (2 + 1 + 2) * 2 =
// 10 bytes with two-byte wchar_t. The buffer starts zeroed, so only the characters are copied.
// REG_MULTI_SZ needs one extra NUL to end its list.
RegistryValue Text(const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ,
                   int extraNuls = 0) {
    std::vector<unsigned char> data((text.size() + 1 + extraNuls) * sizeof(wchar_t), 0);
    std::memcpy(data.data(), text.data(), text.size() * sizeof(wchar_t));
    return {name, type, data};
}

// Copies the value in memory order, which is how REG_DWORD data is stored on Windows.
RegistryValue Dword(const std::wstring& name, DWORD value) {
    std::vector<unsigned char> data(4);
    std::memcpy(data.data(), &value, 4);
    return {name, REG_DWORD, data};
}

RegistryValue Binary(const std::wstring& name, std::vector<unsigned char> data) {
    return {name, REG_BINARY, std::move(data)};
}

struct AdapterKey {
    std::wstring subkey;
    // Empty leaves NetCfgInstanceId out of the key. Holding a full RegistryValue lets a scenario
    // write it with the wrong type as well.
    std::optional<RegistryValue> instanceId;
    std::vector<RegistryValue> values;
};

// Replaces the whole class key, so nothing from an earlier scenario can influence the next. An
// empty list still creates the key itself, which differs from having no key.
bool WriteClassKey(const std::vector<AdapterKey>& adapters) {
    // The result is ignored because the key may not exist yet; a real problem shows up when the
    // key is created.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    HKEY classKey = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classKey,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = true;
    for (const AdapterKey& adapter : adapters) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(classKey, adapter.subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            ok = false;
            continue;
        }
        // Works on a copy because the adapter is const and the instance id goes in front of its
        // values.
        std::vector<RegistryValue> values = adapter.values;
        if (adapter.instanceId) {
            values.insert(values.begin(), *adapter.instanceId);
        }
        for (const RegistryValue& v : values) {
            // After one failure the remaining values are skipped by the short circuit, but the
            // loop still runs on so that the key is closed.
            ok = ok && RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), DWORD(v.data.size())) ==
                           ERROR_SUCCESS;
        }
        RegCloseKey(key);
    }
    RegCloseKey(classKey);
    return ok;
}

std::wstring Upper(std::string text) {
    for (char& c : text) {
        // The cast matters because toupper is undefined for negative values other than EOF, and
        // char may be signed.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return Wide(text);
}

std::string StatusText(TvxViewController& controller) {
    return Describe(Call(controller, "getWakeOnLanStatus"));
}

// Spells out what Describe prints for the host's map, so key order, spacing and quotes must match
// it. Status("disabled", 1, 1) gives success {"status": "disabled", "checkedAdapters": 1,
// "wakeProperties": 1}.
std::string Status(const char* status, int checked, int properties) {
    return std::string("success {\"status\": \"") + status +
           "\", \"checkedAdapters\": " + std::to_string(checked) +
           ", \"wakeProperties\": " + std::to_string(properties) + "}";
}

// Writes the registry first and asks the host afterwards, so a host that kept an earlier result
// would fail. If the keys cannot be written, the scenario is recorded as failed without asking,
// because the answer would describe some other state.
void Expect(TvxViewController& controller, Report& report, const std::string& name,
            const std::vector<AdapterKey>& adapters, const std::string& expected) {
    if (!WriteClassKey(adapters)) {
        report.check(false, name, "could not write the class key");
        return;
    }
    const std::string got = StatusText(controller);
    report.check(got == expected, name, "got " + got + ", expected " + expected);
}

void CheckWakeOnLan(TvxViewController& controller, Report& report) {
    std::vector<std::string> wakeCapable;
    // Asks for both address families, so an adapter without an IPv4 address is included.
    std::vector<unsigned char> buffer = Adapters(AF_UNSPEC, 0x0E);
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.empty() ? nullptr : buffer.data());
         a != nullptr; a = a->Next) {
        report.note("adapter " + std::string(a->AdapterName ? a->AdapterName : "<null>") + " \"" +
                    Utf8(a->FriendlyName) + "\" type " + std::to_string(a->IfType) +
                    " hardware address bytes " + std::to_string(a->PhysicalAddressLength));
        // The expected counts below rest on this selection: a hardware address, interface type 6
        // or 71, and a name to match against NetCfgInstanceId. It has to agree with the host's own
        // choice of adapters.
        if (a->PhysicalAddressLength != 0 && (a->IfType == 6 || a->IfType == 71) &&
            a->AdapterName != nullptr) {
            wakeCapable.push_back(a->AdapterName);
        }
    }

    // Removes the key so that the first check sees it missing, not just empty.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    report.check(StatusText(controller) == Status("unknown", 0, 0), "no class key answers unknown 0/0",
                 StatusText(controller));
    // One scenario needs two different adapters, so with fewer the whole group is skipped. The
    // class key is already deleted at this point, so returning early leaves nothing behind.
    if (wakeCapable.size() < 2) {
        report.skip("Wake-on-LAN registry scenarios",
                    "needs two wake-capable adapters, found " + std::to_string(wakeCapable.size()));
        return;
    }
    const std::wstring a = Upper(wakeCapable[0]); // the registry's case need not match the adapter's
    const std::wstring b = Wide(wakeCapable[1]);
    // Wraps a GUID as the text value that links a registry key to an adapter.
    auto id = [](const std::wstring& guid) {
        return std::optional<RegistryValue>(Text(L"NetCfgInstanceId", guid));
    };
    // Must not equal the name of a real adapter, since it stands for a key the host should ignore.
    const std::wstring unknownGuid = L"{00000000-0000-0000-0000-00000000abcd}";

    Expect(controller, report, "empty class key answers unknown", {}, Status("unknown", 0, 0));
    // The counts are checked adapters and then wake properties. DriverDesc is present but not
    // counted, hence 1 and 1.
    Expect(controller, report, "one REG_SZ \"0\" wake value answers disabled 1/1",
           {{L"0000", id(a), {Text(L"*WakeOnMagicPacket", L"0"), Text(L"DriverDesc", L"Test adapter")}}},
           Status("disabled", 1, 1));
    // A single enabled value decides the status, although the other adapter says "0"; both
    // adapters and both values are counted.
    Expect(controller, report, "two adapters, one on, answer enabled",
           {{L"0000", id(a), {Dword(L"WakeOnMagicPacket", 1)}},
            {L"0001", id(b), {Text(L"*WakeOnMagicPacket", L"0")}}},
           Status("enabled", 2, 2));
    // The pattern value is set to 1 and still ignored. With no wake property found, the answer is
    // unknown and not disabled, while the adapter counts as checked.
    Expect(controller, report, "adapter without a wake value answers unknown 1/0",
           {{L"0000", id(a), {Dword(L"*WakeOnPattern", 1), Text(L"DriverDesc", L"Test adapter")}}},
           Status("unknown", 1, 0));
    // The foreign key holds an enabled value, so counting it by mistake would give enabled 2/2.
    Expect(controller, report, "key of an adapter that is not wake-capable is not checked",
           {{L"0000", id(a), {Text(L"*WakeOnMagicPacket", L"0")}},
            {L"0001", id(unknownGuid), {Dword(L"*WakeOnMagicPacket", 1)}}},
           Status("disabled", 1, 1));
    // Here too the skipped key holds the enabled value, so reading it would change the status.
    Expect(controller, report, "key without NetCfgInstanceId is skipped",
           {{L"Properties", std::nullopt, {Dword(L"*WakeOnMagicPacket", 1)}},
            {L"0000", id(a), {Text(L"*WakeOnMagicPacket", L"off")}}},
           Status("disabled", 1, 1));
    // The number cannot identify an adapter, so not even the adapter count rises.
    Expect(controller, report, "NetCfgInstanceId that is not text is not read",
           {{L"0000", Dword(L"NetCfgInstanceId", 1), {Dword(L"*WakeOnMagicPacket", 1)}}},
           Status("unknown", 0, 0));
    // One adapter with two wake values gives 1/2, and the second value turns the status to
    // enabled. Stopping at the first would give disabled 1/1.
    Expect(controller, report, "every wake value of an adapter counts",
           {{L"0000", id(a), {Text(L"*WakeOnMagicPacket", L"0"), Dword(L"WakeOnMagicPacketFromS5", 1)}}},
           Status("enabled", 1, 2));

    struct Row {
        const char* label;
        RegistryValue value;
        // Selects between enabled and disabled only; a row that is off still expects its value to
        // be counted.
        bool enabled;
    };
    // Text is on when it is 1, on or true, or contains enabled, with case and trailing NULs
    // ignored; "Disabled" does not contain "enabled". For binary data the first byte decides, so
    // 00 01 is off. REG_MULTI_SZ and REG_QWORD values are counted as properties but read as off,
    // even when they hold a 1. The last rows keep the value at 1 and vary the name, to show which
    // spellings count as a wake property.
    const Row rows[] = {
        {"REG_SZ Enabled + NULs", Text(L"*WakeOnMagicPacket", L"Enabled", REG_SZ, 2), true},
        {"REG_SZ ON + NULs", Text(L"*WakeOnMagicPacket", L"ON", REG_SZ, 2), true},
        {"REG_SZ 1", Text(L"*WakeOnMagicPacket", L"1"), true},
        {"REG_SZ true", Text(L"*WakeOnMagicPacket", L"true"), true},
        {"REG_SZ containing enabled", Text(L"*WakeOnMagicPacket", L"Magic packet enabled"), true},
        {"REG_SZ Disabled", Text(L"*WakeOnMagicPacket", L"Disabled"), false},
        {"REG_SZ 0", Text(L"*WakeOnMagicPacket", L"0"), false},
        {"REG_SZ off", Text(L"*WakeOnMagicPacket", L"off"), false},
        {"REG_EXPAND_SZ on", Text(L"*WakeOnMagicPacket", L"on", REG_EXPAND_SZ), true},
        {"REG_DWORD 1", Dword(L"*WakeOnMagicPacket", 1), true},
        {"REG_DWORD 0", Dword(L"*WakeOnMagicPacket", 0), false},
        {"REG_BINARY 01", Binary(L"*WakeOnMagicPacket", {1}), true},
        {"REG_BINARY 00 01", Binary(L"*WakeOnMagicPacket", {0, 1}), false},
        {"REG_MULTI_SZ 1", Text(L"*WakeOnMagicPacket", L"1", REG_MULTI_SZ, 1), false},
        {"REG_QWORD 1", {L"*WakeOnMagicPacket", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}}, false},
        {"name Wake on Magic Packet", Dword(L"Wake on Magic Packet", 1), true},
        {"name EnablePME_MAGICPACKET", Dword(L"EnablePME_MAGICPACKET", 1), true},
        {"name S5WakeOnMagic", Dword(L"S5WakeOnMagic", 1), true},
        {"name Magic Packet Wake", Dword(L"Magic Packet Wake", 1), true},
    };
    // Each row is the sole value of a single adapter, so the counts stay 1/1 and only the status
    // varies.
    for (const Row& row : rows) {
        Expect(controller, report, std::string("truth table: ") + row.label, {{L"0007", id(a), {row.value}}},
               Status(row.enabled ? "enabled" : "disabled", 1, 1));
    }
    // Removes the last row's key so that the registry does not keep a made-up adapter.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
}

} // namespace

void CheckNetwork(TvxViewController& controller, Report& report) {
    // May return early when the two-address adapter is not configured, which does not hold back
    // the Wake-on-LAN checks.
    CheckAddresses(controller, report);
    CheckWakeOnLan(controller, report);
}

} // namespace test_engine
