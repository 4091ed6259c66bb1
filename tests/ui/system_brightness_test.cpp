// The theme mode "system" follows the desktop portal's colour scheme while the app runs: a real
// session bus (a dbus-daemon of the test's own) with a small portal on it, and the real class.
#include "async_test.h"
#include "session_bus.h"
#include "ui/system_brightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tavrimex {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal's Settings interface as far as the colour scheme goes: 0 no preference, 1 dark,
// 2 light. Read answers a variant inside a variant, as the portal does.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
    int reads = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        ++reads;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(valueOf(group, key))));
    }
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        return QDBusVariant(valueOf(group, key));
    }

private:
    QVariant valueOf(const QString& group, const QString& key) const {
        return group == kAppearance && key == kColorScheme ? QVariant::fromValue(scheme) : QVariant(0u);
    }
};

class SystemBrightnessBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
        portalBus = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("fake-portal")));
        ASSERT_TRUE(portalBus->isConnected());
        ASSERT_TRUE(portalBus->registerService(kPortalService));
        ASSERT_TRUE(portalBus->registerObject(kPortalPath, &portal, QDBusConnection::ExportAllSlots));
        appBus = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("app")));
        ASSERT_TRUE(appBus->isConnected());
    }

    // The portal tells every listener; repeated until the app has heard it (the bus delivers a
    // signal only to the matches it holds, so a lost one would show as a time-out).
    bool changeSchemeTo(uint scheme, SystemBrightness& brightness, bool expectDark) {
        portal.scheme = scheme;
        QDBusMessage signal =
            QDBusMessage::createSignal(kPortalPath, kSettings, QStringLiteral("SettingChanged"));
        signal << kAppearance << kColorScheme
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        for (int attempt = 0; attempt < 20; ++attempt) {
            portalBus->send(signal);
            if (test::runLoopUntil([&] { return brightness.prefersDark() == expectDark; }, 250ms)) {
                return true;
            }
        }
        return false;
    }

    test::SessionBus bus;
    FakePortalSettings portal;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<QDBusConnection> appBus;
};

// Regression: the change signal was never subscribed (its connect failed silently), so only
// the scheme read at start ever applied.
TEST_F(SystemBrightnessBusTest, FollowsThePortalsColourSchemeBothWays) {
    for (const uint initial : {1u, 2u}) {
        SCOPED_TRACE(initial == 1 ? "dark at start" : "light at start");
        const bool startsDark = initial == 1;
        portal.scheme = initial;
        SystemBrightness brightness(*appBus);
        int changes = 0;
        QObject::connect(&brightness, &SystemBrightness::changed, &brightness, [&changes] { ++changes; });
        ASSERT_TRUE(test::runLoopUntil(
            [&] { return portal.reads > 0 && brightness.prefersDark() == startsDark; }, 5s))
            << "the scheme is read at start";
        const int changesAtStart = changes;

        ASSERT_TRUE(changeSchemeTo(startsDark ? 2 : 1, brightness, !startsDark))
            << "the first change is followed";
        ASSERT_TRUE(changeSchemeTo(initial, brightness, startsDark)) << "and the change back";
        EXPECT_EQ(changes - changesAtStart, 2) << "one notification per change";

        // Another setting of the portal changes nothing.
        QDBusMessage other =
            QDBusMessage::createSignal(kPortalPath, kSettings, QStringLiteral("SettingChanged"));
        other << kAppearance << QStringLiteral("accent-color") << QVariant::fromValue(QDBusVariant(1u));
        portalBus->send(other);
        test::runLoopFor(100ms);
        EXPECT_EQ(brightness.prefersDark(), startsDark);
        portal.reads = 0;
    }
}

} // namespace
} // namespace tavrimex

#include "system_brightness_test.moc"
