/*
 * Puts a Qt face on WelcomeFlow for the wizard's view. A page turn or a finish starts a flow
 * coroutine, and startTracked announces the state once it has started and again when it has ended.
 * For a page turn the flow calls back into animate, which asks the view to run the animation and
 * waits on a PendingReply until animationFinished or the destructor releases it. Without the store
 * or the settings there is no flow, and actions do nothing.
 */
#include "ui/welcome/welcome_view_model.h"

#include "core/async/detach.h"
#include "core/async/settle.h"
#include "core/logging.h"
#include "core/persistence/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/shared/pending_reply.h"
#include "ui/welcome/welcome_flow.h"

#include <QPointer>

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

WelcomeViewModel::WelcomeViewModel(WelcomePorts ports, QObject* parent)
    : QObject(parent), m_ports(std::move(ports)) {
    // m_flows stays null after this return, which the other methods test before they use it.
    if (!m_ports.persistence || !m_ports.settings) {
        return;
    }
    m_languages = new LanguageListModel(m_ports.locales, m_ports.fontFamily, this);
    // The flow's coroutines copy callbacks and may call them after this object is deleted, so the
    // lambdas hold a QPointer and not this.
    QPointer<WelcomeViewModel> self(this);
    m_flows = std::make_unique<WelcomeFlow>(
        *m_ports.persistence, *m_ports.settings,
        [self](int page, bool reset) -> QCoro::Task<> {
            return self ? self->animate(page, reset) : noAnimation();
        },
        m_ports.initTray,
        [self] {
            if (self) {
                emit self->closeRequested();
            }
        });
    connect(m_ports.settings, &StateHolder::changed, this, &WelcomeViewModel::localeChanged);
    if (m_ports.locales) {
        connect(m_ports.locales, &LocaleSettings::currentLocaleChanged, this,
                &WelcomeViewModel::localeChanged);
    }
    // Every language under its own name in the selector once all are loaded.
    if (m_ports.loadAllLocales) {
        detach(m_ports.loadAllLocales());
    }
}

WelcomeViewModel::~WelcomeViewModel() {
    // A flow waiting for an animation of this view resumes and finds the wizard gone.
    const auto waiting = std::move(m_animations);
    for (const std::shared_ptr<PendingReply>& reply : waiting) {
        reply->finish();
    }
}

int WelcomeViewModel::pageCount() const {
    return WelcomeFlow::kPageCount;
}
int WelcomeViewModel::currentPage() const {
    return m_flows ? m_flows->currentPage() : 0;
}
bool WelcomeViewModel::animating() const {
    return m_flows && m_flows->animating();
}
bool WelcomeViewModel::finishing() const {
    return m_flows && m_flows->finishing();
}

QString WelcomeViewModel::storedTag() const {
    return m_ports.settings ? storedLanguageTag(*m_ports.settings) : QString();
}

QString WelcomeViewModel::shownTag() const {
    return shownLanguageTag(m_ports.locales);
}

QCoro::Task<> WelcomeViewModel::animate(int page, bool resetContent) {
    auto reply = std::make_shared<PendingReply>();
    // Listed before the signal goes out, so a view that answers from within it finds the reply to
    // release.
    m_animations.push_back(reply);
    emit stateChanged();
    emit animateRequested(page, resetContent);
    return waitForAnimation(reply);
}

void WelcomeViewModel::animationFinished() {
    // Moved out first, so a page turn started by a resumed flow joins the emptied list and is not
    // released with this one.
    const auto done = std::move(m_animations);
    m_animations.clear();
    for (const std::shared_ptr<PendingReply>& reply : done) {
        reply->finish();
    }
}

namespace {
QCoro::Task<> thenTell(QCoro::Task<> task, QPointer<WelcomeViewModel> model) {
    // settle keeps the outcome, so the state is announced after a failure too, before the error
    // goes on to the handler in startTracked.
    const Settled<> done = co_await settle(std::move(task));
    if (model) {
        emit model->stateChanged();
    }
    done.rethrow();
}
} // namespace

void WelcomeViewModel::startTracked(QCoro::Task<> task) {
    detach(thenTell(std::move(task), QPointer<WelcomeViewModel>(this)), [](const std::exception& e) {
        // The wizard stays and its finish controls work again; nothing else to undo.
        qCWarning(lcInit).noquote() << "The welcome wizard could not finish:" << e.what();
    });
    // A QCoro task runs up to its first wait as soon as it is called, so animating or finishing is
    // already set by now.
    emit stateChanged();
}

void WelcomeViewModel::primaryAction() {
    if (lastPage()) {
        finish();
    } else {
        next();
    }
}

void WelcomeViewModel::next() {
    if (m_flows) {
        startTracked(m_flows->next());
    }
}

void WelcomeViewModel::finish() {
    if (m_flows) {
        startTracked(m_flows->finish());
    }
}

void WelcomeViewModel::pageSettled(int page) {
    // During an animation the flow itself sets the page at the end, so a report from the view is
    // ignored.
    if (!m_flows || m_flows->animating() || page < 0 || page >= pageCount() || page == currentPage()) {
        return;
    }
    m_flows->setCurrentPage(page);
    emit stateChanged();
}

bool WelcomeViewModel::wheel(double dx, double dy, bool pointerOverPages, bool contentAtTop) {
    if (!m_flows) {
        return false;
    }
    const WelcomeFlow::WheelOutcome outcome = m_flows->wheel(dx, dy, pointerOverPages, contentAtTop);
    if (outcome.targetPage) {
        // Unlike next(), a wheel turn does not ask for the content to go back to its top.
        startTracked(m_flows->animateToPage(*outcome.targetPage, false));
    }
    return outcome.claimed;
}

double WelcomeViewModel::viewportFraction(double contentWidth, double windowWidth) const {
    return WelcomeFlow::viewportFraction(contentWidth, windowWidth);
}

bool WelcomeViewModel::takeViewportFraction(double fraction) {
    return m_flows && m_flows->takeViewportFraction(fraction);
}

void WelcomeViewModel::changeLocale(const QString& tag) {
    const std::optional<AppLocale> locale = appLocaleFromTag(tag);
    if (m_flows && locale) {
        // Not tracked: the page and the guards stay as they are, and the tags refresh through the
        // settings' changed signal.
        detach(m_flows->changeLocale(*locale));
    }
}

} // namespace tavrimex
