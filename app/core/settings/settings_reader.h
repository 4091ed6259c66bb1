#pragma once

#include "core/settings/settings_state.h"

namespace tavrimex {

class PersistenceService;
class SettingsStore;

// Builds the record from the store's in-memory copy; touches no file. A key of the wrong
// kind reads as absent.
SettingsState loadSettings(const SettingsStore& store);

// The stored port when it lies in 1..65535, else 41285. Used before the container exists.
int readPort(const PersistenceService& persistence);
int readPort(const SettingsStore& store);

// The stored show token when it is not empty, else the built-in one. The single-instance
// probe reads it from the store the running instance's show route also reads.
QString readShowToken(const PersistenceService& persistence);
QString readShowToken(const SettingsStore& store);

// The stored theme mode; an unknown text reads as system.
AppThemeMode readThemeMode(const PersistenceService& persistence);

// 1..65535 as given, anything else none.
std::optional<int> validPort(std::optional<std::int64_t> port);

} // namespace tavrimex
