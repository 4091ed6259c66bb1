#include "runtime/app_runtime.h"

#include "core/identity/stored_security_context.h"
#include "core/records/device_info.h"

#include "core/desktop/exit_sequence.h"
#include "core/desktop/tray_controller.h"
#include "core/desktop/window_port.h"
#include "core/desktop/window_watcher.h"
#include "core/identity/pem.h"
#include "core/identity/security_identity.h"
#include "core/logging.h"
#include "core/persistence/init_persistence.h"
#include "core/providers/provider_container.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/settings/settings_notifier.h"
#include "core/settings/settings_reader.h"
#include "i18n/locale_settings.h"
#include "platform/autostart.h"
#include "platform/sleep_events.h"
#include "platform/this_platform.h"
#include "runtime/application_token.h"
#include "runtime/locale_settings_switcher.h"
#include "runtime/startup_arguments.h"
#include "runtime/window_dimensions_store.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace tavrimex {

namespace {

QString currentErrorText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A start-up or post-frame step that failed: the app goes on without it, and says so.
void logStepFailure(const char* step) {
    qCWarning(lcInit).noquote() << withError(QString::fromLatin1(step), currentErrorText());
}

// The window's frame follows the theme on the window watcher's logger, wherever it is set from.
void logBrightnessFailure() {
    qCWarning(lcWindowWatcher).noquote()
        << withError(QStringLiteral("Failed to update window brightness"), currentErrorText());
}

// Runs one seam; an unfilled one is a step that is not there yet.
QCoro::Task<> runSeam(std::function<QCoro::Task<>()> seam, const char* name) {
    if (!seam) {
        qCDebug(lcInit) << "Skipping" << name << "(not available in this build)";
        co_return;
    }
    co_await seam();
}

} // namespace

AppRuntime::AppRuntime(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.locales) {
        m_deps.locales = std::make_unique<LocaleSettings>();
    }
    m_localeSwitcher = std::make_shared<LocaleSettingsSwitcher>(*m_deps.locales);

    QPointer<AppRuntime> self(this);
    TrayController::Deps trayDeps;
    trayDeps.tray = m_deps.tray;
    trayDeps.window = m_deps.window;
    trayDeps.labels = [self] {
        const Translations& t = self->locales().currentTranslations();
        return TrayLabels{t.tray().show(), t.tray().quit(), t.appName()};
    };
    trayDeps.isAppWindowOnTop = m_deps.isAppWindowOnTop;
    trayDeps.iconAsset = trayIconAsset();
    trayDeps.exitApp = [self]() -> QCoro::Task<> {
        if (self) {
            co_await self->exitApp();
        }
    };
    m_tray = std::make_unique<TrayController>(std::move(trayDeps));

    ExitSequence::Deps exitDeps;
    exitDeps.window = m_deps.window;
    exitDeps.cleanups.push_back([self]() -> QCoro::Task<> {
        if (self) {
            co_await runSeam(self->m_deps.peers.stopKeepAwakeOnExit, "stopping keep-awake");
        }
    });
    exitDeps.cleanups.push_back([self]() -> QCoro::Task<> {
        if (self && self->m_deps.tray) {
            self->m_deps.tray->remove();
        }
        co_return;
    });
    exitDeps.cleanups.push_back([self]() -> QCoro::Task<> {
        if (self) {
            co_await runSeam(self->m_deps.peers.sendExitAnnouncement, "the exit announcement");
        }
    });
    exitDeps.flushStore = [self]() -> QCoro::Task<> {
        if (self) {
            co_await self->saveBeforeShutdown();
        }
    };
    exitDeps.terminateProcess = m_deps.terminateProcess;
    m_exit = std::make_unique<ExitSequence>(std::move(exitDeps));

    // The menu's labels follow the language: the tray is rebuilt after every change.
    connect(m_deps.locales.get(), &LocaleSettings::currentLocaleChanged, this, [this] {
        if (m_trayInitialised && !exitStarted()) {
            initTray();
        }
    });
}

