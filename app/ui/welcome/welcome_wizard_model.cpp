/*
 * Drives the wizard's view through a WelcomeWizard that is built late: setUp receives the
 * dependencies directly, or componentComplete gathers them from the running app when the build
 * flag is set. Until then m_flows is null, the page reads as 0 and actions do nothing. Page turns
 * and finishing run as detached coroutines that announce the state when they start and when they
 * end. A turn that calls animate waits on a PendingReply kept in m_animations, which
 * animationFinished or the destructor releases.
 */
#include "welcome_wizard_model.h"
#include "welcome_gate.h"

#include "core/async/detach.h"
#include "core/logging.h"
#include "core/persistence/persistence_service.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/netlog/pending_reply.h"
#include "ui/settings/settings_flows.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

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

WelcomeWizardModel::WelcomeWizardModel(QObject* parent) : QObject(parent) {}

WelcomeWizardModel::~WelcomeWizardModel() {
    // A flow waiting for an animation of this view resumes and finds the wizard gone.
    const auto waiting = std::move(m_animations);
    for (const std::shared_ptr<PendingReply>& reply : waiting) {
        reply->finish();
    }
}

// The flag is acted on in componentComplete, so setting it later builds nothing.
void WelcomeWizardModel::setBuild(bool build) {
    if (m_build == build) {
        return;
    }
    m_build = build;
    emit buildChanged();
}

void WelcomeWizardModel::setUp(Deps deps) {
    m_deps = std::move(deps);
    // Both pointers are dereferenced below. The dependencies are kept even when one is null, and
    // on a first call m_flows then stays null.
    if (!m_deps.persistence || !m_deps.settings) {
        return;
    }
    // On a repeated setUp the earlier list goes now instead of with this object; on the first call
    // this deletes null, which does nothing.
    delete m_languages.data();
    m_languages = new LanguageListModel(m_deps.locales, this);
    // A callback can run after this object is deleted; the QPointer then reads null, the animation
    // ends at once and no signal is sent.
    QPointer<WelcomeWizardModel> self(this);
    m_flows = std::make_unique<WelcomeWizard>(
        *m_deps.persistence, *m_deps.settings,
        [self](int page, bool reset) -> QCoro::Task<> {
            return self ? self->animate(page, reset) : noAnimation();
        },
        std::function<void()>(),
        [self] {
            if (self) {
                emit self->closeRequested();
            }
        });
    connect(m_deps.settings, &StateHolder::changed, this, &WelcomeWizardModel::localeChanged);
    if (m_deps.locales) {
        connect(m_deps.locales, &LocaleSettings::currentLocaleChanged, this,
                &WelcomeWizardModel::localeChanged);
    }
    // Sent after the flow and the list exist, so a handler that reads back sees the new ones.
    emit readyChanged();
    emit stateChanged();
    emit localeChanged();
    // Every language under its own name in the selector once all are loaded.
    if (m_deps.loadAllLocales) {
        detach(m_deps.loadAllLocales());
    }
}

int WelcomeWizardModel::pageCount() const {
    return WelcomeWizard::kPageCount;
}
int WelcomeWizardModel::currentPage() const {
    return m_flows ? m_flows->currentPage() : 0;
}
bool WelcomeWizardModel::animating() const {
    return m_flows && m_flows->animating();
}
bool WelcomeWizardModel::finishing() const {
    return m_flows && m_flows->finishing();
}

QString WelcomeWizardModel::storedTag() const {
    return m_deps.settings ? storedLanguageTag(*m_deps.settings) : QString();
}

QString WelcomeWizardModel::shownTag() const {
    return shownLanguageTag(m_deps.locales);
}

QCoro::Task<> WelcomeWizardModel::animate(int page, bool resetContent) {
    auto reply = std::make_shared<PendingReply>();
    // The reply has to be in the list before animateRequested: a view that calls animationFinished
    // from its handler would otherwise leave this turn waiting.
    m_animations.push_back(reply);
    emit stateChanged();
    emit animateRequested(page, resetContent);
    return waitForAnimation(reply);
}

