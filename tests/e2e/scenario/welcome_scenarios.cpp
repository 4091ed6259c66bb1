#include "ui_scenario_area.h"

#include "core/async/detach.h"
#include "core/providers/provider_container.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QCoroTimer>
#include <QQuickWindow>
#include <QTimer>

namespace tavrimex {

namespace {

QCoro::Task<> wait(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QObject* wizardModel(QQuickWindow& window) {
    for (QObject* object : window.findChildren<QObject*>()) {
        if (object->inherits("tavrimex::WelcomeScreens")) {
            return object->property("model").value<QObject*>();
        }
    }
    return nullptr;
}

constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr int kMaxPolls = 100;

QCoro::Task<bool> run(QString name, ProviderContainer& container, UiContext& context, QQuickWindow& window) {
    // A first start has opened it already (the window's mount); a store that has finished
    // it once, or a run of many scenarios that closed it, opens it the way the settings page
    // does.
    if (container.persistence().welcomeCompleted() || !wizardModel(window)) {
        detach(context.dialogs()->showView(QStringLiteral("WelcomeWizard"), nullptr));
    }
    co_await wait(std::chrono::milliseconds(100));
    QObject* model = wizardModel(window);
    if (!model) {
        qWarning().noquote() << "The welcome wizard did not open";
        co_return false;
    }
    if (name.startsWith(QStringLiteral("welcome-last"))) {
        // Next twice, each after the page animation of the one before; then the button's
        // label turns to Get started (bounded polls: a loaded machine draws slowly).
        for (int i = 0; i < 2; ++i) {
            QMetaObject::invokeMethod(model, "next");
            co_await wait(std::chrono::milliseconds(300));
            for (int poll = 0; poll < kMaxPolls && model->property("animating").toBool(); ++poll) {
                co_await wait(kPoll);
            }
        }
        QObject* label = window.findChild<QObject*>(QStringLiteral("welcomeGetStarted"));
        for (int poll = 0; poll < kMaxPolls && label && label->property("opacity").toReal() < 1.0; ++poll) {
            co_await wait(kPoll);
        }
    }
    if (name.startsWith(QStringLiteral("welcome-languages"))) {
        // The selector's list, once every language has loaded under its own name.
        co_await wait(std::chrono::milliseconds(600));
        QObject* selector = window.findChild<QObject*>(QStringLiteral("welcomeLanguageSelector"));
        QObject* popup = selector ? selector->property("popup").value<QObject*>() : nullptr;
        if (!popup || !QMetaObject::invokeMethod(popup, "open")) {
            qWarning().noquote() << "The language selector did not open";
            co_return false;
        }
    }
    co_return true;
}

} // namespace

UiScenarioArea welcomeScenarios() {
    return {{QStringLiteral("welcome-light"), QStringLiteral("welcome-dark"),
             QStringLiteral("welcome-last-light"), QStringLiteral("welcome-languages-dark")},
            run};
}

} // namespace tavrimex