AppRuntime::~AppRuntime() = default;

bool AppRuntime::exitStarted() const {
    return m_exit->hasStarted();
}

QCoro::Task<AppRuntime::StartupOutcome> AppRuntime::startUp() {
    if (m_started) {
        co_return StartupOutcome::failed;
    }
    m_started = true;
    QPointer<AppRuntime> self(this);
    const StartupArguments args = parseStartupArguments(m_deps.arguments);

    const std::optional<PersistenceService> persistence = co_await openStore();
    if (!persistence || !self) {
        co_return StartupOutcome::failed;
    }
    co_await installPluralRules();
    if (!self) {
        co_return StartupOutcome::failed;
    }
    const bool otherRunning = co_await otherInstanceAnswers(*persistence);
    if (!self) {
        co_return StartupOutcome::failed;
    }
    if (otherRunning) {
        qCInfo(lcInit) << "Tavrimex is already running; its window was brought to the front";
        co_return StartupOutcome::otherInstanceRunning;
    }
    if (m_deps.limitImageCache) {
        m_deps.limitImageCache(kImageCacheLimitBytes);
    }
    co_await buildContainer(*persistence);
    if (!self) {
        co_return StartupOutcome::failed;
    }
    co_await prepareTrayAndWindow(args.startHidden);
    if (!self) {
        co_return StartupOutcome::failed;
    }
    tellStoreRepairs(*persistence);
    co_return StartupOutcome::running;
}

QCoro::Task<std::optional<PersistenceService>> AppRuntime::openStore() {
    QPointer<AppRuntime> self(this);
    qCDebug(lcInit) << "Opening the settings store in" << m_deps.settingsFolder;
    // Open and migrate the store; it applies the stored language or the device language.
    std::optional<PersistenceService> persistence;
    const QString settingsFolder = m_deps.settingsFolder;
    try {
        PersistenceOptions options;
        options.folderPath = m_deps.settingsFolder;
        options.localeSwitcher = m_localeSwitcher;
        options.applicationName = [self] {
            return self ? self->locales().currentTranslations().appName() : QStringLiteral("Tavrimex");
        };
        options.createIdentity = m_deps.createIdentity;
        persistence.emplace(co_await initPersistence(std::move(options)));
    } catch (...) {
        const QString error = currentErrorText();
        if (self) {
            self->m_storeFailed = true;
        }
        qCCritical(lcInit).noquote() << withError(
            QStringLiteral("Tavrimex cannot start: the settings store in %1 could not be opened")
                .arg(logSafe(QDir::toNativeSeparators(settingsFolder))),
            error);
        co_return std::nullopt;
    }
    if (self) {
        qCDebug(lcInit) << "Settings store open";
    }
    co_return persistence;
}

QCoro::Task<> AppRuntime::installPluralRules() {
    // Plural rules of the 14 languages without a built-in one. A language that fails to
    // load leaves its texts in English; the app itself still starts.
    QPointer<AppRuntime> self(this);
    try {
        co_await m_deps.locales->installDefaultPluralRules();
    } catch (...) {
        logStepFailure("Loading the languages' plural rules failed");
    }
    if (self) {
        qCDebug(lcInit) << "Plural rules installed";
    }
}

QCoro::Task<bool> AppRuntime::otherInstanceAnswers(PersistenceService persistence) {
    // Single instance: our own server answers with our own certificate.
    if (!m_deps.peers.probeRunningInstance) {
        co_return false;
    }
    try {
        const bool answered = co_await m_deps.peers.probeRunningInstance(
            readPort(persistence), readShowToken(persistence), loadSecurityContext(persistence));
        co_return answered;
    } catch (...) {
        // An unanswered probe is the normal first start.
    }
    co_return false;
}

