#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickWindow;

namespace tavrimex {

class ProviderContainer;
class UiContext;

// One area's screenshot scenarios: their names, and how to put the window into one of them
// (fixture data stored through the holders, pages and dialogs opened). The runner sets the
// theme first (names ending in "-dark" are dark), lets the window settle afterwards and
// grabs it. `run` gives false, with a warning, when the state could not be built.
struct UiScenarioArea {
    QStringList names;
    std::function<QCoro::Task<bool>(QString name, ProviderContainer& container, UiContext& context,
                                    QQuickWindow& window)>
        run;
};

UiScenarioArea shellScenarios();
UiScenarioArea powerScenarios();
UiScenarioArea devicesScenarios();
UiScenarioArea historyScenarios();
UiScenarioArea settingsScenarios();
UiScenarioArea netlogScenarios();
UiScenarioArea welcomeScenarios();

} // namespace tavrimex
