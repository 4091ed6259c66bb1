#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QQuickWindow;

namespace tavrimex {

class ProviderContainer;
class UiContext;

// The test build's screenshot mode: `--ui-scenario=NAME --ui-screenshot=FILE` puts the
// window into a named state with fixture data, grabs it as a PNG once it has settled, and
// then lets the app end. Never compiled into the shipped app.
struct UiScenarioRequest {
    QString name;
    QString screenshotFile;
    // `--ui-width=N`: the window's logical width before the scenario is built (the height
    // stays); none keeps the window's own size.
    std::optional<int> width;
    // `--ui-language=TAG`: the language ("zh-Hant") switched to, as the language dialog
    // switches it, before the scenario is built; none keeps the fixture's.
    std::optional<QString> language;
    // `--ui-height=N`: the same for the height.
    std::optional<int> height;
    // `--ui-tab-walk`: once the scenario has settled (and its picture is written), Tab is
    // pressed until the focus comes round again, then Shift+Tab as often back; every control reached
    // is printed with its rectangle, whether it is in view, and how many pixels its focus
    // changes (the window drawn with and without its focus); with a screenshot file, each
    // focused frame is written beside it.
    bool tabWalk = false;
    // `--ui-focus-trace=SECONDS`: once the scenario has settled, "UI focus trace ready" is
    // printed, then the control that takes the keyboard focus at each change, for that long:
    // a test presses real keys from the window system meanwhile.
    std::optional<int> focusTraceSeconds;
};

// The request of the command line, none when it asks for no scenario.
std::optional<UiScenarioRequest> uiScenarioFromArguments(const QStringList& arguments);
// The scenarios there are: shell-light, shell-dark, dialog-dark, sheet-light, toast-error,
// text-input-light, feature-card-light, feature-card-dark, and key-probe (a text input that
// prints what real key presses typed into it; no picture).
QStringList uiScenarioNames();

// Puts the window into the scenario's state (theme, language, size, fixture data, pages and
// dialogs) without waiting for it to settle; false (with a warning) when it could not.
QCoro::Task<bool> buildUiScenario(UiScenarioRequest request, ProviderContainer& container, UiContext& context,
                                  QQuickWindow& window);

// Waits until no theme fade runs over the window (a few seconds at most): a picture of the
// window, or a check of it, during one sees the old picture over the new colours.
QCoro::Task<> themeFadeEnded(QQuickWindow& window);

// Runs the scenario on the shown window; false (with a warning) for an unknown name or a
// screenshot that could not be written.
// The theme mode is set through the settings, as the settings page sets it.
QCoro::Task<bool> runUiScenario(UiScenarioRequest request, ProviderContainer& container, UiContext& context,
                                QQuickWindow& window);

} // namespace tavrimex
