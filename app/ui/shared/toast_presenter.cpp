/*
 * Keeps one toast and one timer. showToast overwrites the toast and restarts the timer, so a
 * replacement gets its full time; timeout and manual closing both end in close(), where m_shown
 * keeps a second call from announcing the end again.
 */
#include "ui/shared/toast_presenter.h"

#include "ui/shared/navigator.h"

namespace tavrimex {

ToastPresenter::ToastPresenter(const Navigator& navigator, QObject* parent)
    : QObject(parent), m_navigator(navigator) {
    m_timer.setSingleShot(true);
    // A coarse timer may end a 4 s toast 200 ms early.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ToastPresenter::close);
}

int ToastPresenter::durationMs() const {
    return int(toastDuration(m_kind).count());
}

void ToastPresenter::setBarHeight(qreal height) {
    // qFuzzyCompare is relative and fails around 0, the hidden bar's height, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(height + 1, m_barHeight + 1)) {
        return;
    }
    m_barHeight = height;
    emit barHeightChanged();
}

void ToastPresenter::showToast(ToastKind kind, const QString& text) {
    if (!m_navigator.isMounted()) {
        return;
    }
    m_kind = kind;
    m_text = text;
    m_shown = true;
    ++m_serial;
    m_timer.start(toastDuration(kind));
    emit toastChanged();
}

void ToastPresenter::close() {
    m_timer.stop();
    if (!m_shown) {
        return;
    }
    m_shown = false;
    emit toastChanged();
    emit toastEnded();
}

} // namespace tavrimex
