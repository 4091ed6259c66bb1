#pragma once

#include "core/state_holder.h"

namespace tavrimex {

enum class HomeTab { power, history, devices, settings, about };

struct SetHomeTabAction {
    HomeTab tab = HomeTab::power;
};

// The selected tab of the main window; power until a tab is chosen.
class HomeTabNotifier : public ValueHolder<HomeTab> {
public:
    explicit HomeTabNotifier(QObject* parent = nullptr) : ValueHolder<HomeTab>(HomeTab::power, parent) {}

    void dispatch(SetHomeTabAction action) { publish(action.tab); }
};

} // namespace tavrimex