QCoro::Task<> AppRuntime::buildContainer(PersistenceService persistence) {
    QPointer<AppRuntime> self(this);
    StartupValues values;
    values.persistence = persistence;
    values.buildDeviceType = readPlatformDeviceInfo().deviceType;
    try {
        values.deviceRawInfo = m_deps.readDeviceInfo ? m_deps.readDeviceInfo() : readPlatformDeviceInfo();
    } catch (...) {
        logStepFailure("Reading the device information failed");
        values.deviceRawInfo = DeviceInfo{};
    }
    values.arguments = m_deps.arguments;
    values.localeSwitcher = m_localeSwitcher;
    QVariant colors; // null: the system offers no accent colour
    try {
        if (m_deps.readAccentColor) {
            const std::optional<quint32> accent = co_await m_deps.readAccentColor();
            if (accent) {
                colors = QVariant::fromValue(*accent);
            }
        }
    } catch (...) {
        logStepFailure("Reading the system accent colour failed");
    }
    if (!self) {
        co_return;
    }
    values.dynamicColors = colors;
    m_container = std::make_unique<ProviderContainer>(std::move(values));
    if (m_deps.containerReady) {
        try {
            m_deps.containerReady(*m_container);
        } catch (...) {
            logStepFailure("Building the network side failed");
        }
    }
}

void AppRuntime::tellStoreRepairs(const PersistenceService& persistence) {
    QPointer<AppRuntime> self(this);
    if (const std::optional<QString> aside = persistence.setAsideStorePath()) {
        qCWarning(lcInit).noquote() << "The settings file could not be read; it was kept as"
                                    << logSafe(*aside) << "and the settings start from their defaults";
        m_container->postErrorNotice(UiText{QStringLiteral("notifications.settingsFileUnreadable"),
                                            {{QStringLiteral("file"), QDir::toNativeSeparators(*aside)}}});
    }
    // A value of the wrong kind is kept in a copy of the file before its first replacement,
    // which may come from the start-up's own writes or from any later one.
    const auto tellValueReplaced = [self](const QString& copy) {
        if (self && self->m_container) {
            self->m_container->postErrorNotice(
                UiText{QStringLiteral("notifications.settingsValueReplaced"),
                       {{QStringLiteral("file"), QDir::toNativeSeparators(copy)}}});
        }
    };
    SettingsStore& store = persistence.store();
    if (const std::optional<QString> copy = store.keptCopyPath()) {
        if (persistence.identityReplaced()) {
            m_container->postErrorNotice(UiText{QStringLiteral("notifications.identityReplaced"),
                                                {{QStringLiteral("file"), QDir::toNativeSeparators(*copy)}}});
        } else {
            tellValueReplaced(*copy);
        }
    }
    store.setKeptCopyListener(tellValueReplaced);
}

QCoro::Task<> AppRuntime::prepareTrayAndWindow(bool startHidden) {
    QPointer<AppRuntime> self(this);
    initTray();

    try {
        applyWindowBrightness(prefersDarkFrame());
    } catch (...) {
        logBrightnessFailure();
    }
    try {
        WindowRestoreDeps restore;
        restore.window = m_deps.window;
        restore.screens = m_deps.screens;
        restore.centerWindow = m_deps.centerWindow;
        co_await restoreWindowGeometry(restore,
                                       readStoredWindowDimensions(m_container->persistence().store()));
    } catch (...) {
        logStepFailure("Restoring the window's size and position failed");
    }
    if (!self) {
        co_return;
    }

    WindowWatcher::Deps watch;
    watch.window = m_deps.window;
    watch.screens = m_deps.screens;
    watch.writeDimensions = [self](WindowPoint position, WindowSize size) -> QCoro::Task<> {
        if (self && self->m_container) {
            co_await writeStoredWindowDimensions(self->m_container->persistence().store(), position, size);
        }
    };
    // Closing to the tray only while there is a tray to come back through; without one,
    // closing the window ends the app rather than leaving it unreachable.
    watch.closeToTray = [self] {
        return self && self->m_container->settings().state().closeToTray && self->m_tray->isTrayShown();
    };
    watch.exitApp = [self](bool alreadyHidden) -> QCoro::Task<> {
        if (self) {
            co_await self->exitApp(alreadyHidden);
        }
    };
    m_watcher = std::make_unique<WindowWatcher>(std::move(watch));
    m_watcher->enablePreventClose();

    // A hidden start only makes sense when the tray can bring the window back.
    if (!startHidden || !m_tray->isTrayShown()) {
        if (startHidden) {
            qCInfo(lcInit) << "No notification area: showing the window despite the hidden start";
        }
        try {
            m_deps.window->showAndFocus();
        } catch (...) {
            logStepFailure("Showing the window failed");
        }
    }
}

