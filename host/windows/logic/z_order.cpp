/*
 * Judges one window at a time for a walk down the z-order, telling whether it is passed over,
 * belongs to the app or covers it.
 */
#include "z_order.h"

namespace tavrimex::win {

bool IsShellWindowClass(std::u16string_view className) {
    for (std::u16string_view shell :
         {u"Shell_TrayWnd", u"Shell_SecondaryTrayWnd", u"NotifyIconOverflowWindow", u"Progman", u"WorkerW"}) {
        if (className == shell) {
            return true;
        }
    }
    return false;
}

bool AppWindowCanBeOnTop(bool isWindow, bool visible, bool minimized, bool cloaked) {
    return isWindow && visible && !minimized && !cloaked;
}

ZOrderStep ClassifyTopLevelWindow(const TopLevelWindowFacts& facts) {
    // Tested before the filters, so the app's root is never skipped, not even when its rectangle
    // could not be read.
    if (facts.isAppRoot) {
        return ZOrderStep::AppOnTop;
    }
    if (!facts.isWindow || !facts.visible || facts.minimized || facts.cloaked ||
        IsShellWindowClass(facts.className) || !facts.isOwnRoot || facts.toolWindow || !facts.rectRead ||
        facts.rectEmpty) {
        return ZOrderStep::Skip;
    }
    // Another window of the app's process also counts as the app.
    return facts.sameProcess ? ZOrderStep::AppOnTop : ZOrderStep::OtherOnTop;
}

} // namespace tavrimex::win
