#pragma once

#include <QStringList>

#include <functional>
#include <memory>

namespace tavrimex {

// The platform's ordered list of preferred locales, as tags ("de-DE", "zh-Hant-TW"), and the
// platform's word that the list changed.
class DeviceLocaleSource {
public:
    virtual ~DeviceLocaleSource() = default;
    virtual QStringList preferredLocaleTags() const = 0;
    // From now until the source is destroyed, `changed` runs each time the platform reports
    // new preferred locales. A source that cannot tell never calls it.
    virtual void watchChanges(std::function<void()> changed) { static_cast<void>(changed); }
};

// The system's user-interface languages as Qt reports them. A QEvent::LocaleChange that
// reaches the application object counts as a change: Qt sends one when it sees the user
// change the display language (Windows tells every top-level window), and a platform layer
// that learns of a change some other way can send one too.
std::unique_ptr<DeviceLocaleSource> systemDeviceLocales();

} // namespace tavrimex
