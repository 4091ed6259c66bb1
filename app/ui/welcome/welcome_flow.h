#pragma once

#include "core/async/lifetime_token.h"
#include "i18n/app_locale.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

class PersistenceService;
class SettingsNotifier;

// The welcome wizard's navigation and finish guards.
class WelcomeFlow {
public:
    static constexpr int kPageCount = 3;
    // Animates the page view (and, with reset, the content back to its top) to the page.
    using AnimateFn = std::function<QCoro::Task<>(int page, bool resetContent)>;

    WelcomeFlow(PersistenceService& persistence, SettingsNotifier& settings, AnimateFn animate,
                std::function<void()> initTray, std::function<void()> finished);
    ~WelcomeFlow();

    int currentPage() const { return m_page; }
    bool animating() const { return m_animating; }
    bool finishing() const { return m_finishing; }
    void setCurrentPage(int page) { m_page = page; }

    QCoro::Task<> next();
    QCoro::Task<> animateToPage(int target, bool resetContent);

    struct WheelOutcome {
        bool claimed = false;
        std::optional<int> targetPage;
    };
    // A scroll signal: whether the page strip takes it and where it turns.
    WheelOutcome wheel(double dx, double dy, bool pointerOverPages, bool contentAtTop) const;

    // Whether a new viewport fraction needs a new page controller (a change of 1e-4 or more).
    bool takeViewportFraction(double fraction);
    static double viewportFraction(double contentWidth, double windowWidth);

    QCoro::Task<> finish();
    QCoro::Task<> changeLocale(AppLocale locale);

private:
    PersistenceService& m_persistence;
    SettingsNotifier& m_settings;
    AnimateFn m_animate;
    std::function<void()> m_initTray;
    std::function<void()> m_finished;
    int m_page = 0;
    bool m_animating = false;
    bool m_finishing = false;
    std::optional<double> m_lastFraction;
    LifetimeToken m_alive;
};

} // namespace tavrimex