void WelcomeWizardModel::animationFinished() {
    // The list is emptied before the first reply is released, so a resumed flow can start a turn
    // without altering the vector being walked.
    const auto done = std::move(m_animations);
    m_animations.clear();
    for (const std::shared_ptr<PendingReply>& reply : done) {
        reply->finish();
    }
}

namespace {
QCoro::Task<> thenTell(QCoro::Task<> task, QPointer<WelcomeWizardModel> model) {
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        // Held back until stateChanged is sent, so the view refreshes after a failure as well;
        // then the handler given to detach receives it.
        failure = std::current_exception();
    }
    if (model) {
        emit model->stateChanged();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
} // namespace

void WelcomeWizardModel::startTracked(QCoro::Task<> task) {
    detach(thenTell(std::move(task), QPointer<WelcomeWizardModel>(this)), [](const std::exception& e) {
        // The wizard stays and its finish controls work again; nothing else to undo.
        qCWarning(lcInit).noquote() << "The welcome wizard could not finish:" << e.what();
    });
    emit stateChanged();
}

void WelcomeWizardModel::primaryAction() {
    if (lastPage()) {
        finish();
    } else {
        next();
    }
}

void WelcomeWizardModel::next() {
    if (m_flows) {
        startTracked(m_flows->next());
    }
}

void WelcomeWizardModel::finish() {
    if (m_flows) {
        startTracked(m_flows->finish());
    }
}

void WelcomeWizardModel::pageSettled(int page) {
    // Takes pages from 0 to pageCount() - 1 and skips a repeat of the current one, which would
    // only send a needless signal. During an animation the flow has the say over the page.
    if (!m_flows || m_flows->animating() || page < 0 || page >= pageCount() || page == currentPage()) {
        return;
    }
    m_flows->setCurrentPage(page);
    emit stateChanged();
}

bool WelcomeWizardModel::wheel(double dx, double dy, bool pointerOverPages, bool contentAtTop) {
    if (!m_flows) {
        return false;
    }
    const WelcomeWizard::WheelOutcome outcome = m_flows->wheel(dx, dy, pointerOverPages, contentAtTop);
    if (outcome.targetPage) {
        startTracked(m_flows->animateToPage(*outcome.targetPage, false));
    }
    return outcome.claimed;
}

double WelcomeWizardModel::viewportFraction(double contentWidth, double windowWidth) const {
    return WelcomeWizard::viewportFraction(contentWidth, windowWidth);
}

bool WelcomeWizardModel::takeViewportFraction(double fraction) {
    return m_flows && m_flows->takeViewportFraction(fraction);
}

void WelcomeWizardModel::changeLocale(const QString& tag) {
    const std::optional<AppLocale> locale = appLocaleFromTag(tag);
    // A tag that yields no locale is dropped without a signal.
    if (m_flows && locale) {
        detach(m_flows->changeLocale(*locale));
    }
}

void WelcomeWizardModel::componentComplete() {
    // A model already given its dependencies through setUp keeps that flow.
    if (m_build && !m_flows) {
        buildFromServices();
    }
}

void WelcomeWizardModel::buildFromServices() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    Deps deps;
    // The model owns this copy of the handle, while settings and locales are plain pointers into
    // the services, which therefore have to outlive it.
    deps.persistence = std::make_shared<PersistenceService>(services->container.persistence());
    deps.settings = &services->container.settings();
    deps.locales = locales;
    deps.loadAllLocales = [locales] { return locales->loadAllLocales(); };
    setUp(std::move(deps));
}

void showWelcomeWizardOnFirstStart(UiContext& context) {
    AppServices* services = context.services();
    // Without services there is nowhere to read the flag from, so no wizard opens.
    if (!services || services->container.persistence().welcomeCompleted()) {
        return;
    }
    // The wizard builds its own model; it closes itself once finished.
    detach(context.dialogs()->showView(QStringLiteral("WelcomeWizard"), nullptr));
}

} // namespace tavrimex
