#include "layout_check_run.h"

#include "layout_check.h"
#include "ui_scenario.h"
#include "ui_scenario_area.h"

#include "core/favorites/favorites_notifier.h"
#include "core/providers/home_tab_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/duration_format.h"
#include "network/power/keep_awake_notifier.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/services/network_services.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace tavrimex {

namespace {

using namespace std::chrono_literals;

const QString kCheckFlag = QStringLiteral("--ui-layout-check");
const QString kSizesPrefix = QStringLiteral("--ui-sizes=");
const QString kRulesPrefix = QStringLiteral("--ui-rules=");
const QString kScenariosPrefix = QStringLiteral("--ui-scenarios=");
const QString kLanguagePrefix = QStringLiteral("--ui-language=");

// The popups' enter transitions are waited for by their state; this is for a few frames
// (the scenarios wait for their own loads). Each wait is paid once per scenario and size in
// every language, so it is kept to what the screens need.
constexpr auto kSettle = 120ms;
// A new size reaches the layouts within a few frames.
constexpr auto kRelayout = 40ms;
// The routes' exit transitions after a reset (their state is polled after it).
constexpr auto kResetSettle = 40ms;
constexpr auto kResizeLimit = 3s;
constexpr auto kResizePoll = 20ms;
// A popup's transition ends within this many polls (Material's longest is 300 ms).
constexpr int kRestPolls = 40;
// A window with findings is looked at again after this long: a transition the waits above did
// not see end (a page still sliding or fading in on a slow machine) can look like a fault for a
// frame, a real fault is still there.
constexpr auto kRecheck = 400ms;
// Closing routes one by one ends within this many steps; more means one does not close.
constexpr int kMaxRoutes = 12;

QCoro::Task<> pause(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

void print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fputs(bytes.constData(), stdout);
    std::fflush(stdout);
}

// The scenarios whose pictures differ in layout: a dark twin of a light one, and the
// right-to-left ones (the Arabic run shows those), add nothing. Those that stop the server
// or reset the store run last, so no other scenario sees their state.
QStringList checkedScenarios(const QStringList& requested) {
    const QStringList all = requested.isEmpty() ? uiScenarioNames() : requested;
    QStringList first;
    QStringList last;
    for (const QString& name : all) {
        if (!requested.isEmpty()) {
            first.push_back(name);
            continue;
        }
        // The feature card alone is placed once at the middle of the window; the welcome
        // scenarios show it in its page.
        if (name == QStringLiteral("key-probe") || name.contains(QStringLiteral("-rtl")) ||
            name.startsWith(QStringLiteral("feature-card"))) {
            continue;
        }
        if (name.endsWith(QStringLiteral("-dark"))) {
            QString light = name;
            light.replace(light.size() - 4, 4, QStringLiteral("light"));
            if (all.contains(light)) {
                continue;
            }
        }
        const bool lasting = name.contains(QStringLiteral("server-failure")) ||
                             name.contains(QStringLiteral("reset")) || name.contains(QStringLiteral("-end-"));
        (lasting ? last : first).push_back(name);
    }
    return first + last;
}

QCoro::Task<bool> resize(QPointer<QQuickWindow> window, QSize size) {
    if (!window) {
        co_return false;
    }
    QWindow* top = window.data();
    while (top->parent()) {
        top = top->parent();
    }
    top->setMinimumSize(top->minimumSize().boundedTo(size));
    if (top->size() == size) {
        // A scenario sized the Quick window alone; the host follows only its own changes.
        window->resize(size);
    } else {
        top->resize(size);
    }
    const auto deadline = std::chrono::steady_clock::now() + kResizeLimit;
    while (window && window->size() != size && std::chrono::steady_clock::now() < deadline) {
        co_await pause(kResizePoll);
    }
    co_return window && window->size() == size;
}

// Back to the shell as it starts: no route, toast, drawer or scenario item, no device,
// keep-awake off, the power tab, the run's language.
QCoro::Task<> reset(ProviderContainer& container, UiContext& context, QPointer<QQuickWindow> window,
                    QSet<QQuickItem*> ownItems, std::optional<QString> language) {
    // A dialog window of its own first (the export's save dialog): the flow that waits for it
    // ends while its screens still stand.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
    context.dialogs()->dismissAll();
    for (int i = 0; i < kMaxRoutes && context.navigator()->depth() > 0; ++i) {
        context.navigator()->closeTop();
    }
    context.toasts()->close();
    if (!window) {
        co_return;
    }
    for (QQuickItem* item : window->contentItem()->childItems()) {
        if (!ownItems.contains(item) && item->parent() == window.data()) {
            item->setVisible(false);
            item->deleteLater();
        }
    }
    for (QObject* drawer : window->findChildren<QObject*>(QStringLiteral("shellDrawer"))) {
        QMetaObject::invokeMethod(drawer, "close");
    }
    const FavoriteList favorites = container.favorites().state();
    for (const FavoriteDevice& favorite : favorites) {
        const RemoveFavoriteAction remove{favorite.fingerprint};
        co_await container.favorites().dispatch(remove);
    }
    if (AppServices* services = context.services()) {
        if (services->network.keepAwake().isActive()) {
            co_await services->network.keepAwake().stopKeepAwake();
        }
        services->network.nearby().resetNearbyDevices();
        services->network.nearby().setScanningNow(false);
    }
    container.homeTab().dispatch(SetHomeTabAction{HomeTab::power});
    if (container.settings().state().locale != language) {
        co_await container.settings().setLocale(language);
    }
    co_await pause(kResetSettle);
    for (int i = 0; window && i < kRestPolls && !popupsAtRest(*window); ++i) {
        co_await pause(kResizePoll);
    }
    // The closed routes' objects go now, so the next scenario finds only its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    co_await pause(kResizePoll);
}

// A page a scenario put over the shell keeps the window's size.
void fitScenarioItems(QQuickWindow& window, const QSet<QQuickItem*>& ownItems) {
    for (QQuickItem* item : window.contentItem()->childItems()) {
        if (!ownItems.contains(item) && item->parent() == &window) {
            item->setSize(window.contentItem()->size());
        }
    }
}

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

std::optional<LayoutCheckRequest> layoutCheckFromArguments(const QStringList& arguments) {
    if (!arguments.contains(kCheckFlag)) {
        return std::nullopt;
    }
    LayoutCheckRequest request;
    for (const QString& argument : arguments) {
        if (argument.startsWith(kSizesPrefix)) {
            for (const QString& size : argument.mid(kSizesPrefix.size()).split(u',', Qt::SkipEmptyParts)) {
                const QStringList sides = size.split(u'x');
                if (sides.size() == 2 && sides.at(0).toInt() > 0 && sides.at(1).toInt() > 0) {
                    request.sizes.push_back(QSize(sides.at(0).toInt(), sides.at(1).toInt()));
                } else {
                    qWarning().noquote() << "Ignoring the size" << size << "; sizes are WIDTHxHEIGHT";
                }
            }
        } else if (argument.startsWith(kRulesPrefix)) {
            request.textOnly = argument.mid(kRulesPrefix.size()) == QStringLiteral("text");
        } else if (argument.startsWith(kScenariosPrefix)) {
            request.scenarios = argument.mid(kScenariosPrefix.size()).split(u',', Qt::SkipEmptyParts);
        } else if (argument.startsWith(kLanguagePrefix)) {
            request.languages = argument.mid(kLanguagePrefix.size()).split(u',', Qt::SkipEmptyParts);
        }
    }
    if (request.sizes.isEmpty()) {
        request.sizes = {QSize(820, 680), QSize(600, 700), QSize(400, 500)};
    }
    return request;
}

namespace {

// Every scenario in one language; counts its findings and the scenarios that failed.
QCoro::Task<bool> checkLanguage(const LayoutCheckRequest& request, std::optional<QString> language,
                                ProviderContainer& container, UiContext& context,
                                QPointer<QQuickWindow> shown, const QSet<QQuickItem*>& ownItems, int& checked,
                                int& findings, int& failed) {
    const QString tag = language.value_or(QStringLiteral("en"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/i18n/");
    LayoutCheckOptions options;
    options.geometry = !request.textOnly;
    options.controls = !request.textOnly;
    options.cjk =
        tag == QStringLiteral("ja") || tag == QStringLiteral("ko") || tag.startsWith(QStringLiteral("zh"));
    options.catalogue = catalogueTexts(folder + tag + QStringLiteral(".json"));
    if (options.catalogue.isEmpty()) {
        print(QStringLiteral("layout-check\tno catalogue for %1").arg(tag));
    }
    options.locale = appLocaleFromTag(tag).value_or(AppLocale::en);
    if (const QString zero = withLanguageDigits(options.locale, QStringLiteral("0"));
        zero != QStringLiteral("0")) {
        options.nativeZero = zero.front();
    }
    QSet<QString> englishWords;
    if (options.locale != AppLocale::en) {
        englishWords = catalogueWords(folder + QStringLiteral("en.json"));
        options.languageWords = catalogueWords(folder + tag + QStringLiteral(".json"));
    }
    const QStringList names = checkedScenarios(request.scenarios);
    for (const QString& name : names) {
        ++checked;
        QElapsedTimer clock;
        clock.start();
        co_await reset(container, context, shown, ownItems, language);
        if (!shown) {
            co_return false;
        }
        UiScenarioRequest scenario;
        scenario.name = name;
        scenario.language = language;
        scenario.width = request.sizes.front().width();
        scenario.height = request.sizes.front().height();
        const bool built = co_await buildUiScenario(scenario, container, context, *shown);
        if (!shown) {
            co_return false;
        }
        if (!built) {
            ++failed;
            print(QStringLiteral("layout-scenario\t%1\t%2\tfailed").arg(name, tag));
            continue;
        }
        co_await pause(kSettle);
        if (!shown) {
            co_return false;
        }
        co_await themeFadeEnded(*shown);
        for (const QSize size : request.sizes) {
            const bool sized = co_await resize(shown, size);
            if (!shown) {
                co_return false;
            }
            if (!sized) {
                ++failed;
                print(QStringLiteral("layout-scenario\t%1\t%2\tno size %3").arg(name, tag, sizeText(size)));
                continue;
            }
            fitScenarioItems(*shown, ownItems);
            co_await pause(kRelayout);
            for (int i = 0; shown && i < kRestPolls && !popupsAtRest(*shown); ++i) {
                co_await pause(kResizePoll);
            }
            if (!shown) {
                co_return false;
            }
            options.rightToLeft = context.theme() && context.theme()->isRightToLeft();
            // A scenario that follows the system's language (English here) shows English.
            options.englishWords =
                container.settings().state().locale.has_value() ? englishWords : QSet<QString>{};
            QList<LayoutFinding> found = checkLayout(*shown, options);
            if (!found.empty()) {
                co_await pause(kRecheck);
                if (!shown) {
                    co_return false;
                }
                found = checkLayout(*shown, options);
            }
            for (const LayoutFinding& finding : found) {
                ++findings;
                const QRectF& r = finding.rect;
                print(QStringLiteral("layout-finding\t%1\t%2\t%3\t%4\t%5\t%6,%7,%8,%9\t%10")
                          .arg(finding.rule, name, tag, sizeText(size), finding.item)
                          .arg(qRound(r.x()))
                          .arg(qRound(r.y()))
                          .arg(qRound(r.width()))
                          .arg(qRound(r.height()))
                          .arg(finding.detail));
            }
        }
        print(QStringLiteral("layout-scenario\t%1\t%2\tok\t%3 ms").arg(name, tag).arg(clock.elapsed()));
    }
    co_return true;
}

} // namespace

QCoro::Task<int> runLayoutCheck(LayoutCheckRequest request, ProviderContainer& container, UiContext& context,
                                QQuickWindow& window) {
    QPointer<QQuickWindow> shown(&window);
    QSet<QQuickItem*> ownItems;
    for (QQuickItem* item : window.contentItem()->childItems()) {
        ownItems.insert(item);
    }
    int checked = 0;
    int findings = 0;
    int failed = 0;
    QList<std::optional<QString>> languages;
    for (const QString& tag : request.languages) {
        languages.push_back(tag);
    }
    if (languages.isEmpty()) {
        languages.push_back(std::nullopt);
    }
    for (const std::optional<QString>& language : languages) {
        const bool windowStays = co_await checkLanguage(request, language, container, context, shown,
                                                        ownItems, checked, findings, failed);
        if (!windowStays) {
            co_return -1;
        }
    }
    print(QStringLiteral("layout-check done\t%1 scenarios\t%2 failed\t%3 findings\t%4 languages")
              .arg(checked)
              .arg(failed)
              .arg(findings)
              .arg(languages.size()));
    co_return failed;
}

} // namespace tavrimex
