#include "ui/welcome/welcome_screens.h"
#include "ui/welcome/welcome_gate.h"

#include "core/async/detach.h"
#include "core/async/settle.h"
#include "core/logging.h"
#include "core/persistence/persistence_service.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/shared/app_services.h"
#include "ui/shared/pending_reply.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"
#include "ui/welcome/welcome_flow.h"

#include <QQmlEngine>

namespace tavrimex {

namespace {
// The view is gone: nothing to animate, the flow goes on at once.
QCoro::Task<> noAnimation() {
    co_return;
}
QCoro::Task<> waitForAnimation(std::shared_ptr<PendingReply> reply) {
    co_await awaitReply(std::move(reply));
}
} // namespace

WelcomeScreens::WelcomeScreens(QObject* parent) : QObject(parent) {}

WelcomeScreens::~WelcomeScreens() {
    // A flow waiting for an animation of this view resumes and finds the wizard gone.
    const auto waiting = std::move(m_animations);
    for (const std::shared_ptr<PendingReply>& reply : waiting) {
        reply->finish();
    }
}

void WelcomeScreens::setBuild(bool build) {
    if (m_build == build) {
        return;
    }
    m_build = build;
    emit buildChanged();
}

void WelcomeScreens::setUp(Deps deps) {
    m_deps = std::move(deps);
    if (!m_deps.persistence || !m_deps.settings) {
        return;
    }
    delete m_languages.data();
    m_languages = new LanguageListModel(m_deps.locales, this);
    QPointer<WelcomeScreens> self(this);
    m_flows = std::make_unique<WelcomeFlow>(
        *m_deps.persistence, *m_deps.settings,
        [self](int page, bool reset) -> QCoro::Task<> {
            return self ? self->animate(page, reset) : noAnimation();
        },
        m_deps.initTray,
        [self] {
            if (self) {
                emit self->closeRequested();
            }
        });
    connect(m_deps.settings, &StateHolder::changed, this, &WelcomeScreens::localeChanged);
    if (m_deps.locales) {
        connect(m_deps.locales, &LocaleSettings::currentLocaleChanged, this, &WelcomeScreens::localeChanged);
    }
    emit readyChanged();
    emit stateChanged();
    emit localeChanged();
    // Every language under its own name in the selector once all are loaded.
    if (m_deps.loadAllLocales) {
        detach(m_deps.loadAllLocales());
    }
}

int WelcomeScreens::pageCount() const {
    return WelcomeFlow::kPageCount;
}
int WelcomeScreens::currentPage() const {
    return m_flows ? m_flows->currentPage() : 0;
}
bool WelcomeScreens::animating() const {
    return m_flows && m_flows->animating();
}
bool WelcomeScreens::finishing() const {
    return m_flows && m_flows->finishing();
}

QString WelcomeScreens::storedTag() const {
    return m_deps.settings ? storedLanguageTag(*m_deps.settings) : QString();
}

QString WelcomeScreens::shownTag() const {
    return shownLanguageTag(m_deps.locales);
}

QCoro::Task<> WelcomeScreens::animate(int page, bool resetContent) {
    auto reply = std::make_shared<PendingReply>();
    m_animations.push_back(reply);
    emit stateChanged();
    emit animateRequested(page, resetContent);
    return waitForAnimation(reply);
}

void WelcomeScreens::animationFinished() {
    const auto done = std::move(m_animations);
    m_animations.clear();
    for (const std::shared_ptr<PendingReply>& reply : done) {
        reply->finish();
    }
}

namespace {
QCoro::Task<> thenTell(QCoro::Task<> task, QPointer<WelcomeScreens> model) {
    const Settled<> done = co_await settle(std::move(task));
    if (model) {
        emit model->stateChanged();
    }
    done.rethrow();
}
} // namespace

void WelcomeScreens::startTracked(QCoro::Task<> task) {
    detach(thenTell(std::move(task), QPointer<WelcomeScreens>(this)), [](const std::exception& e) {
        // The wizard stays and its finish controls work again; nothing else to undo.
        qCWarning(lcInit).noquote() << "The welcome wizard could not finish:" << e.what();
    });
    emit stateChanged();
}

void WelcomeScreens::primaryAction() {
    if (lastPage()) {
        finish();
    } else {
        next();
    }
}

void WelcomeScreens::next() {
    if (m_flows) {
        startTracked(m_flows->next());
    }
}

void WelcomeScreens::finish() {
    if (m_flows) {
        startTracked(m_flows->finish());
    }
}

void WelcomeScreens::pageSettled(int page) {
    if (!m_flows || m_flows->animating() || page < 0 || page >= pageCount() || page == currentPage()) {
        return;
    }
    m_flows->setCurrentPage(page);
    emit stateChanged();
}

bool WelcomeScreens::wheel(double dx, double dy, bool pointerOverPages, bool contentAtTop) {
    if (!m_flows) {
        return false;
    }
    const WelcomeFlow::WheelOutcome outcome = m_flows->wheel(dx, dy, pointerOverPages, contentAtTop);
    if (outcome.targetPage) {
        startTracked(m_flows->animateToPage(*outcome.targetPage, false));
    }
    return outcome.claimed;
}

double WelcomeScreens::viewportFraction(double contentWidth, double windowWidth) const {
    return WelcomeFlow::viewportFraction(contentWidth, windowWidth);
}

bool WelcomeScreens::takeViewportFraction(double fraction) {
    return m_flows && m_flows->takeViewportFraction(fraction);
}

void WelcomeScreens::changeLocale(const QString& tag) {
    const std::optional<AppLocale> locale = appLocaleFromTag(tag);
    if (m_flows && locale) {
        detach(m_flows->changeLocale(*locale));
    }
}

void WelcomeScreens::componentComplete() {
    if (m_build && !m_flows) {
        buildFromServices();
    }
}

void WelcomeScreens::buildFromServices() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    Deps deps;
    deps.persistence = std::make_shared<PersistenceService>(services->container.persistence());
    deps.settings = &services->container.settings();
    deps.locales = locales;
    deps.loadAllLocales = [locales] { return locales->loadAllLocales(); };
    deps.initTray = services->initTray;
    setUp(std::move(deps));
}

void showWelcomeWizardOnFirstStart(UiContext& context) {
    AppServices* services = context.services();
    if (!services || services->container.persistence().welcomeCompleted()) {
        return;
    }
    // The wizard builds its own model; it closes itself once finished.
    detach(context.dialogs()->showView(QStringLiteral("WelcomeWizard"), nullptr));
}

} // namespace tavrimex
