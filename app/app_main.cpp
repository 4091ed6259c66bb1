// Entry point of the app library: the engine calls it with its function table and the command line
// without the program name, on the event loop's thread, before the loop runs. The start-up itself
// runs from the loop's first turn, once the host has placed the engine's view in its window.
#include "tavrimex/app_api.h"

#include "core/async/lifetime_token.h"
#include "core/channel/host_channel.h"
#include "core/desktop/tray_controller.h"
#include "core/desktop/ui_port.h"
#include "core/identity/security_context_notifier.h"
#include "core/logging.h"
#include "core/providers/provider_container.h"
#include "i18n/catalogue_translator.h"
#include "i18n/locale_settings.h"
#include "i18n/toolkit_translations.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/network_services.h"
#include "network/services/presence_bindings.h"
#include "network_peer_services.h"
#include "platform/accent_color.h"
#include "platform/autostart.h"
#include "platform/firewall.h"
#include "platform/platform_device_locales.h"
#include "platform/sleep_events.h"
#include "runtime/app_extension.h"
#include "runtime/app_runtime.h"
#include "translations.h"
#include "ui/qt_screen_port.h"
#include "ui/qt_tray_port.h"
#include "ui/qt_window_port.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/quick_ui_port.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/app_window_host.h"
#include "ui/shell/shell_screens.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/shell_view_model.h"
#include "ui/system_brightness.h"
#include "ui/ui_extension.h"
#include "ui/welcome/welcome_gate.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <exception>
#include <memory>
#include <optional>

// The screens' QML module is linked in statically; this registers it with the QML engine.
Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

namespace {

using namespace tavrimex;

// What the app holds while it runs; released by the engine's shutdown call. Members are
// destroyed in reverse order: the runtime before the ports and the channel it uses.
struct RunningApp {
    RunningApp(const TvxAppEngineApi* api, QStringList args)
        : arguments(std::move(args)), hostChannel(api), m_api(api) {}
    ~RunningApp() {
        // Coroutines that resume while the members go (a wait for the first frame ends when
        // the window host goes) see this and touch nothing more.
        running.end();
        // The port outlives the screens' services it was given.
        if (uiPort) {
            uiPort->detach();
        }
    }

    void start();

    QStringList arguments;
    HostChannel hostChannel;
    const TvxAppEngineApi* m_api;
    QObject lifetime; // context of the queued start, so a shutdown before it cancels it
    LifetimeToken running;
    std::unique_ptr<QtWindowPort> window;
    std::unique_ptr<QtScreenPort> screens;
    std::unique_ptr<QtTrayPort> tray;
    std::unique_ptr<SystemBrightness> brightness;
    std::unique_ptr<SleepEventSource> sleepEvents;
    std::unique_ptr<AppRuntime> runtime;
    // After the runtime it drives; wraps the app's UI port when enabled.
    std::unique_ptr<AppExtension> extension;
    void startExtension();
    // After the runtime: the port uses the runtime, the network side its container, and
    // both go before it. The network side is built right after the container (the
    // runtime's containerReady), before the tray, the window and the server start.
    std::unique_ptr<QuickUiPort> uiPort;
    UiPort* ui = nullptr; // the port handed on: uiPort, or the extension's wrapper of it
    // The screens, once the start-up has run: the window inside the engine's view and what
    // it shows. They outlive the network side, whose holders they follow.
    // Qt's own texts (its file dialog's buttons) in the app's language; made before the
    // catalogue's translator, so it has swapped files when the screens re-read their texts.
    std::unique_ptr<ToolkitTranslations> toolkitTexts;
    std::unique_ptr<CatalogueTranslator> translator;
    std::unique_ptr<UiContext> uiContext;
    // The tab shell's view model; it runs the post-frame start-up, so it is made here, where
    // that start-up is known, and handed to the window's QML.
    std::unique_ptr<ShellViewModel> shell;
    std::unique_ptr<AppWindowHost> windowHost;
    std::unique_ptr<UiExtension> uiExtension;
    QWindow* view = nullptr;
    std::unique_ptr<NetworkServices> network;
    std::optional<AppServices> services;

