#pragma once

#include "core/providers/home_tab_notifier.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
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

// Resizes the app's window (the top-level window around the engine's view, which the Quick
// window follows) to this logical width, keeping its height, and waits until the Quick window
// has it. False when it did not get there in time or the width is out of range. For
// scenarios that must show a layout at a given width (700 and 699 pixels and the like).
QCoro::Task<bool> setScenarioWindowWidth(QQuickWindow& window, int width);

// Selects a tab through the home-tab holder, as a click in the navigation does, and gives
// the page the shell then shows (found by its objectName among the window's visible items);
// null, with a warning, when none is shown.
QCoro::Task<QQuickItem*> showShellTab(ProviderContainer& container, QQuickWindow& window, HomeTab tab,
                                      QString pageName);

// Each area's scenarios, `<area>Scenarios()` in <area>_scenarios.cpp, for every area of
// app/ui/ui_areas.txt (which the build writes out as ui_areas.inc).
#define TAVRIMEX_UI_AREA(area) UiScenarioArea area##Scenarios();
#include "ui_areas.inc"
#undef TAVRIMEX_UI_AREA

} // namespace tavrimex
