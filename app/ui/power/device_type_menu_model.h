#pragma once

#include "core/records/device_type.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tavrimex {

class PowerSources;
// Its header reaches <coroutine> before QCoro does, which moc cannot parse.
class SerialQueue;

// The power tab's filter menu: one entry per listed type (Mac, Windows, Linux) and, when
// this computer's own type is listed, one for this computer's card. A pick changes the
// menu's own copy at once (the tick moves, the menu stays open) and then stores the whole
// copy, so a second pick before the first store ends sends both changes. The stores run
// one after another: two overlapping writes of one setting may finish out of order, and
// the older list would then be the one the settings publish last.
class DeviceTypeMenuModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<int> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QList<int> hiddenTypes READ hiddenTypes NOTIFY hiddenTypesChanged)

public:
    // Writes the hidden types (the settings' setHiddenDeviceTypes); may throw.
    using Store = std::function<QCoro::Task<>(QList<DeviceType>)>;

    // The sources must outlive the menu.
    DeviceTypeMenuModel(PowerSources& sources, Store store, QObject* parent = nullptr);

    // DeviceType's values, for the menu's view to compare the entries with.
    enum class Entry { Android, Ios, Mac, Windows, Linux, Unknown, ThisDevice };
    Q_ENUM(Entry)

    // The entries' types in menu order (DeviceType values; ThisDevice after a divider).
    QList<int> entries() const;
    QList<int> hiddenTypes() const;
    Q_INVOKABLE bool isHidden(int type) const;

    // The menu opens on the stored setting.
    Q_INVOKABLE void open();
    // A failed store is logged; the tab keeps following the stored setting.
    QCoro::Task<> toggle(DeviceType type);

signals:
    void entriesChanged();
    void hiddenTypesChanged();

private:
    PowerSources& m_sources;
    Store m_store;
    QList<DeviceType> m_copy;
    // Shared with running picks, which may outlive the menu.
    std::shared_ptr<SerialQueue> m_stores;
};

} // namespace tavrimex