    void buildNetwork(ProviderContainer& container);
    void startUi();
    // The shell's post-frame start-up and the sleep handler after it, run once by the shell.
    QCoro::Task<> postFrame();
};

QCoro::Task<> RunningApp::postFrame() {
    QPointer<AppRuntime> app(runtime.get());
    QPointer<SleepEventSource> events(sleepEvents.get());
    if (app) {
        co_await app->shellPostFrame(events.data());
    }
}

void RunningApp::buildNetwork(ProviderContainer& container) {
    NetworkServicesOptions options;
    options.mdnsBackend =
        NetworkServices::embeddedMdns(mdnsHostNameFor(container.securityContext().state().certificateHash));
    network = std::make_unique<NetworkServices>(container, hostChannel, &runtime->locales(), ui,
                                                std::move(options));
    services.emplace(AppServices{container, *network, runtime->locales(), hostChannel, *ui,
                                 runtime->autoStart(), runtime->firewallRules()});
    QPointer<AppRuntime> app(runtime.get());
    services->applyWindowBrightness = [app](bool dark) {
        if (app) {
            app->applyWindowBrightness(dark);
        }
    };
    services->initTray = [app] {
        if (app) {
            app->initTray();
        }
    };
    if (extension) {
        extension->attachNetwork(*network);
    }
}

void RunningApp::startUi() {
    toolkitTexts = std::make_unique<ToolkitTranslations>(runtime->locales());
    translator = std::make_unique<CatalogueTranslator>(runtime->locales());
    QPointer<AppRuntime> app(runtime.get());
    UiContext::Deps deps;
    deps.container = runtime->container();
    deps.network = network.get();
    deps.locales = &runtime->locales();
    deps.brightness = brightness.get();
    deps.services = services ? &*services : nullptr;
    deps.quit = [app] {
        if (app) {
            app->exitApp();
        }
    };
    uiContext = std::make_unique<UiContext>(std::move(deps));
    windowHost = std::make_unique<AppWindowHost>(*uiContext, translator.get());
    if (services) {
        shell = makeShellViewModel(*services, [this] { return postFrame(); });
        ShellScreens::attach(*windowHost->engine(), shell.get());
    }
    windowHost->create(view);
    uiPort->attach(uiContext->navigator(), uiContext->dialogs(), uiContext->toasts());
    // The window frame follows the theme's brightness ("system" included) while the app runs.
    QObject::connect(uiContext->theme(), &Theme::darkChanged, runtime.get(),
                     [app, theme = uiContext->theme()] {
                         if (app) {
                             app->applyWindowBrightness(theme->isDark());
                         }
                     });
    // A first start shows the welcome wizard over the home page until it is finished once.
    showWelcomeWizardOnFirstStart(*uiContext);
    uiExtension = createUiExtension(arguments);
    // On screen only now, with the screens (the wizard included) built: it draws at once.
    window->releaseShow();
}

std::unique_ptr<RunningApp> g_app;

QString settingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tavrimex");
}

QString dataFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

void RunningApp::start() {
    auto* view = static_cast<QWindow*>(m_api->view_window ? m_api->view_window(m_api->context) : nullptr);
    window = std::make_unique<QtWindowPort>(QtWindowPort::topLevelOf(view));
    // Shown once the screens are built (startUi), not while they are.
    window->holdShow();
    screens = std::make_unique<QtScreenPort>();
    tray = std::make_unique<QtTrayPort>(dataFolder());
    brightness = std::make_unique<SystemBrightness>();
    this->view = view;
    sleepEvents = createPlatformSleepEvents();

    AppRuntime::Deps deps;
    deps.arguments = arguments;
    deps.settingsFolder = settingsFolder();
    deps.window = window.get();
    deps.screens = screens.get();
    deps.tray = tray.get();
    HostChannel* channel = &hostChannel;
    deps.centerWindow = [channel]() -> QCoro::Task<> {
        co_await channel->invokeMethod(ChannelMethod::centerWindow);
    };
    deps.isAppWindowOnTop = [channel]() -> QCoro::Task<std::optional<bool>> {
        const QVariant answer = co_await channel->invokeMethod(ChannelMethod::isAppWindowOnTop);
        if (answer.typeId() == QMetaType::Bool) {
            co_return answer.toBool();
        }
        co_return std::nullopt;
    };
    SystemBrightness* platformBrightness = brightness.get();
    deps.platformPrefersDark = [platformBrightness] { return platformBrightness->prefersDark(); };
    deps.readAccentColor = [] { return readSystemAccentColor(); };
    // The pixmap cache counts in KiB; the images Qt Quick holds for shown items are bounded
    // by what the screens show.
    deps.limitImageCache = [](qint64 bytes) { QPixmapCache::setCacheLimit(int(bytes / 1024)); };
    deps.autoStart = createPlatformAutoStart(QCoreApplication::applicationFilePath());
    deps.firewallRules = createPlatformFirewallRules(QCoreApplication::applicationFilePath());
    // The language setting "System" follows the platform's reports of a new device language.
    deps.locales = std::make_unique<LocaleSettings>(createPlatformDeviceLocales());
    deps.peers = networkPeerServices([this] { return network.get(); });
    deps.terminateProcess = [](int code) { QCoreApplication::exit(code); };
    deps.containerReady = [this](ProviderContainer& container) { buildNetwork(container); };
    runtime = std::make_unique<AppRuntime>(std::move(deps));

    const LocaleSettings* locales = &runtime->locales();
    QPointer<AppRuntime> app(runtime.get());
    uiPort = std::make_unique<QuickUiPort>(
        *window,
        [app] {
            if (app) {
                app->showAppWindow();
            }
        },
        [locales]() -> const Translations& { return locales->currentTranslations(); });
    startExtension();
    ui = extension ? extension->wrapUi(uiPort.get()) : uiPort.get();

    [](QPointer<AppRuntime> app, QPointer<SleepEventSource> events,
       LifetimeToken::Watch alive) -> QCoro::Task<> {
        if (!app) {
            co_return;
        }
        const AppRuntime::StartupOutcome outcome = co_await app->startUp();
        if (!alive || !app) {
            co_return;
        }
        if (outcome != AppRuntime::StartupOutcome::running) {
            co_await app->run(); // a second start has nothing more to do: run() ends it
            co_return;
        }
        try {
            g_app->startUi();
        } catch (const std::exception& e) {
            // Without its window the app cannot be used: it ends as a failed start does.
            qCCritical(lcInit).noquote()
                << withError(QStringLiteral("The window could not be built"), QString::fromUtf8(e.what()));
            QCoreApplication::exit(1);
            co_return;
        }
        qCInfo(lcInit) << "Start-up complete; window"
                       << (g_app->window->isVisible() ? "shown" : "hidden in the tray");
        // The post-frame start-up waits for the window's first frame, as its name says.
        co_await g_app->windowHost->firstFrame();
        if (!alive || !app) {
            co_return;
        }
        if (g_app->uiExtension) {
            // Its end waits for the post-frame start-up: a scan still running when the network
            // side is torn down resumes into it.
            auto postFrameDone = std::make_shared<bool>(false);
            QObject::connect(app.data(), &AppRuntime::postFrameStartupFinished, app.data(),
                             [postFrameDone] { *postFrameDone = true; });
            g_app->uiExtension->windowShown(
                *app->container(), *g_app->uiContext, *g_app->windowHost->window(), [app, postFrameDone] {
                    if (!app) {
                        return;
                    }
                    if (*postFrameDone) {
                        app->exitApp();
                        return;
                    }
                    QObject::connect(
                        app.data(), &AppRuntime::postFrameStartupFinished, app.data(),
                        [app] {
                            if (app) {
                                app->exitApp();
                            }
                        },
                        Qt::SingleShotConnection);
                });
        }
        // The shell runs it (and only it), so the shell knows when it has finished.
        if (g_app->shell) {
            co_await g_app->shell->runPostFrame();
        } else {
            co_await app->shellPostFrame(events.data());
        }
        if (alive && app) {
            qCInfo(lcInit) << "Post-frame start-up finished";
        }
    }(runtime.get(), sleepEvents.get(), running.watch());
}

