#pragma once

namespace tavrimex {

// The app's one route stack over the window: pushed pages, sheets and dialogs, the newest on
// top. Background code asks it whether a window is there to show anything on; the Escape
// shortcut closes its top route.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Whether the window's root is up and can show routes, toasts and dialogs.
    virtual bool isMounted() const = 0;
    // Closes the top route (a dialog, a sheet or a pushed page) as if dismissed; false on
    // the bare window, where nothing is closed.
    virtual bool closeTop() = 0;
    // The number of open routes above the window's home.
    virtual int depth() const = 0;
};

} // namespace tavrimex
