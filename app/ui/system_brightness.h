#pragma once

#include <QObject>

#include <QDBusConnection>
#include <QDBusVariant>

namespace tavrimex {

// The platform's light/dark preference, which the theme mode "system" follows while the app
// runs. Linux: the desktop portal's "color-scheme" setting (1 dark, 2 light) and its change
// signal; where the portal gives no preference, the application palette, whose changes are
// followed too.
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    // With `followPlatform` false it only holds what setPrefersDark gives it (tests).
    explicit SystemBrightness(bool followPlatform = true, QObject* parent = nullptr);
    // Follows the portal on the given bus (the session bus in the app, a test's own bus in tests).
    explicit SystemBrightness(QDBusConnection bus, QObject* parent = nullptr);
    ~SystemBrightness() override;

    bool prefersDark() const { return m_dark; }
    void setPrefersDark(bool dark);

signals:
    void changed();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QDBusConnection bus);
    void readPortal(QDBusConnection bus);
    void applyPortalValue(uint value);
    void recompute();

    bool m_follow = false;
    bool m_dark = false;
    // 0 = no preference (or no portal), 1 = dark, 2 = light
    uint m_portalScheme = 0;
};

} // namespace tavrimex