bool AppRuntime::prefersDarkFrame() const {
    switch (readThemeMode(m_container->persistence())) {
    case AppThemeMode::dark:
        return true;
    case AppThemeMode::light:
        return false;
    case AppThemeMode::system:
        break;
    }
    return m_deps.platformPrefersDark && m_deps.platformPrefersDark();
}

void AppRuntime::applyWindowBrightness(bool dark) {
    try {
        m_deps.window->setDarkFrame(dark);
    } catch (...) {
        logBrightnessFailure();
    }
}

void AppRuntime::initTray() {
    m_trayInitialised = true;
    m_tray->initTray();
}

void AppRuntime::showAppWindow() {
    try {
        m_tray->showAppWindow();
    } catch (...) {
        logStepFailure("Showing the window failed");
    }
}

QCoro::Task<> AppRuntime::run() {
    QPointer<AppRuntime> self(this);
    const StartupOutcome outcome = co_await startUp();
    if (!self) {
        co_return;
    }
    if (outcome != StartupOutcome::running) {
        quitWithoutWindow();
        co_return;
    }
    co_await shellPostFrame(nullptr);
}

void AppRuntime::quitWithoutWindow() {
    if (m_storeFailed && m_deps.terminateProcess) {
        // Ending the loop with the code itself: destroying the window would end it with 0.
        m_deps.terminateProcess(1);
        return;
    }
    // The host ends its loop, with code 0, once its window is gone.
    try {
        m_deps.window->setPreventClose(false);
        m_deps.window->destroy();
        return;
    } catch (...) {
        logStepFailure("Failed to destroy window while exiting");
    }
    if (m_deps.terminateProcess) {
        m_deps.terminateProcess(0);
    }
}

QCoro::Task<> AppRuntime::shellPostFrame(SleepEventSource* sleepEvents) {
    QPointer<AppRuntime> self(this);
    if (sleepEvents) {
        // Listened to before the post-frame start-up, not after it: that start-up waits for
        // the server, which can take seconds, and a request to end during it must still end
        // the process. Sleep and wake wait for the start-up (see onSystemEvent).
        connect(sleepEvents, &SleepEventSource::eventReceived, this, &AppRuntime::onSystemEvent);
        if (sleepEvents->terminateRequested()) {
            onSystemEvent(kTerminateEvent); // it came while the app was still starting up
            co_return;
        }
    }
    try {
        co_await runPostFrameStartup();
    } catch (...) {
        logStepFailure("The post-frame start-up failed");
    }
    if (!self) {
        co_return;
    }
    emit postFrameStartupFinished();
    if (!self || exitStarted()) {
        co_return;
    }
    m_sleepHandlerRegistered = true;
}

void AppRuntime::onSystemEvent(const QString& name) {
    if (name == kTerminateEvent) {
        qCInfo(lcInit) << "The system asked Tavrimex to end";
    } else if (!m_sleepHandlerRegistered) {
        // Before it no peer has heard from this instance (no exit announcement to make), and
        // the start-up itself refreshes the network and scans, as a wake would.
        qCDebug(lcInit).noquote() << "System event" << logSafe(name)
                                  << "before the start-up finished: ignored";
        return;
    }
    onDesktopSleepEvent(name);
}

