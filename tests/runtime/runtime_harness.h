#pragma once

#include "runtime/app_runtime.h"
#include "startup_fakes.h"
#include "temp_settings_dir.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tavrimex::test {

// One app over fakes: a recording window, screens, tray and autostart, seams for the
// networking side that write to the same journal, and its own settings folder.
class RuntimeHarness {
public:
    explicit RuntimeHarness(QString settingsFolder, QStringList arguments = {});
    ~RuntimeHarness();

    // Builds the runtime from the options below (call after changing them).
    AppRuntime& build();
    AppRuntime& runtime() { return *m_runtime; }

    // Writes a settings file before the start.
    void plantSettings(const QByteArray& json) const;
    QByteArray storedSettings() const;

    // Entries of the journal that start with the prefix, in order.
    QStringList journalOf(const QString& prefix) const;

    Journal journal = std::make_shared<QStringList>();
    JournalWindow window{journal};
    JournalScreens screens;
    JournalTray tray{journal};
    QString settingsFolder;
    QStringList arguments;

    bool probeAnswer = false;
    std::optional<QString> serverError;
    // How long the server start takes (the readiness probe can take seconds).
    std::chrono::milliseconds serverStartTakes{0};
    bool refreshFails = false;
    bool keepAwakeHangs = false;
    bool dark = false;
    std::optional<quint32> accent;
    bool realAutoStart = false;
    QString autoStartConfigHome;
    std::chrono::milliseconds autoStartDelay{20};
    int probedPort = 0;

private:
    std::unique_ptr<AppRuntime> m_runtime;
};

} // namespace tavrimex::test
