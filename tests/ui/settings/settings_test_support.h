#pragma once

#include "core/persistence/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "temp_settings_dir.h"
#include "translations.h"
#include "ui/settings/settings_ports.h"
#include "ui/shared/text_source.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tavrimex::test {

// Held shut until the test opens it; what a scripted dialog or delay waits on.
class Gate {
public:
    void open() { *m_open = true; }
    bool isOpen() const { return *m_open; }
    QCoro::Task<> wait() const;

private:
    std::shared_ptr<bool> m_open = std::make_shared<bool>(false);
};

// What the settings page's backend was asked, and what it answers.
struct BackendLog {
    bool serverRunning = true;
    std::optional<RestartedServer> restartAnswer; // none: answer with what was asked
    bool restartFails = false;
    std::vector<std::pair<QString, int>> restarts;
    QStringList steps;
    std::vector<AppThemeMode> brightness;
    bool windowMounted = true;
    std::vector<std::chrono::milliseconds> delays;
    Gate delayGate;
    bool autostartResult = true;
    std::vector<std::pair<QString, QString>> firewall;
    WakeOnLanStatusResult wol;
    Gate wolGate;
};
SettingsPagePorts scriptedBackend(std::shared_ptr<BackendLog> log);

// Real settings over a fresh store in the test's own folder.
class SettingsFixture : public SettingsDirTest {
protected:
    SettingsFixture();

    TextSource texts() {
        return [this]() -> const Translations& { return english; };
    }
    // The store as the next start would open it.
    std::unique_ptr<SettingsStore> reopened() const;

    Translations english;
    std::shared_ptr<SettingsStore> store;
    PersistenceService persistence;
    SettingsNotifier settings;
    std::shared_ptr<BackendLog> log = std::make_shared<BackendLog>();
    QStringList toasts;
    ToastFn toast = [this](QString text) { toasts << text; };
};

} // namespace tavrimex::test
