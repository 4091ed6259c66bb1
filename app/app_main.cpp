// Entry point of the app library: the engine calls it with its function table and the command line
// without the program name, on the event loop's thread, before the loop runs. The start-up itself
// runs from the loop's first turn, once the host has placed the engine's view in its window.
#include "tavrimex/app_api.h"

#include "core/channel/host_channel.h"
#include "core/desktop/tray_controller.h"
#include "core/desktop/ui_port.h"
#include "core/identity/security_context_notifier.h"
#include "core/identity/stored_security_context.h"
#include "core/logging.h"
#include "core/providers/provider_container.h"
#include "i18n/locale_settings.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/network_services.h"
#include "network/services/presence_bindings.h"
#include "platform/accent_color.h"
#include "platform/autostart.h"
#include "platform/sleep_events.h"
#include "shell/app_extension.h"
#include "shell/app_runtime.h"
#include "shell/single_instance_probe.h"
#include "ui/app_services.h"
#include "ui/blank_page.h"
#include "ui/qt_screen_port.h"
#include "ui/qt_tray_port.h"
#include "ui/qt_window_port.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QWindow>

#include <exception>
#include <memory>
#include <optional>

namespace {

using namespace tavrimex;

// The one UI port until the screens come: the show route and an incoming pairing request
// bring the window up. With no screens there is nothing to ask or show on (not mounted): a
// pairing request waits in the server state and is declined when its decision window ends.
class AppUiPort final : public UiPort {
public:
    explicit AppUiPort(AppRuntime* runtime, QtWindowPort* window) : m_runtime(runtime), m_window(window) {}

    void showAppWindow() override {
        if (m_runtime) {
            m_runtime->showAppWindow();
        }
    }
    void bringWindowForward() override {
        if (m_window && m_window->isVisible() && !m_window->isMinimized() && m_window->hasFocus()) {
            return;
        }
        showAppWindow();
    }
    bool isMounted() const override { return false; }
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
    void showNotice(UiNotice) override {}

private:
    QPointer<AppRuntime> m_runtime;
    QtWindowPort* m_window;
};

// What the app holds while it runs; released by the engine's shutdown call. Members are
// destroyed in reverse order: the runtime before the ports and the channel it uses.
struct RunningApp {
    RunningApp(const TvxAppEngineApi* api, QStringList args)
        : arguments(std::move(args)), hostChannel(api), m_api(api) {}

    void start();

    QStringList arguments;
    HostChannel hostChannel;
    const TvxAppEngineApi* m_api;
    QObject lifetime; // context of the queued start, so a shutdown before it cancels it
    std::unique_ptr<QtWindowPort> window;
    std::unique_ptr<QtScreenPort> screens;
    std::unique_ptr<QtTrayPort> tray;
    std::unique_ptr<BlankPage> page;
    std::unique_ptr<SleepEventSource> sleepEvents;
    std::unique_ptr<AppRuntime> runtime;
    // After the runtime it drives; wraps the app's UI port when enabled.
    std::unique_ptr<AppExtension> extension;
    void startExtension();
    // After the runtime: the port uses the runtime, the network side its container, and
    // both go before it. The network side is built right after the container (the
    // runtime's containerReady), before the tray, the window and the server start.
    std::unique_ptr<AppUiPort> uiPort;
    UiPort* ui = nullptr; // the port handed on: uiPort, or the extension's wrapper of it
    std::unique_ptr<NetworkServices> network;
    std::optional<AppServices> services;