QCoro::Task<> AppRuntime::runPostFrameStartup() {
    if (m_postFrameRan || !m_container) {
        co_return;
    }
    m_postFrameRan = true;
    QPointer<AppRuntime> self(this);
    auto mounted = [&self] { return self && !self->exitStarted(); };

    try {
        applyWindowBrightness(prefersDarkFrame());
    } catch (...) {
        logBrightnessFailure();
    }

    try {
        co_await runSeam(m_deps.peers.refreshNetworkState, "the network refresh");
    } catch (...) {
        logStepFailure("Refreshing the network state failed");
    }
    if (!mounted()) {
        co_return;
    }

    try {
        co_await runSeam(m_deps.peers.startServerFromSettings, "the server start");
    } catch (...) {
        const QString error = currentErrorText();
        if (mounted()) {
            qCWarning(lcServer).noquote() << withError(QStringLiteral("The server did not start"), error);
            m_container->postErrorNotice(UiText::plain(error));
        }
    }
    if (!mounted()) {
        co_return;
    }

    if (m_container->persistence().portMigrated()) {
        m_container->postInfoNotice(UiText{QStringLiteral("powerActions.portChanged"), {}});
    }

    try {
        co_await runSeam(m_deps.peers.smartScanLight, "the first scan");
    } catch (...) {
        logStepFailure("The first scan failed");
    }
    if (!mounted()) {
        co_return;
    }
    scheduleAutoStartSync();
}

void AppRuntime::scheduleAutoStartSync() {
    m_autoStartPending = true;
    QTimer::singleShot(m_deps.autoStartDelay, this, [this] {
        m_autoStartPending = false;
        syncAutoStart();
    });
}

QCoro::Task<bool> AppRuntime::syncAutoStart() {
    if (!m_deps.autoStart || !m_container) {
        co_return false;
    }
    QPointer<AppRuntime> self(this);
    bool matches = false;
    try {
        matches = co_await m_deps.autoStart->apply(m_container->settings().state().autostart);
    } catch (...) {
        logStepFailure("Failed to save auto start");
    }
    if (self) {
        emit autoStartSynced(matches);
    }
    co_return matches;
}

QCoro::Task<> AppRuntime::onDesktopSleepEvent(QString name) {
    QPointer<AppRuntime> self(this);
    try {
        if (name == kSleepEvent) {
            co_await runSeam(m_deps.peers.sendExitAnnouncement, "the exit announcement");
        } else if (name == kWokeUpEvent) {
            co_await runSeam(m_deps.peers.refreshNetworkState, "the network refresh");
            if (!self) {
                co_return;
            }
            co_await runSeam(m_deps.peers.requestDiscoveryRestart, "the discovery restart");
            if (!self) {
                co_return;
            }
            co_await runSeam(m_deps.peers.runQuickScan, "the quick scan");
        } else if (name == kTerminateEvent) {
            // The session ends: the full exit sequence, so keep-awake is recorded, peers are
            // told, the tray icon goes and pending writes reach the store.
            co_await exitApp();
        }
    } catch (...) {
        qCWarning(lcInit).noquote() << withError(
            QStringLiteral("Handling the system event %1 failed").arg(name), currentErrorText());
    }
}

QCoro::Task<> AppRuntime::exitApp(bool alreadyHidden) {
    co_await m_exit->exitApp(alreadyHidden);
}

QCoro::Task<> AppRuntime::saveBeforeShutdown() {
    if (!m_container) {
        co_return;
    }
    QPointer<AppRuntime> self(this);
    // A save still waiting for its 300 ms would be lost with the process; the bounds the
    // watcher noted are saved now (a repeat of a finished save writes the same text).
    if (m_watcher && (m_watcher->lastPosition() || m_watcher->lastSize())) {
        try {
            co_await m_watcher->saveWindowDimensions();
        } catch (...) {
            logStepFailure("Failed to persist window dimensions while exiting");
        }
    }
    if (!self) {
        co_return;
    }
    // The store is the container's: a flush the exit gave up on must not keep it past the
    // container, whose notifiers await its writes. Once it goes, a write still on the disk ends
    // there by itself and resumes nothing.
    SettingsStore& store = m_container->persistence().store();
    co_await store.flush();
}

} // namespace tavrimex
