/*
 * Keeps an editable copy of the hidden device types for a filter menu. open() reloads the copy
 * from the sources; toggle() changes it, announces the change and then queues a store of the whole
 * list. Of the sources' signals only the one for this device is connected, and it refreshes the
 * entries, so a setting changed elsewhere reaches the copy at the next open().
 */
#include "ui/power/device_type_menu_model.h"

#include "core/async/serial_queue.h"
#include "core/logging.h"
#include "ui/power/power_tab_rows.h"
#include "ui/shared/power_sources.h"

#include <algorithm>

namespace tavrimex {

// Entries reach the view as plain ints, so both enums must number alike. A type inserted before
// the last one in only one of them shifts the later values and stops the build here.
static_assert(int(DeviceTypeMenuModel::Entry::Android) == int(DeviceType::android) &&
              int(DeviceTypeMenuModel::Entry::Linux) == int(DeviceType::linux) &&
              int(DeviceTypeMenuModel::Entry::Unknown) == int(DeviceType::unknown) &&
              int(DeviceTypeMenuModel::Entry::ThisDevice) == int(DeviceType::thisDevice));

DeviceTypeMenuModel::DeviceTypeMenuModel(PowerSources& sources, Store store, QObject* parent)
    : QObject(parent), m_sources(sources), m_store(std::move(store)),
      m_copy(hiddenDeviceTypes(sources.hideDeviceTypes())), m_stores(std::make_shared<SerialQueue>()) {
    connect(&m_sources, &PowerSources::thisDeviceChanged, this, &DeviceTypeMenuModel::entriesChanged);
}

QList<int> DeviceTypeMenuModel::entries() const {
    QList<int> out = {int(DeviceType::mac), int(DeviceType::windows), int(DeviceType::linux)};
    if (isPowerControllableType(m_sources.thisDevice().deviceType)) {
        out.push_back(int(DeviceType::thisDevice));
    }
    return out;
}

QList<int> DeviceTypeMenuModel::hiddenTypes() const {
    QList<int> out;
    for (DeviceType t : m_copy) {
        out.push_back(int(t));
    }
    return out;
}

bool DeviceTypeMenuModel::isHidden(int type) const {
    return m_copy.contains(static_cast<DeviceType>(type));
}

void DeviceTypeMenuModel::open() {
    m_copy = hiddenDeviceTypes(m_sources.hideDeviceTypes());
    emit hiddenTypesChanged();
}

QCoro::Task<> DeviceTypeMenuModel::toggle(DeviceType type) {
    if (m_copy.contains(type)) {
        // Removes every occurrence, so a type that was listed twice does not stay hidden after one
        // pick.
        m_copy.removeAll(type);
    } else {
        m_copy.push_back(type);
        // Keeps the stored order independent of the order of picks: hiding Linux (4) and then Mac
        // (2) stores Mac first.
        std::sort(m_copy.begin(), m_copy.end());
    }
    emit hiddenTypesChanged();
    // The menu may close while the store runs: everything the pick needs is copied out.
    std::shared_ptr<SerialQueue> stores = m_stores;
    std::function<QCoro::Task<>()> job = [store = m_store, copy = m_copy]() { return store(copy); };
    // A failed store does not take the pick back: the copy keeps it until open() reloads the
    // stored setting.
    try {
        co_await stores->enqueue<void>(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(lcRoot) << "Could not store the hidden device types:" << e.what();
    }
}

} // namespace tavrimex
