/*
 * Supplies the welcome area as empty: no scenario names, no run function.
 */
#include "ui/scenario/ui_scenario_area.h"

namespace tavrimex {

UiScenarioArea welcomeScenarios() {
    return {};
}

} // namespace tavrimex
