#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QQuickWindow;

namespace tavrimex {

class ProviderContainer;
class UiContext;

// A build-time hook into the window's start. The shipped app library links the empty factory
// (no_ui_extension.cpp); the test build links the screenshot mode in its place
// (tests/e2e/scenario/ui_scenario_extension.cpp), so the shipped library holds no trace of it.
class UiExtension {
public:
    virtual ~UiExtension() = default;
    // The window has shown its first frame. `exitApp` runs the app's exit sequence.
    virtual void windowShown(ProviderContainer& container, UiContext& context, QQuickWindow& window,
                             std::function<void()> exitApp) = 0;
};

// Null when this build has no extension, or when the command line does not ask for it.
std::unique_ptr<UiExtension> createUiExtension(const QStringList& arguments);

} // namespace tavrimex
