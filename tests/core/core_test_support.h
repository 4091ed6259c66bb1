#pragma once

#include "core/identity/security_identity.h"
#include "core/persistence/settings_store.h"
#include "core/settings/locale_switcher.h"
#include "temp_settings_dir.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavrimex::test {

// One identity made once per test process, for tests that need a valid one but do not
// test its generation.
const StoredSecurityContext& sharedIdentity();

// Counts the change notifications of a holder.
class ChangeCounter {
public:
    explicit ChangeCounter(QObject* holder);
    int count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
};

// Records each language the settings apply, in order (nothing for the device's language).
class RecordingSwitcher : public LocaleSwitcher {
public:
    QCoro::Task<> switchTo(std::optional<QString> tag) override {
        calls.push_back(tag);
        co_return;
    }
    std::vector<std::optional<QString>> calls;
};

// Records what is logged while it lives.
class LogCapture {
public:
    struct Record {
        QString category;
        QtMsgType type;
        QString message;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<Record>& records() const;
    bool contains(const QString& category, QtMsgType type, const QString& fragment) const;
};

// A settings folder inside a temporary directory, with helpers to plant files in it and to
// make writes fail for real.
class StoreTest : public SettingsDirTest {
protected:
    QString folder() const { return settingsDir.path() + QStringLiteral("/app"); }
    QString filePath() const { return folder() + QStringLiteral("/settings.json"); }
    std::shared_ptr<SettingsStore> openStore() const { return std::make_shared<SettingsStore>(folder()); }
    void writeRawFile(const QByteArray& bytes) const;
    QByteArray readRawFile() const;
    // Replaces the folder with a plain file, so every write fails (also when run as root).
    void breakWrites() const;
    void repairWrites() const;
};

} // namespace tavrimex::test
