/*
 * Derives the banner's state from the keep-awake state and the current time, and holds it until
 * the next change or tick. A change in the sources is announced only if the derived state differs,
 * while a tick during keep-awake is announced regardless. Each new state passes through
 * followState(), which starts or stops the timer to match. The wording is looked up when text() is
 * read, so a new language needs only the signal.
 */
#include "ui/power/keep_awake_banner_view_model.h"

#include "i18n/duration_format.h"
#include "network/power/keep_awake_notifier.h"
#include "translations.h"
#include "ui/power/power_panel_rules.h"
#include "ui/shared/power_sources.h"

#include <algorithm>

namespace tavrimex {

KeepAwakeBannerState keepAwakeBannerState(const KeepAwakeState& state, const QDateTime& now) {
    KeepAwakeBannerState out;
    out.active = isKeepAwakeActive(state, now);
    // Idle leaves the countdown empty and the progress unset, so two idle states compare equal and
    // update(false) stays quiet.
    if (!out.active) {
        return out;
    }
    // The remaining-time calculation takes a remote status, so the local end time is wrapped in
    // one.
    const std::optional<RemoteKeepAwakeStatus> status = RemoteKeepAwakeStatus{true, state.endsAt};
    const std::chrono::milliseconds left = keepAwakeRemaining(status, now);
    out.remaining = formatKeepAwakeRemaining(left);
    if (state.startedAt && state.endsAt) {
        const qint64 total = state.startedAt->secsTo(*state.endsAt);
        if (total > 0) {
            const qint64 leftSeconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
            // A 30 minute run with 20 minutes left gives 1200 / 1800, about 0.67. The clamp
            // matters when the clock is set back to before the start, as more than the total is
            // then left.
            out.progress = std::clamp(double(leftSeconds) / double(total), 0.0, 1.0);
        }
    }
    return out;
}

KeepAwakeBannerViewModel::KeepAwakeBannerViewModel(PowerSources& sources, TextSource texts,
                                                   std::function<QDateTime()> clock,
                                                   std::chrono::milliseconds tickInterval, QObject* parent)
    : QObject(parent), m_sources(sources), m_texts(std::move(texts)), m_clock(std::move(clock)) {
    connect(&m_sources, &PowerSources::keepAwakeChanged, this, [this] { update(false); });
    m_ticker.setInterval(tickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &KeepAwakeBannerViewModel::onTick);
    // Filled directly rather than through update(), so construction emits nothing; followState()
    // must still run to start the timer if keep-awake is already active.
    m_state = keepAwakeBannerState(m_sources.keepAwake(), now());
    followState();
}

QDateTime KeepAwakeBannerViewModel::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QString KeepAwakeBannerViewModel::text() const {
    const Translations& t = m_texts();
    if (!m_state.active) {
        return t.text(u"powerTab.selectDevice");
    }
    return t.text(u"powerTab.keepAwakeActive",
                  {{QStringLiteral("remaining"), withLanguageDigits(t, m_state.remaining)}});
}

void KeepAwakeBannerViewModel::onTick() {
    if (m_state.active) {
        // The tick that finds the run over also comes through here: the new state is inactive, and
        // followState() stops the timer.
        update(true);
    }
}

void KeepAwakeBannerViewModel::update(bool force) {
    KeepAwakeBannerState next = keepAwakeBannerState(m_sources.keepAwake(), now());
    if (!force && next == m_state) {
        return;
    }
    m_state = std::move(next);
    // Comes before the signal, so a listener that reads ticking() finds it in step with the new
    // state.
    followState();
    emit changed();
}

void KeepAwakeBannerViewModel::followState() {
    // Only a countdown moves by itself; idle, the tick would wake the app for nothing.
    if (!m_state.active) {
        m_ticker.stop();
    } else if (!m_ticker.isActive()) {
        // Only a stopped timer is started: start() on a running QTimer begins its interval anew,
        // and frequent changes in the sources would put off the next tick.
        m_ticker.start();
    }
}

} // namespace tavrimex
