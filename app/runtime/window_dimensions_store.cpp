/*
 * Moves the window's bounds between the settings store and the geometry code: reading gathers the
 * raw values for readWindowDimensions to interpret, and writing saves position and size as one
 * encoded string.
 */
#include "runtime/window_dimensions_store.h"

#include "core/persistence/settings_store.h"
#include "core/persistence/store_keys.h"

namespace tavrimex {

StoredWindowDimensions readStoredWindowDimensions(const SettingsStore& store) {
    StoredWindowValues values;
    values.dimensionsJson = store.getString(QString::fromLatin1(store_keys::kWindowDimensions));
    values.posX = store.getDouble(QStringLiteral("window_pos_x"));
    values.posY = store.getDouble(QStringLiteral("window_pos_y"));
    values.width = store.getDouble(QStringLiteral("window_width"));
    values.height = store.getDouble(QStringLiteral("window_height"));
    return readWindowDimensions(values);
}

// The store is used by reference inside the coroutine, so it must outlive the returned task.
QCoro::Task<> writeStoredWindowDimensions(SettingsStore& store, WindowPoint position, WindowSize size) {
    co_await store.setString(QString::fromLatin1(store_keys::kWindowDimensions),
                             encodeWindowDimensions(position, size));
}

} // namespace tavrimex
