#pragma once

#include "core/desktop/window_geometry.h"

#include <QCoroTask>

namespace tavrimex {

class SettingsStore;

// The window's bounds in the settings store: "window_dimensions", with the four single
// keys read as a fallback (never written or removed).
StoredWindowDimensions readStoredWindowDimensions(const SettingsStore& store);
QCoro::Task<> writeStoredWindowDimensions(SettingsStore& store, WindowPoint position, WindowSize size);

} // namespace tavrimex
