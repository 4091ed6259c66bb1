#pragma once

#include <string_view>

namespace tavrimex::win {

// What the z-order walk learns about one top-level window.
struct TopLevelWindowFacts {
    bool isAppRoot = false; // the app window's root itself
    bool isWindow = true;
    bool visible = true;
    bool minimized = false;
    bool cloaked = false;
    std::u16string_view className;
    bool isOwnRoot = true; // GetAncestor(w, GA_ROOT) == w
    bool toolWindow = false;
    bool rectRead = true;
    bool rectEmpty = false;
    bool sameProcess = false; // belongs to the app's process
};

enum class ZOrderStep { Skip, AppOnTop, OtherOnTop };

// The taskbars, the tray overflow and the desktop never count as covering the app.
bool IsShellWindowClass(std::u16string_view className);

// The app window can be on top only when it is a visible, restored, uncloaked window.
bool AppWindowCanBeOnTop(bool isWindow, bool visible, bool minimized, bool cloaked);

// One step of the walk from the top of the z-order: the first window that is not skipped decides.
ZOrderStep ClassifyTopLevelWindow(const TopLevelWindowFacts& facts);

} // namespace tavrimex::win
