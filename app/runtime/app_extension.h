#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tavrimex {

class NetworkServices;
class UiPort;

// What an extension reaches in the running app, all owned by the composition root.
struct AppExtensionHooks {
    // Null until the start-up has built the network side.
    std::function<NetworkServices*()> network;
    std::function<void(const QString& key)> trayMenu;
    std::function<void()> closeWindow;
    std::function<void(const QString& name)> systemEvent;
};

// A build-time hook into the composition root. The shipped app library links the empty
// factory (no_app_extension.cpp); the test build links its test control in its place, so the
// shipped library holds no trace of it and the composition root needs no build switches.
class AppExtension {
public:
    virtual ~AppExtension() = default;
    // Called once, before the network side is built: the UI port to hand it and the screens
    // (the app's own, or one that wraps it and is owned by the extension).
    virtual UiPort* wrapUi(UiPort* appPort) = 0;
    // Called once the network side exists, right after the provider container.
    virtual void attachNetwork(NetworkServices& network) = 0;
};

// Null when this build has no extension, or when it is not enabled for this run.
std::unique_ptr<AppExtension> createAppExtension(AppExtensionHooks hooks);

} // namespace tavrimex
