/*
 * Supplies the shell area as empty: no scenario names, no run function.
 */
#include "ui/scenario/ui_scenario_area.h"

namespace tavrimex {

UiScenarioArea shellScenarios() {
    return {};
}

} // namespace tavrimex
