#include "async_test.h"
#include "core/identity/security_identity.h"
#include "core/persistence/init_persistence.h"
#include "core/records/json_mapping.h"
#include "core/settings/settings_reader.h"
#include "core_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class InitPersistenceTest : public StoreTest {
protected:
    PersistenceOptions options() {
        PersistenceOptions o;
        o.folderPath = folder();
        o.localeSwitcher = switcher;
        o.applicationName = [this] {
            namesAsked.push_back(switcher->calls.empty() ? QStringLiteral("<no language yet>")
                                                         : QStringLiteral("app"));
            return QStringLiteral("Tavrimex");
        };
        o.computerName = [] { return QStringLiteral("desk-01"); };
        o.createIdentity = [this](const QString&) {
            ++identitiesMade;
            return freshIdentities ? createSecurityIdentity(QStringLiteral("Tavrimex")) : sharedIdentity();
        };
        return o;
    }
    PersistenceService init() { return runTask(initPersistence(options())); }
    void seed(const std::function<QCoro::Task<>(SettingsStore&)>& fill) {
        auto store = openStore();
        runTask(fill(*store));
    }

    std::shared_ptr<RecordingSwitcher> switcher = std::make_shared<RecordingSwitcher>();
    QStringList namesAsked;
    int identitiesMade = 0;
    bool freshIdentities = false;
};

// While it lives, writing a file past a few bytes fails (EFBIG) and reading still works: a
// failing write that root cannot bypass the way it bypasses folder permissions.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limited{bytes, m_old.rlim_max};
        m_ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_ok = false;
};

