#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrimex::test {

// A fresh per-user data folder for one test: QStandardPaths' application-data location
// points inside it until the fixture ends.
class TempSettingsDir {
public:
    TempSettingsDir();
    ~TempSettingsDir();
    TempSettingsDir(const TempSettingsDir&) = delete;
    TempSettingsDir& operator=(const TempSettingsDir&) = delete;

    QString path() const { return m_dir.path(); }
    // QStandardPaths::AppDataLocation as it resolves inside this folder.
    QString appDataPath() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousDataHome;
    bool m_hadDataHome = false;
};

// A gtest fixture that gives each test its own settings folder.
class SettingsDirTest : public ::testing::Test {
protected:
    TempSettingsDir settingsDir;
};

} // namespace tavrimex::test
