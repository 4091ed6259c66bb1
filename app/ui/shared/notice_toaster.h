#pragma once

#include "core/providers/ui_text.h"
#include "ui/shared/toast_service.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace tavrimex {

class Navigator;
class UiNoticeNotifier;
struct UiNotice;

// Shows each new UiNotice once as a toast (an error notice as an error toast). Notices posted
// before the window was first mounted (an unreadable store, a failed server start) are kept
// and shown one after another once it is, each for its full time, so none is lost or
// overwritten by the next; after that a notice is shown at once, like any toast. A notice
// whose id was already handled is not shown again. Each is translated when it is shown.
class NoticeToaster : public QObject {
    Q_OBJECT
public:
    using Translate = std::function<QString(const UiText&)>;

    NoticeToaster(UiNoticeNotifier& notices, ToastService& toasts, const Navigator& navigator,
                  Translate translate, QObject* parent = nullptr);

    // The window is up: the notices kept so far are shown.
    void windowMounted();
    int lastHandledId() const { return m_lastId; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending {
        UiText text;
        bool error = false;
    };
    void onNoticeChanged();
    void showNext();

    UiNoticeNotifier& m_notices;
    ToastService& m_toasts;
    const Navigator& m_navigator;
    Translate m_translate;
    std::deque<Pending> m_pending;
    QTimer m_backlogTimer;
    bool m_everMounted = false;
    int m_lastId = 0;
};

} // namespace tavrimex
