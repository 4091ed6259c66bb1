/*
 * Turns the wizard's pages, records that it is completed and switches the language, in coroutines
 * that may outlast this object. Callbacks are copied to locals before a wait, and after it members
 * are touched only while the lifetime watch still holds. m_animating and m_finishing are raised
 * before their wait, so a repeated page turn or finish returns at once.
 */
#include "ui/welcome/welcome_flow.h"

#include "core/persistence/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "ui/shared/flow_ports.h"

#include <cmath>

namespace tavrimex {

WelcomeFlow::WelcomeFlow(PersistenceService& persistence, SettingsNotifier& settings, AnimateFn animate,
                         std::function<void()> initTray, std::function<void()> finished)
    : m_persistence(persistence), m_settings(settings), m_animate(std::move(animate)),
      m_initTray(std::move(initTray)), m_finished(std::move(finished)) {}

WelcomeFlow::~WelcomeFlow() = default;

QCoro::Task<> WelcomeFlow::next() {
    return animateToPage(m_page + 1, true);
}

QCoro::Task<> WelcomeFlow::animateToPage(int target, bool resetContent) {
    // A refused turn is silent: with 3 pages, next() on page 2 asks for page 3 and nothing
    // happens.
    if (m_animating || target < 0 || target >= kPageCount || target == m_page) {
        co_return;
    }
    const Lifetime wizard = m_alive.watch();
    m_animating = true;
    try {
        const AnimateFn animate = m_animate;
        co_await animate(target, resetContent);
    } catch (...) {
    }
    // A failed animation lands here too, so the page still moves on and the guard is released.
    if (alive(wizard)) {
        m_page = target;
        m_animating = false;
    }
}

WelcomeFlow::WheelOutcome WelcomeFlow::wheel(double dx, double dy, bool pointerOverPages,
                                             bool contentAtTop) const {
    if (!pointerOverPages && !contentAtTop) {
        return {};
    }
    // The stronger axis decides: dx 3 and dy -10 give -10, one page back.
    const double delta = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (delta == 0) {
        return {};
    }
    const int target = m_page + (delta > 0 ? 1 : -1);
    const bool exists = target >= 0 && target < kPageCount;
    WheelOutcome outcome;
    // During an animation the signal is claimed without a target; with none running, a turn past
    // either end is left to the content.
    outcome.claimed = exists || m_animating;
    if (exists && !m_animating) {
        outcome.targetPage = target;
    }
    return outcome;
}

double WelcomeFlow::viewportFraction(double contentWidth, double windowWidth) {
    if (windowWidth <= 0) {
        return 0.88;
    }
    return std::clamp(contentWidth * 0.88 / windowWidth, 0.0, 1.0);
}

bool WelcomeFlow::takeViewportFraction(double fraction) {
    if (m_lastFraction && std::abs(*m_lastFraction - fraction) < 1e-4) {
        return false;
    }
    // Stored only when accepted, so small drifts add up: after 0.8800, 0.88005 is refused but
    // 0.88012 is taken.
    m_lastFraction = fraction;
    return true;
}

QCoro::Task<> WelcomeFlow::finish() {
    if (m_finishing) {
        co_return;
    }
    const Lifetime wizard = m_alive.watch();
    std::function<void()> finished = m_finished;
    m_finishing = true;
    try {
        co_await m_persistence.setWelcomeCompleted(true);
    } catch (...) {
        if (alive(wizard)) {
            m_finishing = false;
        }
        // The caller gets the error, and the finished callback is not reached.
        throw;
    }
    if (alive(wizard)) {
        m_finishing = false;
    }
    if (finished) {
        finished();
    }
}

QCoro::Task<> WelcomeFlow::changeLocale(AppLocale locale) {
    std::function<void()> initTray = m_initTray;
    const std::optional<QString> tag = languageTag(locale);
    co_await m_settings.setLocale(tag);
    initTrayIgnoringFailure(initTray);
}

} // namespace tavrimex
