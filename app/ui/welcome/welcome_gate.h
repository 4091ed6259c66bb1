#pragma once

namespace tavrimex {

class UiContext;

// The first start: opens the welcome wizard over the window while "welcome_completed" is
// not stored. Call once the window is mounted; does nothing without the app's services.
void showWelcomeWizardOnFirstStart(UiContext& context);

} // namespace tavrimex
