/*
 * Redirects XDG_DATA_HOME, which is shared by the whole process, to a temporary folder for the
 * object's lifetime.
 */
#include "temp_settings_dir.h"

#include <QStandardPaths>

namespace tavrimex::test {

TempSettingsDir::TempSettingsDir() {
    // qgetenv returns an empty value for both unset and empty variables; this flag tells them
    // apart.
    m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_previousDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
}

TempSettingsDir::~TempSettingsDir() {
    if (m_hadDataHome) {
        qputenv("XDG_DATA_HOME", m_previousDataHome);
    } else {
        qunsetenv("XDG_DATA_HOME");
    }
}

QString TempSettingsDir::appDataPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace tavrimex::test
