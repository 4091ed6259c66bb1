#pragma once

#include "core/providers/ui_notice_notifier.h"
#include "core/providers/ui_text.h"

#include <QString>

#include <QCoroTask>

namespace tavrimex {

// A confirmation sheet: title and message are catalogue keys with their arguments, filled
// in and translated where the sheet is shown.
struct ConfirmRequest {
    UiText title;
    UiText message;
    // The key of the confirming button's label.
    QString confirmLabel;
    bool destructive = false;

    bool operator==(const ConfirmRequest&) const = default;
};

// The one port from the rest of the app to the screens. The user interface implements it
// over its dialogs, toasts and navigator; view models call it for what they show, and the
// network side calls only the window half (the show route and an incoming pairing request
// bring the window up). Nothing here decides anything: what to ask and what to say is
// decided by the caller; a waiting pairing request is state (ServerState), not a call.
// Used only from the app's event loop; no method throws.
class UiPort {
public:
    virtual ~UiPort() = default;

    // showAppWindow: show, restore and focus the window.
    virtual void showAppWindow() = 0;
    // showAppWindow, unless the window is visible, not minimized and focused.
    virtual void bringWindowForward() = 0;

    // Whether the screens are up to ask and show anything (false when headless): a
    // confirmation then answers false at once and a notice goes nowhere.
    virtual bool isMounted() const = 0;
    // The confirmation sheet; true only when confirmed, false when declined or dismissed.
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
    // One toast, info or error by the notice's kind.
    virtual void showNotice(UiNotice notice) = 0;
};

} // namespace tavrimex
