// The device language on Linux: the session's locale variables, and systemd-localed's report
// of a new system locale, here over a bus of the test's own with a small localed on it.
#include "async_test.h"
#include "i18n/locale_settings.h"
#include "platform/linux_device_locales.h"
#include "platform/locale_variables.h"
#include "session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tavrimex {
namespace {

TEST(LocaleVariablesTest, TheSessionsLanguagesInOrder) {
    const struct {
        QStringList assignments;
        QStringList tags;
    } cases[] = {
        {{"LANG=de_DE.UTF-8"}, {"de-DE"}},
        {{"LANG=fr_FR@euro"}, {"fr-FR"}},
        {{"LANG=pt_BR.UTF-8", "LANGUAGE=pt_BR:pt:en"}, {"pt-BR", "pt", "en"}},
        // LC_ALL beats LC_MESSAGES beats LANG.
        {{"LANG=en_US.UTF-8", "LC_MESSAGES=sv_SE.UTF-8"}, {"sv-SE"}},
        {{"LANG=en_US.UTF-8", "LC_MESSAGES=sv_SE.UTF-8", "LC_ALL=ja_JP.UTF-8"}, {"ja-JP"}},
        // Formats alone do not change the language.
        {{"LANG=en_GB.UTF-8", "LC_TIME=de_DE.UTF-8"}, {"en-GB"}},
        // Under the C locale there is no language to follow, LANGUAGE or not.
        {{"LANG=C.UTF-8", "LANGUAGE=de"}, {}},
        {{"LANG=POSIX"}, {}},
        {{}, {}},
        {{"LANGUAGE=::uk::"}, {"uk"}},
        {{"garbage", "=x", "LANG=it_IT"}, {"it-IT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(messageLanguagesFromLocaleVariables(c.assignments), c.tags);
    }
}

// systemd-localed's Locale property and its change signal, as far as the language goes.
class FakeLocaled : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.locale1")
    Q_PROPERTY(QStringList Locale READ locale)
public:
    QStringList value{"LANG=en_US.UTF-8"};
    QStringList locale() const { return value; }
};

class StartupLocales final : public DeviceLocaleSource {
public:
    explicit StartupLocales(QStringList tags) : m_tags(std::move(tags)) {}
    QStringList preferredLocaleTags() const override { return m_tags; }

private:
    QStringList m_tags;
};

const QString kPath = QStringLiteral("/org/freedesktop/locale1");
const QString kInterface = QStringLiteral("org.freedesktop.locale1");

class LinuxDeviceLocalesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
        localedBus = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("fake-localed")));
        ASSERT_TRUE(localedBus->registerService(QStringLiteral("org.freedesktop.locale1")));
        ASSERT_TRUE(localedBus->registerObject(kPath, &localed, QDBusConnection::ExportAllProperties));
        appBus = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("app")));
    }

    // localectl set-locale: the property changes and localed says so, with the value or only
    // with its name (the listener then asks).
    void setSystemLocale(const QStringList& assignments, bool withValue) {
        localed.value = assignments;
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        QVariantMap changed;
        QStringList invalidated;
        if (withValue) {
            changed.insert(QStringLiteral("Locale"), assignments);
        } else {
            invalidated << QStringLiteral("Locale");
        }
        signal << kInterface << changed << invalidated;
        localedBus->send(signal);
    }

    // The bus delivers in order what one sender sends to one receiver: once an answer of the fake
    // to the app's connection arrived, every signal it sent before has arrived too.
    void settle() {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.locale1"), kPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kInterface << QStringLiteral("Locale");
        QDBusPendingCall call = appBus->asyncCall(get);
        ASSERT_TRUE(test::runLoopUntil([&] { return call.isFinished(); }, 5s));
        test::runLoopFor(20ms);
    }

    std::unique_ptr<LinuxDeviceLocales> source(QStringList session, QStringList startupTags) {
        return std::make_unique<LinuxDeviceLocales>(*appBus, std::move(session),
                                                    std::make_unique<StartupLocales>(std::move(startupTags)));
    }

    test::SessionBus bus;
    FakeLocaled localed;
    std::unique_ptr<QDBusConnection> localedBus;
    std::unique_ptr<QDBusConnection> appBus;
};

// The session took its language from the system: a new system locale is the device's new
// language, and the texts of "System" follow it.
TEST_F(LinuxDeviceLocalesTest, ASystemLocaleChangeIsFollowedByTheTexts) {
    auto owned = source({"LANG=en_US.UTF-8"}, {"en-US", "en"});
    LinuxDeviceLocales* device = owned.get();
    LocaleSettings settings(std::move(owned));
    test::runTask(settings.useDeviceLocale());
    ASSERT_EQ(settings.currentLocale(), AppLocale::en);
    settle(); // localed has answered the start's question

    setSystemLocale({"LANG=de_DE.UTF-8"}, true);
    ASSERT_TRUE(test::runLoopUntil([&] { return settings.currentLocale() == AppLocale::de; }, 5s));
    EXPECT_EQ(settings.currentTranslations().powerTab().actions().wake(), QStringLiteral("Aufwecken"));
    EXPECT_EQ(device->preferredLocaleTags(), QStringList{QStringLiteral("de-DE")});

    setSystemLocale({"LANG=fr_FR.UTF-8", "LANGUAGE=fr"}, false);
    ASSERT_TRUE(test::runLoopUntil([&] { return settings.currentLocale() == AppLocale::fr; }, 5s));
    EXPECT_TRUE(settings.followsDevice());

    // A language the user chose stays; the device's is still tracked for a later "System".
    test::runTask(settings.applyLocale(AppLocale::it));
    setSystemLocale({"LANG=ja_JP.UTF-8"}, true);
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return device->preferredLocaleTags() == QStringList{QStringLiteral("ja-JP")}; }, 5s));
    EXPECT_EQ(settings.currentLocale(), AppLocale::it);
    test::runTask(settings.useDeviceLocale());
    EXPECT_EQ(settings.currentLocale(), AppLocale::ja);
}

// A session with a language of its own (a per-user choice) keeps it when the machine's
// locale changes, as every other program of the session does.
TEST_F(LinuxDeviceLocalesTest, ASessionWithItsOwnLanguageKeepsIt) {
    auto device = source({"LANG=es_ES.UTF-8"}, {"es-ES", "es"});
    int reports = 0;
    device->watchChanges([&reports] { ++reports; });
    settle();
    setSystemLocale({"LANG=de_DE.UTF-8"}, true);
    settle();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(device->preferredLocaleTags(), (QStringList{QStringLiteral("es-ES"), QStringLiteral("es")}));
}

} // namespace
} // namespace tavrimex

#include "device_locales_test.moc"