QString k(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

TEST_F(InitPersistenceTest, FirstRunWritesFirstRunValuesIdentityAndName) {
    const PersistenceService p = init();
    const SettingsStore& s = p.store();
    EXPECT_EQ(s.getInt(k("version")), 2);
    EXPECT_EQ(s.getInt(k("primary_color")), 4293282329LL);
    EXPECT_EQ(s.getBool(k("welcome_completed")), false);
    EXPECT_FALSE(p.welcomeCompleted());
    EXPECT_EQ(s.getString(k("alias")), QStringLiteral("desk-01"));
    EXPECT_EQ(s.getString(k("fingerprint")), sharedIdentity().certificateHash);
    EXPECT_EQ(s.getString(k("key")), sharedIdentity().privateKey);
    EXPECT_EQ(s.getString(k("cert")), sharedIdentity().certificate);
    EXPECT_FALSE(p.portMigrated());
    EXPECT_FALSE(p.setAsideStorePath());
    EXPECT_FALSE(p.identityReplaced());
    EXPECT_FALSE(s.keptCopyPath()) << "nothing was stored to keep";
    // The device language is applied before the identity gets its name.
    ASSERT_EQ(switcher->calls.size(), 1u);
    EXPECT_EQ(switcher->calls[0], std::nullopt);
    EXPECT_EQ(namesAsked, QStringList{QStringLiteral("app")});

    // The file holds it all, and a second start changes nothing.
    SettingsStore reopened(folder());
    EXPECT_EQ(reopened.getInt(k("version")), 2);
    const PersistenceService again = init();
    EXPECT_EQ(identitiesMade, 1);
    EXPECT_EQ(again.store().getString(k("fingerprint")), sharedIdentity().certificateHash);
}

TEST_F(InitPersistenceTest, SchemaMigrationTable) {
    struct Case {
        const char* name;
        std::optional<int> version;
        std::optional<int> port;
        std::optional<bool> welcome;
        int expectedPort; // -1: no port key afterwards
        bool expectedMigrated;
        bool expectedWelcome;
    };
    const Case cases[] = {
        {"v1 with the old port", 1, 49285, std::nullopt, 41285, true, true},
        {"v1 with its own port", 1, 50000, std::nullopt, 50000, false, true},
        {"v1 without a port", 1, std::nullopt, std::nullopt, 41285, true, true},
        {"v1 with a port out of range", 1, 0, false, 0, false, false},
        {"v2 keeps welcome false", 2, 49285, false, 49285, false, false},
        {"v0 migrates too", 0, 49285, true, 41285, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        switcher->calls.clear();
        seed([&](SettingsStore& s) -> QCoro::Task<> {
            co_await s.setInt(k("version"), *c.version);
            if (c.port) {
                co_await s.setInt(k("port"), *c.port);
            }
            if (c.welcome) {
                co_await s.setBool(k("welcome_completed"), *c.welcome);
            }
            co_await s.setInt(k("primary_color"), 0xFF000000LL);
        });
        const PersistenceService p = init();
        EXPECT_EQ(p.portMigrated(), c.expectedMigrated);
        EXPECT_EQ(p.store().getInt(k("version")), 2);
        EXPECT_EQ(p.store().getInt(k("port")).value_or(-1), c.expectedPort);
        EXPECT_EQ(p.welcomeCompleted(), c.expectedWelcome);
        EXPECT_EQ(p.store().getInt(k("primary_color")), 0xFF000000LL) << "an existing store keeps its colour";

        // Idempotent: the notice shows on one start only.
        EXPECT_FALSE(init().portMigrated());
    }
}

TEST_F(InitPersistenceTest, StoreWithoutVersionIsTreatedAsNew) {
    seed([&](SettingsStore& s) -> QCoro::Task<> {
        co_await s.setInt(k("primary_color"), 1);
        co_await s.setBool(k("welcome_completed"), true);
        co_await s.setInt(k("port"), 49285);
        co_await s.setString(k("alias"), QString());
        co_await s.setString(k("locale"), QStringLiteral("de"));
    });
    const PersistenceService p = init();
    EXPECT_EQ(p.store().getInt(k("primary_color")), 4293282329LL);
    EXPECT_FALSE(p.welcomeCompleted());
    EXPECT_EQ(p.store().getInt(k("port")), 49285);
    EXPECT_FALSE(p.portMigrated());
    EXPECT_EQ(p.store().getString(k("alias")), QString()) << "an empty stored name is the user's";
    ASSERT_EQ(switcher->calls.size(), 1u);
    EXPECT_EQ(switcher->calls[0], QStringLiteral("de"));
}

// Fault: a version written as 1.0 or 2.0 (as another writer of JSON may) read as absent, so
// the first-run values replaced the user's colour and welcome flag.
TEST_F(InitPersistenceTest, AVersionStoredAsARealNumberCountsAsItsInteger) {
    struct Case {
        const char* name;
        const char* file;
        int expectedPort;
        bool expectedMigrated;
    };
    const Case cases[] = {
        {"2.0", R"({"version": 2.0, "port": 49285, "primary_color": 1, "welcome_completed": true})", 49285,
         false},
        {"1.0 with the old port as 49285.0",
         R"({"version": 1.0, "port": 49285.0, "primary_color": 1, "welcome_completed": true})", 41285, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        writeRawFile(c.file);
        const PersistenceService p = init();
        EXPECT_EQ(p.store().getInt(k("primary_color")), 1) << "the user's colour is kept";
        EXPECT_TRUE(p.welcomeCompleted());
        EXPECT_EQ(p.store().getInt(k("port")), c.expectedPort);
        EXPECT_EQ(p.portMigrated(), c.expectedMigrated);
        EXPECT_FALSE(p.store().keptCopyPath().has_value()) << "nothing was lost, so nothing is kept aside";
    }
}

TEST_F(InitPersistenceTest, IncompleteOrUnusableIdentityIsReplacedWhole) {
    const StoredSecurityContext& good = sharedIdentity();
    struct Case {
        const char* name;
        std::optional<QString> key, cert, fingerprint;
    };
    const Case cases[] = {
        {"no cert", good.privateKey, std::nullopt, good.certificateHash},
        {"no key", std::nullopt, good.certificate, good.certificateHash},
        {"no fingerprint", good.privateKey, good.certificate, std::nullopt},
        {"garbage key", QStringLiteral("bm90IGEga2V5"), good.certificate, good.certificateHash},
        {"garbage cert", good.privateKey, QStringLiteral("bm90IGEgY2VydA=="), good.certificateHash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        identitiesMade = 0;
        freshIdentities = true;
        seed([&](SettingsStore& s) -> QCoro::Task<> {
            co_await s.setInt(k("version"), 2);
            if (c.key) {
                co_await s.setString(k("key"), *c.key);
            }
            if (c.cert) {
                co_await s.setString(k("cert"), *c.cert);
            }
            if (c.fingerprint) {
                co_await s.setString(k("fingerprint"), *c.fingerprint);
            }
        });
        LogCapture logs;
        const PersistenceService p = init();
        EXPECT_EQ(identitiesMade, 1);
        const StoredSecurityContext stored = loadSecurityContext(p);
        EXPECT_NE(stored.certificateHash, good.certificateHash);
        EXPECT_EQ(checkSecurityContext(stored).check, IdentityCheck::usable);
        // Regression: the old identity was overwritten without a copy. What was stored may be
        // the only copy of the key the paired devices know; it is kept as for a value the
        // store cannot read, and the start-up says so.
        EXPECT_TRUE(p.identityReplaced());
        const std::optional<QString> copy = p.store().keptCopyPath();
        ASSERT_TRUE(copy);
        EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("settings.json.unreadable-")));
        // The copy is the file as it was just before the identity was replaced.
        QFile kept(*copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const Json keptJson = json::parse(kept.readAll());
        const auto keptText = [&](const char* name) { return json::optionalString(keptJson, name); };
        EXPECT_EQ(keptText("key"), c.key);
        EXPECT_EQ(keptText("cert"), c.cert);
        EXPECT_EQ(keptText("fingerprint"), c.fingerprint);
        struct stat mode {};
        ASSERT_EQ(::stat(QFile::encodeName(*copy).constData(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 0777, 0600u);
    }
}

TEST_F(InitPersistenceTest, WrongStoredFingerprintIsReplacedByTheComputedOne) {
    const StoredSecurityContext& good = sharedIdentity();
    seed([&](SettingsStore& s) -> QCoro::Task<> {
        co_await s.setInt(k("version"), 2);
        co_await s.setString(k("key"), good.privateKey);
        co_await s.setString(k("cert"), good.certificate);
        co_await s.setString(k("fingerprint"), good.certificateHash.toUpper());
    });
    LogCapture logs;
    const PersistenceService p = init();
    EXPECT_EQ(identitiesMade, 0) << "a usable key and certificate are kept";
    EXPECT_EQ(p.store().getString(k("fingerprint")), good.certificateHash);
    EXPECT_EQ(p.store().getString(k("cert")), good.certificate);
    EXPECT_TRUE(logs.contains(QStringLiteral("Init"), QtWarningMsg, QStringLiteral("fingerprint")));
}

TEST_F(InitPersistenceTest, DamagedStoreIsKeptAsideAndStartsOver) {
    writeRawFile(R"({"version":2,"key":"MIIE","devices":["{\"id\":)");
    const PersistenceService p = init();
    ASSERT_TRUE(p.setAsideStorePath());
    EXPECT_TRUE(QFile::exists(*p.setAsideStorePath()));
    EXPECT_EQ(p.store().getInt(k("version")), 2);
    EXPECT_FALSE(p.welcomeCompleted());
    EXPECT_EQ(identitiesMade, 1);
}

// Fault (in the test): it replaced the folder with a file, so it showed a store that cannot be
// opened. Here the store opens and reads, and its first write (the migration) fails.
TEST_F(InitPersistenceTest, FailingWriteEndsTheStartUp) {
    seed([](SettingsStore& s) -> QCoro::Task<> { co_await s.setInt(k("version"), 1); });
    const QByteArray before = readRawFile();
    ASSERT_FALSE(before.isEmpty());
    {
        FileSizeLimit limit(4);
        ASSERT_TRUE(limit.ok());
        EXPECT_THROW(init(), SettingsStoreError);
    }
    EXPECT_EQ(readRawFile(), before) << "nothing of the stored values is lost";
    EXPECT_EQ(identitiesMade, 0) << "the start-up ended at the failing write";
}

TEST_F(InitPersistenceTest, ScreenValuesAndReset) {
    PersistenceService p = init();
    EXPECT_FALSE(p.lastKeepAwakeSeconds());
    EXPECT_FALSE(p.lastKeepAwakeHours());
    runTask(p.setLastKeepAwakeSeconds(5400));
    runTask(p.setLastKeepAwakeHours(true));
    runTask(p.setWelcomeCompleted(true));
    {
        SettingsStore reopened(folder());
        PersistenceService again(std::make_shared<SettingsStore>(folder()), false);
        EXPECT_EQ(again.lastKeepAwakeSeconds(), 5400);
        EXPECT_EQ(again.lastKeepAwakeHours(), true);
        EXPECT_TRUE(again.welcomeCompleted());
    }
    runTask(p.reset());
    EXPECT_TRUE(p.store().keys().isEmpty());
    EXPECT_TRUE(SettingsStore(folder()).keys().isEmpty());
    // The next start is a first start again.
    EXPECT_FALSE(init().welcomeCompleted());
}

TEST_F(InitPersistenceTest, ReadersForTheStartUp) {
    struct Case {
        std::optional<std::int64_t> port;
        int expected;
    };
    for (const Case& c : {Case{std::nullopt, 41285}, Case{0, 41285}, Case{65535, 65535}, Case{65536, 41285},
                          Case{-1, 41285}, Case{8080, 8080}}) {
        QDir(folder()).removeRecursively();
        seed([&](SettingsStore& s) -> QCoro::Task<> {
            if (c.port) {
                co_await s.setInt(k("port"), *c.port);
            }
            co_await s.setString(k("theme_mode"), QStringLiteral("Dark"));
        });
        const PersistenceService p(openStore(), false);
        EXPECT_EQ(readPort(p), c.expected);
        EXPECT_EQ(readThemeMode(p), AppThemeMode::system) << "names compare exactly";
    }
}
