#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "encodable_value.h"
#include "wake_on_lan_rules.h"

namespace tavrimex::win {

// One map per IPv4 unicast address of every adapter, or null when the adapter query fails or finds none.
codec::EncodableValue CollectIpv4InterfaceAddresses();

// Lower-cased GUID names of the wired and wireless adapters that have a hardware address.
std::vector<std::string> CollectWakeCapableAdapterIds();

// Whether the drivers of those adapters are set to wake the machine on a magic packet.
WakeOnLanStatus ReadWakeOnLanStatus();

// A REG_SZ value without its terminating NUL; absent when missing, of another type, or empty.
std::optional<std::wstring> ReadRegistryString(HKEY key, const wchar_t* valueName);

} // namespace tavrimex::win
