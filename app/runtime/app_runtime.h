#pragma once

#include "platform/firewall.h"
#include "runtime/peer_services.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

// Only forward declarations of records here: moc predefines `linux`, which the record
// headers use as an enumerator.
struct DeviceInfo;
class AutoStart;
class ExitSequence;
class LocaleSettings;
class LocaleSwitcher;
class PersistenceService;
class ProviderContainer;
class ScreenPort;
class SleepEventSource;
class TrayController;
class TrayPort;
class WindowPort;
class WindowWatcher;

inline constexpr std::chrono::milliseconds kAutoStartSyncDelay{2000};

// The running app: the start-up before the first frame, the post-frame start-up, the
// desktop integration (tray, window watcher, exit sequence, system events, autostart) and
// the provider container they build. One per process; everything runs on the app's event
// loop. The window, screens and tray come in as ports, so the same sequence runs over the
// real Qt window and over fakes.
// What the toolkit's image cache may hold once the start-up has bounded it.
inline constexpr qint64 kImageCacheLimitBytes = 128 * 1024 * 1024;

class AppRuntime : public QObject {
    Q_OBJECT
public:
    struct Deps {
        QStringList arguments;
        // The per-user application-data folder of the settings store.
        QString settingsFolder;
        WindowPort* window = nullptr;
        const ScreenPort* screens = nullptr;
        TrayPort* tray = nullptr;
        // Host calls: centerWindow (failures ignored) and isAppWindowOnTop (nullopt for null).
        std::function<QCoro::Task<>()> centerWindow;
        std::function<QCoro::Task<std::optional<bool>>()> isAppWindowOnTop;
        // The platform's current brightness, for the theme mode "system".
        std::function<bool()> platformPrefersDark;
        // The system accent colour (0xAARRGGBB), or none.
        std::function<QCoro::Task<std::optional<quint32>>()> readAccentColor;
        std::function<DeviceInfo()> readDeviceInfo;
        // Bounds what the toolkit's image cache may hold, in bytes (kImageCacheLimitBytes).
        std::function<void(qint64 bytes)> limitImageCache;
        std::unique_ptr<AutoStart> autoStart;
        // The platform's firewall-rules step, which the network settings dialog runs.
        std::unique_ptr<FirewallRules> firewallRules;
        // The translations; owned here so the locale switcher outlives every caller.
        std::unique_ptr<LocaleSettings> locales;
        PeerServices peers;
        // Called once, right after the provider container is built and before anything
        // runs on it (the tray, the window, the server): the composition root builds the
        // network side here, so every later step and every screen finds it.
        std::function<void(ProviderContainer&)> containerReady;
        // Makes a new identity (tests hand in a prepared one); createSecurityIdentity when unset.
        std::function<StoredSecurityContext(const QString&)> createIdentity;
        // Ends the loop when the window cannot be destroyed.
        std::function<void(int)> terminateProcess;
        std::chrono::milliseconds autoStartDelay = kAutoStartSyncDelay;
    };

    enum class StartupOutcome {
        running,              // first instance: tray, window and container are up
        otherInstanceRunning, // the running instance was brought to the front
        failed,               // the store could not be opened at all
    };

    explicit AppRuntime(Deps deps, QObject* parent = nullptr);
    ~AppRuntime() override;

    // Everything before the first frame. Runs once.
    QCoro::Task<StartupOutcome> startUp();
    // The whole life from start: startUp, then for a first instance the shell's post-frame
    // steps; a second instance, or a start that cannot open the store, ends the process
    // through the host (window destroyed, exit code 0) instead of staying without a window.
    QCoro::Task<> run();
    // After the first frame: runPostFrameStartup, then sleep and wake are handled. A
    // terminate event is handled at once, also one the source saw before this was called.
    QCoro::Task<> shellPostFrame(SleepEventSource* sleepEvents);
    QCoro::Task<> runPostFrameStartup();

    QCoro::Task<> onDesktopSleepEvent(QString name);
    // The one exit sequence; later calls return at once.
    QCoro::Task<> exitApp(bool alreadyHidden = false);
    // Rebuilds the tray with the current language's labels; never fails.
    void initTray();
    void showAppWindow();
    // Sets the window frame's brightness (dark or light) through the window port; the theme
    // calls it whenever its effective brightness changes. Never fails.
    void applyWindowBrightness(bool dark);
    // applyAutoStart with the current setting; true when the system entry matches.
    QCoro::Task<bool> syncAutoStart();
    // The exit sequence's last step before the window goes: the window save still waiting
    // for its 300 ms, then every queued store write.
    QCoro::Task<> saveBeforeShutdown();

    ProviderContainer* container() const { return m_container.get(); }
    // The platform objects the settings page drives; null when none was given.
    AutoStart* autoStart() const { return m_deps.autoStart.get(); }
    FirewallRules* firewallRules() const { return m_deps.firewallRules.get(); }
    LocaleSettings& locales() const { return *m_deps.locales; }
    TrayController* trayController() const { return m_tray.get(); }
    WindowWatcher* windowWatcher() const { return m_watcher.get(); }
    bool exitStarted() const;
    bool isAutoStartSyncPending() const { return m_autoStartPending; }

signals:
    // syncAutoStart finished with its result.
    void autoStartSynced(bool matches);
    // The post-frame start-up has run to its end (also when one of its steps failed).
    void postFrameStartupFinished();

private:
    // Every event of the source: terminate at any time, sleep and wake once the shell has
    // registered its handler after the post-frame start-up.
    void onSystemEvent(const QString& name);
    // The start-up's steps, in their order. A store that cannot be opened gives none (and
    // says why); every later step goes on past its own failure.
    QCoro::Task<std::optional<PersistenceService>> openStore();
    QCoro::Task<> installPluralRules();
    // Whether an instance already runs (and was brought to the front by the probe).
    QCoro::Task<bool> otherInstanceAnswers(PersistenceService persistence);
    QCoro::Task<> buildContainer(PersistenceService persistence);
    QCoro::Task<> prepareTrayAndWindow(bool startHidden);
    // The notices of a store that was repaired while it opened, now and on later repairs.
    void tellStoreRepairs(const PersistenceService& persistence);
    // The stored theme mode, with "system" read from the platform.
    bool prefersDarkFrame() const;
    void quitWithoutWindow();
    void scheduleAutoStartSync();

    Deps m_deps;
    std::shared_ptr<LocaleSwitcher> m_localeSwitcher;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<ExitSequence> m_exit;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<WindowWatcher> m_watcher;
    bool m_started = false;
    // The store could not be opened: the process ends with a failure code, nothing shown.
    bool m_storeFailed = false;
    bool m_postFrameRan = false;
    bool m_trayInitialised = false;
    bool m_autoStartPending = false;
    bool m_sleepHandlerRegistered = false;
};

} // namespace tavrimex