void RunningApp::startExtension() {
    AppExtensionHooks hooks;
    hooks.network = [this]() -> NetworkServices* { return network.get(); };
    hooks.trayMenu = [this](const QString& key) { runtime->trayController()->onTrayMenuItem(key); };
    hooks.closeWindow = [this] {
        if (window->window()) {
            window->window()->close();
        }
    };
    hooks.systemEvent = [this](const QString& name) {
        if (sleepEvents) {
            emit sleepEvents->eventReceived(name);
        }
    };
    extension = createAppExtension(std::move(hooks));
}

} // namespace

extern "C" TVX_APP_EXPORT int tavrimex_app_main(const TvxAppEngineApi* api, const char* const* arguments,
                                                size_t argumentCount) {
    // Nothing may unwind into the engine's C code.
    try {
        if (!api || api->version != TVX_APP_API_VERSION || api->size < sizeof(TvxAppEngineApi)) {
            return 2;
        }
        QStringList args;
        for (size_t i = 0; i < argumentCount; ++i) {
            args.push_back(QString::fromUtf8(arguments[i]));
        }
        installConsoleLogging(isVerboseArgument(args));
        QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIMEX_APP_VERSION));
        g_app = std::make_unique<RunningApp>(api, args);
        qCInfo(lcInit).noquote() << "Tavrimex app started with arguments:"
                                 << logSafe(args.join(QLatin1Char(' ')));
        qCDebug(lcInit) << "Host channel:" << g_app->hostChannel.channel();
        RunningApp* app = g_app.get();
        QMetaObject::invokeMethod(
            &app->lifetime,
            [app] {
                try {
                    app->start();
                } catch (const std::exception& e) {
                    qCCritical(lcInit).noquote()
                        << withError(QStringLiteral("Start-up failed"), QString::fromUtf8(e.what()));
                    QCoreApplication::exit(1);
                }
            },
            Qt::QueuedConnection);
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

extern "C" TVX_APP_EXPORT void tavrimex_app_shutdown() {
    if (!g_app) {
        return;
    }
    qCInfo(lcInit) << "Tavrimex app shutting down";
    try {
        // The app ends itself through its exit sequence, which has flushed the store by now;
        // SIGTERM reaches it as the host's end-session event. Only a host that stopped waiting
        // for it (a second signal, or no end in time) gets here without it, and then the loop
        // is not run again to save anything.
        if (g_app->runtime && g_app->runtime->container() && !g_app->runtime->exitStarted()) {
            qCWarning(lcInit) << "Ended without the exit sequence: settings writes still pending may be lost";
        }
    } catch (...) {
    }
    // The engine has shut down its end: what the app's objects still ask of the host while
    // they go (keep-awake's notifier cancels at its end) fails at once instead of waiting for
    // an answer that no loop turn will bring.
    g_app->hostChannel.close();
    g_app.reset();
}