    void buildNetwork(ProviderContainer& container);
    NetworkServices& networkServices();
};

void RunningApp::buildNetwork(ProviderContainer& container) {
    NetworkServicesOptions options;
    options.mdnsBackend =
        NetworkServices::embeddedMdns(mdnsHostNameFor(container.securityContext().state().certificateHash));
    network = std::make_unique<NetworkServices>(container, hostChannel, &runtime->locales(), ui,
                                                std::move(options));
    services.emplace(AppServices{container, *network, runtime->locales(), hostChannel, *ui});
    if (extension) {
        extension->attachNetwork(*network);
    }
}

NetworkServices& RunningApp::networkServices() {
    if (!network) {
        throw std::runtime_error("the network side is not running");
    }
    return *network;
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
    screens = std::make_unique<QtScreenPort>();
    tray = std::make_unique<QtTrayPort>(dataFolder());
    page = std::make_unique<BlankPage>(view);
    sleepEvents = createPlatformSleepEvents();

    AppRuntime::Deps deps;
    deps.arguments = arguments;
    deps.settingsFolder = settingsFolder();
    deps.window = window.get();
    deps.screens = screens.get();
    deps.tray = tray.get();
    HostChannel* channel = &hostChannel;
    deps.centerWindow = [channel]() -> QCoro::Task<> {
        co_await channel->invokeMethod(QStringLiteral("centerWindow"));
    };
    deps.isAppWindowOnTop = [channel]() -> QCoro::Task<std::optional<bool>> {
        const QVariant answer = co_await channel->invokeMethod(QStringLiteral("isAppWindowOnTop"));
        if (answer.typeId() == QMetaType::Bool) {
            co_return answer.toBool();
        }
        co_return std::nullopt;
    };
    BlankPage* blank = page.get();
    deps.platformPrefersDark = [blank] {
        const bool dark = platformPrefersDark();
        blank->setDark(dark);
        return dark;
    };
    deps.readAccentColor = [] { return readSystemAccentColor(); };
    deps.autoStart = createPlatformAutoStart(QCoreApplication::applicationFilePath());
    deps.peers.probeRunningInstance = [](int port, QString showToken,
                                         StoredSecurityContext identity) -> QCoro::Task<bool> {
        co_return co_await probeRunningInstance(ownInstanceProbe(port, showToken, identity));
    };
    deps.peers.startServerFromSettings = [this]() -> QCoro::Task<> {
        NetworkServices& services = networkServices();
        co_await services.startServer();
    };
    deps.peers.stopKeepAwakeOnExit = [this]() -> QCoro::Task<> {
        if (network) {
            co_await network->stopKeepAwakeOnExit();
        }
    };
    deps.peers.refreshNetworkState = [this]() -> QCoro::Task<> {
        co_await networkServices().networkState().refreshNetworkState();
    };
    deps.peers.smartScanLight = [this]() -> QCoro::Task<> {
        co_await networkServices().discovery().smartScan(true);
    };
    deps.peers.sendExitAnnouncement = [this]() -> QCoro::Task<> {
        // Nothing to announce when the network side never started.
        if (network) {
            co_await network->discovery().sendExitAnnouncement();
        }
    };
    deps.peers.requestDiscoveryRestart = [this]() -> QCoro::Task<> {
        co_await networkServices().discovery().requestDiscoveryRestart();
    };
    deps.peers.runQuickScan = [this]() -> QCoro::Task<> {
        co_await networkServices().discovery().runQuickScan();
    };
    deps.terminateProcess = [](int code) { QCoreApplication::exit(code); };
    deps.containerReady = [this](ProviderContainer& container) { buildNetwork(container); };
    runtime = std::make_unique<AppRuntime>(std::move(deps));

    uiPort = std::make_unique<AppUiPort>(runtime.get(), window.get());
    startExtension();
    ui = extension ? extension->wrapUi(uiPort.get()) : uiPort.get();

    [](QPointer<AppRuntime> app, QPointer<SleepEventSource> events) -> QCoro::Task<> {
        if (!app) {
            co_return;
        }
        const AppRuntime::StartupOutcome outcome = co_await app->startUp();
        if (!app) {
            co_return;
        }
        if (outcome != AppRuntime::StartupOutcome::running) {
            co_await app->run(); // a second start has nothing more to do: run() ends it
            co_return;
        }
        qCInfo(lcInit) << "Start-up complete; window"
                       << (g_app && g_app->window->isVisible() ? "shown" : "hidden in the tray");
        co_await app->shellPostFrame(events.data());
    }(runtime.get(), sleepEvents.get());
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
    g_app.reset();
}
