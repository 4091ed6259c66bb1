/*
 * Puts the running window into one named state and can save a picture of it.
 * uiScenarioFromArguments() turns the command line into a request; runUiScenario() checks its name
 * against uiScenarioNames(), stores the theme, opens the dialog, sheet or toast, waits in settle()
 * and grabs the window. A new scenario needs an entry in the name list, and also a branch in the
 * runner unless the theme alone makes its state.
 */
#include "ui/scenario/ui_scenario.h"

#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "core/settings/settings_state.h"
#include "ui/viewmodels/quick_dialog_service.h"
#include "ui/viewmodels/theme.h"
#include "ui/viewmodels/toast_presenter.h"
#include "ui/viewmodels/ui_context.h"

#include <QCoroTimer>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>

namespace tavrimex {

namespace {

using namespace std::chrono_literals;

// Long enough for the popups' enter transitions and a few frames.
constexpr auto kSettleTime = 800ms;

const QString kScenarioPrefix = QStringLiteral("--ui-scenario=");
const QString kScreenshotPrefix = QStringLiteral("--ui-screenshot=");

// Fixture texts that would turn bold or fetch an image if a view rendered them as rich text.
const QString kHostileName = QStringLiteral("<b>Living room</b> <img src=\"http://127.0.0.1:9/x.png\">");

// The timer lives in the coroutine's frame until its timeout resumes the wait. The event loop
// keeps running meanwhile, so the window can go on drawing.
QCoro::Task<> settle() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(kSettleTime);
    co_await timer;
}

} // namespace

QStringList uiScenarioNames() {
    return {QStringLiteral("shell-light"), QStringLiteral("shell-dark"),  QStringLiteral("dialog-dark"),
            QStringLiteral("sheet-light"), QStringLiteral("toast-error"), QStringLiteral("text-input-light")};
}

// A repeated option replaces the earlier one, and other arguments are skipped. With
// --ui-scenario=toast-error the name becomes toast-error.
std::optional<UiScenarioRequest> uiScenarioFromArguments(const QStringList& arguments) {
    UiScenarioRequest request;
    for (const QString& argument : arguments) {
        if (argument.startsWith(kScenarioPrefix)) {
            request.name = argument.mid(kScenarioPrefix.size());
        } else if (argument.startsWith(kScreenshotPrefix)) {
            request.screenshotFile = argument.mid(kScreenshotPrefix.size());
        }
    }
    // A screenshot option alone makes no request; the name is what counts.
    if (request.name.isEmpty()) {
        return std::nullopt;
    }
    return request;
}

QCoro::Task<bool> runUiScenario(UiScenarioRequest request, ProviderContainer& container, UiContext& context,
                                QQuickWindow& window) {
    if (!uiScenarioNames().contains(request.name)) {
        qWarning().noquote() << "Unknown UI scenario" << request.name
                             << "; known:" << uiScenarioNames().join(u' ');
        co_return false;
    }
    // The window can be destroyed while this coroutine is suspended. The QPointer then turns null,
    // so it is tested after each wait and used in place of the reference.
    QPointer<QQuickWindow> shown(&window);
    // Only the suffix decides: dialog-dark is dark, while toast-error lacks it and is light.
    const bool dark = request.name.endsWith(QStringLiteral("-dark"));
    co_await container.settings().setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    if (!shown) {
        co_return false;
    }

    // The two shell names match no branch, as the theme set above is their whole state.
    if (request.name == QStringLiteral("dialog-dark")) {
        context.dialogs()->confirmDialog(QStringLiteral("Remove ") + kHostileName + QStringLiteral("?"),
                                         QStringLiteral("The device is removed from your list. ") +
                                             kHostileName);
    } else if (request.name == QStringLiteral("sheet-light")) {
        context.dialogs()->confirmSheet(
            QStringLiteral("Pair with ") + kHostileName + QStringLiteral("?"),
            QStringLiteral("As soon as your pairing request is approved, you can send "
                           "power commands to this device."),
            QStringLiteral("Send Pairing Request"), false);
    } else if (request.name == QStringLiteral("text-input-light")) {
        context.dialogs()->textInput(QStringLiteral("Rename this computer"), kHostileName, false);
    } else if (request.name == QStringLiteral("toast-error")) {
        context.toasts()->showErrorToast(QStringLiteral("Could not reach ") + kHostileName +
                                         QStringLiteral(": the connection was refused"));
    }
    co_await settle();
    if (!shown) {
        co_return false;
    }
    // Without a file, reaching the settled state is already success.
    if (request.screenshotFile.isEmpty()) {
        co_return true;
    }
    const QImage image = shown->grabWindow();
    // A failed grab gives a null image; it and a failed write end in the same warning and false.
    if (image.isNull() || !image.save(request.screenshotFile, "PNG")) {
        qWarning().noquote() << "The screenshot could not be written to" << request.screenshotFile;
        co_return false;
    }
    co_return true;
}

} // namespace tavrimex
