#include "i18n/device_locales.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QObject>
#include <QPointer>

#include <utility>

namespace tavrimex {

namespace {

// Sees every event on its way, and passes on only a locale change sent to the application
// object itself (Qt also hands one to each window and widget).
class LocaleChangeFilter final : public QObject {
public:
    explicit LocaleChangeFilter(std::function<void()> changed) : m_changed(std::move(changed)) {
        m_app = QCoreApplication::instance();
        if (m_app) {
            m_app->installEventFilter(this);
        }
    }
    ~LocaleChangeFilter() override {
        if (m_app) {
            m_app->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LocaleChange && watched == m_app && m_changed) {
            m_changed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QCoreApplication> m_app;
    std::function<void()> m_changed;
};

class SystemDeviceLocales final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return QLocale::system().uiLanguages(); }
    void watchChanges(std::function<void()> changed) override {
        m_filter = std::make_unique<LocaleChangeFilter>(std::move(changed));
    }

private:
    std::unique_ptr<LocaleChangeFilter> m_filter;
};

} // namespace

std::unique_ptr<DeviceLocaleSource> systemDeviceLocales() {
    return std::make_unique<SystemDeviceLocales>();
}

} // namespace tavrimex
