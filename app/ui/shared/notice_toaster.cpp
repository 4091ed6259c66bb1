#include "ui/shared/notice_toaster.h"

#include "core/providers/ui_notice_notifier.h"
#include "ui/shared/navigator.h"

namespace tavrimex {

NoticeToaster::NoticeToaster(UiNoticeNotifier& notices, ToastService& toasts, const Navigator& navigator,
                             Translate translate, QObject* parent)
    : QObject(parent), m_notices(notices), m_toasts(toasts), m_navigator(navigator),
      m_translate(std::move(translate)) {
    m_backlogTimer.setSingleShot(true);
    m_backlogTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_backlogTimer, &QTimer::timeout, this, &NoticeToaster::showNext);
    connect(&m_notices, &StateHolder::changed, this, &NoticeToaster::onNoticeChanged);
    // One posted before this toaster existed is still the holder's value.
    onNoticeChanged();
}

void NoticeToaster::onNoticeChanged() {
    const std::optional<UiNotice>& next = m_notices.state();
    if (!next || next->id == m_lastId) {
        return;
    }
    m_lastId = next->id;
    if (!m_everMounted || m_backlogTimer.isActive()) {
        // Before the window, and while the early ones are still being shown, a notice waits
        // its turn instead of replacing one that nobody has seen yet.
        m_pending.push_back(Pending{next->text(), next->error});
        return;
    }
    if (!m_navigator.isMounted()) {
        return; // the window has gone: nothing to show it on
    }
    m_toasts.showToast(next->error ? ToastKind::error : ToastKind::info, m_translate(next->text()));
}

void NoticeToaster::windowMounted() {
    if (m_everMounted) {
        return;
    }
    m_everMounted = true;
    showNext();
}

void NoticeToaster::showNext() {
    if (m_pending.empty()) {
        return; // the backlog is done: later notices show at once
    }
    if (!m_navigator.isMounted()) {
        m_pending.clear();
        return;
    }
    const Pending notice = std::move(m_pending.front());
    m_pending.pop_front();
    const ToastKind kind = notice.error ? ToastKind::error : ToastKind::info;
    m_toasts.showToast(kind, m_translate(notice.text));
    m_backlogTimer.start(toastDuration(kind));
}

} // namespace tavrimex
