/*
 * Turns the command line into at most one UI extension, which drives the app once its window is
 * shown. createUiExtension picks the extension and hands it the parsed request; windowShown then
 * starts a coroutine that awaits the scenario or layout check, logs the outcome and calls exitApp
 * last.
 */
#include "core/logging.h"
#include "layout_check_run.h"
#include "ui/ui_extension.h"
#include "ui_scenario.h"

#include <QPointer>
#include <QQuickWindow>

namespace tavrimex {

namespace {

// The screenshot mode: the scenario of the command line on the shown window, then the exit
// sequence, so the process ends on its own with the picture written.
class UiScenarioExtension final : public UiExtension {
public:
    explicit UiScenarioExtension(UiScenarioRequest request) : m_request(std::move(request)) {}

    void windowShown(ProviderContainer& container, UiContext& context, QQuickWindow& window,
                     std::function<void()> exitApp) override {
        // The returned task is dropped: a QCoro task starts at once and keeps running without its
        // handle, so this returns at the first suspension.
        run(m_request, &container, &context, &window, std::move(exitApp));
    }

private:
    // Static and given its own copy of the request, so nothing after a suspension reads the
    // extension object. The container and context are plain pointers and must outlive the run.
    static QCoro::Task<> run(UiScenarioRequest request, ProviderContainer* container, UiContext* context,
                             QPointer<QQuickWindow> window, std::function<void()> exitApp) {
        const bool done = co_await runUiScenario(request, *container, *context, *window);
        qCInfo(lcInit).noquote() << "UI scenario" << request.name << (done ? "done" : "failed");
        // Reached for false as well as true, so a failed scenario still ends the app; here only
        // the log line tells them apart.
        exitApp();
    }

    UiScenarioRequest m_request;
};

// The layout check: every scenario in turn, then the exit sequence.
class LayoutCheckExtension final : public UiExtension {
public:
    explicit LayoutCheckExtension(LayoutCheckRequest request) : m_request(std::move(request)) {}

    void windowShown(ProviderContainer& container, UiContext& context, QQuickWindow& window,
                     std::function<void()> exitApp) override {
        run(m_request, &container, &context, &window, std::move(exitApp));
    }

private:
    static QCoro::Task<> run(LayoutCheckRequest request, ProviderContainer* container, UiContext* context,
                             QPointer<QQuickWindow> window, std::function<void()> exitApp) {
        const int failed = co_await runLayoutCheck(request, *container, *context, *window);
        qCInfo(lcInit).noquote() << "UI layout check" << (failed == 0 ? "done" : "failed");
        exitApp();
    }

    LayoutCheckRequest m_request;
};

} // namespace

std::unique_ptr<UiExtension> createUiExtension(const QStringList& arguments) {
    // Tested first, so the layout check wins when the arguments ask for both.
    if (std::optional<LayoutCheckRequest> check = layoutCheckFromArguments(arguments)) {
        return std::make_unique<LayoutCheckExtension>(std::move(*check));
    }
    std::optional<UiScenarioRequest> request = uiScenarioFromArguments(arguments);
    if (!request) {
        // Null means that neither mode was requested.
        return nullptr;
    }
    return std::make_unique<UiScenarioExtension>(std::move(*request));
}

} // namespace tavrimex
