#include "ui_scenario.h"

#include "ui_scenario_area.h"

#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "core/settings/settings_state.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/theme.h"
#include "ui/shared/theme_fade.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <vector>

namespace tavrimex {

namespace {

using namespace std::chrono_literals;

// Long enough for the popups' enter transitions and a few frames.
constexpr auto kSettleTime = 800ms;
// How long a pushed page may take to open.
constexpr auto kPushedPageLimit = 3s;
// How long the key probe waits for its keys.
constexpr auto kKeyProbeLimit = 15s;

const QString kScenarioPrefix = QStringLiteral("--ui-scenario=");
const QString kScreenshotPrefix = QStringLiteral("--ui-screenshot=");
const QString kWidthPrefix = QStringLiteral("--ui-width=");
const QString kLanguagePrefix = QStringLiteral("--ui-language=");
const QString kHeightPrefix = QStringLiteral("--ui-height=");
const QString kTabWalkArgument = QStringLiteral("--ui-tab-walk");
const QString kFocusTracePrefix = QStringLiteral("--ui-focus-trace=");
// The longest focus trace a test may ask for.
constexpr int kMaxFocusTraceSeconds = 60;
// The tab walk: how long a focus change may animate before the window is drawn, how many
// controls it visits at most, and the room around a control where its focus mark may show.
constexpr auto kFocusSettle = 250ms;
constexpr int kMaxTabStops = 150;
constexpr int kFocusMarkRoom = 6;
// A pixel counts as changed by the focus when a colour channel moves by more than this.
constexpr int kPixelTolerance = 24;
// Sizes a scenario may ask for: from a phone-sized window to a wide monitor.
constexpr int kMinScenarioWidth = 200;
constexpr int kMaxScenarioWidth = 4000;
// A theme fade runs its length in frames, which a loaded machine draws slowly: this long at most.
constexpr auto kThemeFadeLimit = 5s;
constexpr auto kThemeFadePoll = 20ms;
// How long a resize may take to reach the Quick window through the host and the view.
constexpr auto kResizeLimit = 3s;
constexpr auto kResizePoll = 20ms;

// Fixture texts that would turn bold or fetch an image if a view rendered them as rich text.
const QString kHostileName = QStringLiteral("<b>Living room</b> <img src=\"http://127.0.0.1:9/x.png\">");

QCoro::Task<> settle() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(kSettleTime);
    co_await timer;
}

// A text input that only real key presses can fill: it proves that keys from the window
// system reach the focused item of the Quick window, not just the application's shortcuts.
// Prints what was typed (Enter answers); gives up after a while.
QCoro::Task<bool> probeKeys(UiContext& context) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, context.dialogs(), &QuickDialogService::dismissAll);
    limit.start(kKeyProbeLimit);
    qInfo().noquote() << "UI scenario key-probe is waiting for keys";
    const std::optional<QString> typed =
        co_await context.dialogs()->textInput(QStringLiteral("Type here"), QString(), false);
    qInfo().noquote() << "UI scenario key-probe typed:" << (typed ? *typed : QStringLiteral("(nothing)"));
    co_return typed.has_value();
}

QCoro::Task<> pause(std::chrono::milliseconds time) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(time);
    co_await timer;
}

void pressKey(QQuickWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&window, &release);
}

// The control's objectName, or for one without a name its type and the nearest named
// ancestor's name, so a missing name shows in the walk.
QString stopName(QQuickItem* item) {
    if (!item->objectName().isEmpty()) {
        return item->objectName();
    }
    QString outer;
    for (QQuickItem* parent = item->parentItem(); parent && outer.isEmpty(); parent = parent->parentItem()) {
        outer = parent->objectName();
    }
    return QStringLiteral("unnamed:%1@%2").arg(QString::fromLatin1(item->metaObject()->className()), outer);
}

// The whole control is inside the window and inside every clipping item around it.
bool wholeInView(QQuickItem* item, QQuickWindow& window) {
    const QRectF rect = item->mapRectToScene(item->boundingRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!QRectF(QPointF(0, 0), window.size()).contains(rect)) {
        return false;
    }
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->clip() && !parent->mapRectToScene(parent->boundingRect()).contains(rect)) {
            return false;
        }
    }
    return true;
}

int changedPixels(const QImage& a, const QImage& b, QRect area) {
    int changed = 0;
    area = area.intersected(a.rect()).intersected(b.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > kPixelTolerance ||
                std::abs(p.green() - q.green()) > kPixelTolerance ||
                std::abs(p.blue() - q.blue()) > kPixelTolerance) {
                ++changed;
            }
        }
    }
    return changed;
}

// Tab from where the focus is (as a person finds the window: nowhere on a page, inside an
// open dialog) until the first control comes round again, then Shift+Tab back over the same
// controls; prints one line a control. With a screenshot file, the window with each
// control focused is written beside it (NAME-tabN.png) to be looked at.
QCoro::Task<bool> walkTabs(QQuickWindow& window, QString screenshotFile) {
    QPointer<QQuickWindow> shown(&window);
    co_await pause(kFocusSettle);
    std::vector<QPointer<QQuickItem>> stops;
    for (int step = 0; step < kMaxTabStops && shown; ++step) {
        pressKey(*shown, Qt::Key_Tab, Qt::NoModifier);
        co_await pause(kFocusSettle);
        if (!shown) {
            co_return false;
        }
        QPointer<QQuickItem> focused = shown->activeFocusItem();
        // Round to the first control again, or stuck on the last one.
        if (!focused || focused == shown->contentItem() ||
            (!stops.empty() && (focused == stops.front() || focused == stops.back()))) {
            break;
        }
        const QImage withFocus = shown->grabWindow();
        if (!screenshotFile.isEmpty()) {
            const QString base =
                screenshotFile.endsWith(QStringLiteral(".png")) ? screenshotFile.chopped(4) : screenshotFile;
            withFocus.save(base + QStringLiteral("-tab%1.png").arg(step), "PNG");
        }
        const qreal scale = withFocus.width() / qreal(std::max(1, shown->width()));
        const QRectF rect = focused->mapRectToScene(focused->boundingRect());
        const bool inView = wholeInView(focused, *shown);
        // Taken from the control alone (the window's root would hand it straight back).
        focused->setFocus(false);
        co_await pause(kFocusSettle);
        if (!shown || !focused) {
            co_return false;
        }
        const QImage withoutFocus = shown->grabWindow();
        const QRectF room = rect.adjusted(-kFocusMarkRoom, -kFocusMarkRoom, kFocusMarkRoom, kFocusMarkRoom);
        const QRect area(QPoint(int(room.left() * scale), int(room.top() * scale)),
                         QPoint(int(room.right() * scale), int(room.bottom() * scale)));
        const int mark = changedPixels(withFocus, withoutFocus, area);
        qInfo().noquote() << QStringLiteral("UI tab walk forward %1 %2 %3,%4,%5x%6 %7 mark=%8")
                                 .arg(step)
                                 .arg(stopName(focused))
                                 .arg(qRound(rect.x()))
                                 .arg(qRound(rect.y()))
                                 .arg(qRound(rect.width()))
                                 .arg(qRound(rect.height()))
                                 .arg(inView ? QStringLiteral("in-view") : QStringLiteral("out-of-view"))
                                 .arg(mark);
        focused->forceActiveFocus(Qt::TabFocusReason);
        stops.push_back(focused);
    }
    // Tab has come round to the first control: Shift+Tab goes round to the last and back to
    // the second.
    for (int step = int(stops.size()) - 2; step >= 0 && shown; --step) {
        pressKey(*shown, Qt::Key_Backtab, Qt::ShiftModifier);
        co_await pause(kFocusSettle / 2);
        if (!shown) {
            co_return false;
        }
        QQuickItem* focused = shown->activeFocusItem();
        qInfo().noquote() << QStringLiteral("UI tab walk back %1 %2 %3")
                                 .arg(step)
                                 .arg(focused ? stopName(focused) : QStringLiteral("(none)"))
                                 .arg(focused && wholeInView(focused, *shown)
                                          ? QStringLiteral("in-view")
                                          : QStringLiteral("out-of-view"));
    }
    qInfo().noquote() << "UI tab walk done," << stops.size() << "controls";
    co_return shown != nullptr;
}

// Prints the control that takes the keyboard focus at each change, for that long, whatever
// moves it (keys from the window system, clicks).
QCoro::Task<bool> traceFocus(QQuickWindow& window, std::chrono::milliseconds time) {
    QPointer<QQuickWindow> shown(&window);
    const QMetaObject::Connection trace =
        QObject::connect(&window, &QQuickWindow::activeFocusItemChanged, &window, [shown] {
            QQuickItem* focused = shown ? shown->activeFocusItem() : nullptr;
            qInfo().noquote() << "UI focus" << (focused ? stopName(focused) : QStringLiteral("(none)"));
        });
    qInfo().noquote() << "UI focus trace ready";
    co_await pause(time);
    QObject::disconnect(trace);
    qInfo().noquote() << "UI focus trace done";
    co_return shown != nullptr;
}

std::vector<UiScenarioArea> areas() {
    return {
#define TAVRIMEX_UI_AREA(area) area##Scenarios(),
#include "ui_areas.inc"
#undef TAVRIMEX_UI_AREA
    };
}

QStringList baseScenarioNames() {
    return {QStringLiteral("shell-light"),        QStringLiteral("shell-dark"),
            QStringLiteral("dialog-dark"),        QStringLiteral("sheet-light"),
            QStringLiteral("toast-error"),        QStringLiteral("text-input-light"),
            QStringLiteral("feature-card-light"), QStringLiteral("feature-card-dark"),
            QStringLiteral("key-probe")};
}

} // namespace

namespace {

QCoro::Task<bool> setScenarioWindowSize(QQuickWindow& window, QSize size) {
    if (size.width() < kMinScenarioWidth || size.width() > kMaxScenarioWidth ||
        size.height() < kMinScenarioWidth || size.height() > kMaxScenarioWidth) {
        qWarning() << "A scenario asked for a window size of" << size << "; allowed are" << kMinScenarioWidth
                   << "to" << kMaxScenarioWidth << "on each side";
        co_return false;
    }
    QPointer<QQuickWindow> shown(&window);
    QWindow* top = &window;
    while (top->parent()) {
        top = top->parent();
    }
    // The host's own minimum would keep a smaller size from being tried.
    top->setMinimumSize(top->minimumSize().boundedTo(size));
    top->resize(size);
    const auto deadline = std::chrono::steady_clock::now() + kResizeLimit;
    while (shown && shown->size() != size && std::chrono::steady_clock::now() < deadline) {
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kResizePoll);
        co_await poll;
    }
    if (!shown || shown->size() != size) {
        qWarning() << "The window did not take the size" << size;
        co_return false;
    }
    co_return true;
}

// The pages are the window's QObject children, not its content item's; a pushed page is a
// child of its frame.
QQuickItem* shownPage(QQuickWindow& window, const QString& pageName) {
    for (QQuickItem* item : window.findChildren<QQuickItem*>(pageName)) {
        if (item->isVisible() && item->width() > 0) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

QCoro::Task<bool> setScenarioWindowWidth(QQuickWindow& window, int width) {
    return setScenarioWindowSize(window, QSize(width, window.height()));
}

QCoro::Task<QQuickItem*> showShellTab(ProviderContainer& container, QQuickWindow& window, HomeTab tab,
                                      QString pageName) {
    QPointer<QQuickWindow> shown(&window);
    // The narrow layout has no settings or about tab: it pushes them as pages, as its drawer
    // does; every other tab is selected through the holder.
    QObject* shellModel = nullptr;
    if (auto* shell = window.findChild<QQuickItem*>(QStringLiteral("appShell"))) {
        shellModel = shell->property("vm").value<QObject*>();
    }
    const bool pushed = (tab == HomeTab::settings || tab == HomeTab::about) && shellModel &&
                        shellModel->property("narrow").toBool();
    if (pushed) {
        QMetaObject::invokeMethod(shellModel, "menuSelected", Q_ARG(int, int(tab)), Q_ARG(bool, true));
    } else {
        container.homeTab().dispatch(SetHomeTabAction{tab});
    }
    // A few frames for the shell to follow the holder.
    QTimer frames;
    frames.setSingleShot(true);
    frames.start(100ms);
    co_await frames;
    if (!shown) {
        co_return nullptr;
    }
    // A pushed page opens with its frame's transition.
    const auto deadline = std::chrono::steady_clock::now() + (pushed ? kPushedPageLimit : 0ms);
    while (shown) {
        if (QQuickItem* page = shownPage(*shown, pageName)) {
            co_return page;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kResizePoll);
        co_await poll;
    }
    qWarning().noquote() << "The shell shows no" << pageName;
    co_return nullptr;
}

QStringList uiScenarioNames() {
    QStringList names = baseScenarioNames();
    for (const UiScenarioArea& area : areas()) {
        names += area.names;
    }
    return names;
}

std::optional<UiScenarioRequest> uiScenarioFromArguments(const QStringList& arguments) {
    UiScenarioRequest request;
    for (const QString& argument : arguments) {
        if (argument.startsWith(kScenarioPrefix)) {
            request.name = argument.mid(kScenarioPrefix.size());
        } else if (argument.startsWith(kScreenshotPrefix)) {
            request.screenshotFile = argument.mid(kScreenshotPrefix.size());
        } else if (argument == kTabWalkArgument) {
            request.tabWalk = true;
        } else if (argument.startsWith(kFocusTracePrefix)) {
            bool ok = false;
            const int seconds = argument.mid(kFocusTracePrefix.size()).toInt(&ok);
            if (ok && seconds > 0 && seconds <= kMaxFocusTraceSeconds) {
                request.focusTraceSeconds = seconds;
            } else {
                qWarning().noquote() << "Ignoring" << argument << ": not 1 to" << kMaxFocusTraceSeconds
                                     << "seconds";
            }
        } else if (argument.startsWith(kLanguagePrefix)) {
            request.language = argument.mid(kLanguagePrefix.size());
        } else if (argument.startsWith(kWidthPrefix)) {
            bool ok = false;
            const int width = argument.mid(kWidthPrefix.size()).toInt(&ok);
            if (ok) {
                request.width = width;
            } else {
                qWarning().noquote() << "Ignoring" << argument << ": not a width in pixels";
            }
        } else if (argument.startsWith(kHeightPrefix)) {
            bool ok = false;
            const int height = argument.mid(kHeightPrefix.size()).toInt(&ok);
            if (ok) {
                request.height = height;
            } else {
                qWarning().noquote() << "Ignoring" << argument << ": not a height in pixels";
            }
        }
    }
    if (request.name.isEmpty()) {
        return std::nullopt;
    }
    return request;
}

QCoro::Task<bool> buildUiScenario(UiScenarioRequest request, ProviderContainer& container, UiContext& context,
                                  QQuickWindow& window) {
    if (!uiScenarioNames().contains(request.name)) {
        qWarning().noquote() << "Unknown UI scenario" << request.name
                             << "; known:" << uiScenarioNames().join(u' ');
        co_return false;
    }
    QPointer<QQuickWindow> shown(&window);
    const bool dark = request.name.endsWith(QStringLiteral("-dark"));
    co_await container.settings().setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    if (!shown) {
        co_return false;
    }

    if (request.language) {
        try {
            co_await container.settings().setLocale(request.language);
        } catch (const std::exception& error) {
            qWarning().noquote() << "A scenario asked for the language" << *request.language << ":"
                                 << error.what();
            co_return false;
        }
        if (!shown) {
            co_return false;
        }
    }
    if (request.width || request.height) {
        const QSize size(request.width.value_or(shown->width()), request.height.value_or(shown->height()));
        // Awaited on its own line: the GCC 12 coroutine rules in the README.
        const bool sized = co_await setScenarioWindowSize(*shown, size);
        if (!sized || !shown) {
            co_return false;
        }
    }
    // The fixture store is a first start, so the welcome wizard is up: every other screen is
    // shown without it.
    if (!request.name.startsWith(QStringLiteral("welcome-"))) {
        context.dialogs()->dismissAll();
    }
    if (request.name == QStringLiteral("key-probe")) {
        co_return co_await probeKeys(context);
    }
    const std::vector<UiScenarioArea> all = areas();
    const auto area = std::find_if(all.begin(), all.end(), [&](const UiScenarioArea& candidate) {
        return candidate.names.contains(request.name);
    });
    if (area != all.end()) {
        const bool built = co_await area->run(request.name, container, context, window);
        if (!built || !shown) {
            co_return false;
        }
    } else if (request.name == QStringLiteral("dialog-dark")) {
        // The catalogue's texts, so the run's language shows; the name is the hostile one.
        const auto withDevice = [](const char* id) {
            return qtTrId(id).replace(QStringLiteral("{device}"), kHostileName);
        };
        context.dialogs()->confirmDialog(withDevice("confirm.deleteDevice"),
                                         qtTrId("confirm.cannotBeUndone") + QLatin1Char(' ') + kHostileName);
    } else if (request.name == QStringLiteral("sheet-light")) {
        context.dialogs()->confirmSheet(
            qtTrId("pairDevice.title").replace(QStringLiteral("{device}"), kHostileName),
            qtTrId("pairDevice.message"), qtTrId("pairDevice.confirm"), false);
    } else if (request.name == QStringLiteral("text-input-light")) {
        context.dialogs()->textInput(qtTrId("devicesTab.editDeviceName"), kHostileName, false);
    } else if (request.name.startsWith(QStringLiteral("feature-card"))) {
        // The welcome wizard's card on a page frame, as a wizard page will show it.
        QQmlEngine* engine = qmlEngine(&window);
        // The page under it is the scenario's own: the surface with the app's background.
        QQmlComponent frame(engine);
        frame.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Tavrimex.Ui\n"
                                        "Page { padding: 0; background: Rectangle { color: Theme.surface\n"
                                        "AppBackground { anchors.fill: parent } } }\n"),
                      QUrl(QStringLiteral("qrc:/scenario/FeatureCardPage.qml")));
        QQmlComponent card(engine, QUrl(QStringLiteral("qrc:/Tavrimex/Ui/FeatureCard.qml")));
        auto* page = qobject_cast<QQuickItem*>(frame.create());
        auto* cardItem = qobject_cast<QQuickItem*>(card.createWithInitialProperties(
            {{QStringLiteral("title"), QStringLiteral("Control your computers")},
             {QStringLiteral("description"),
              QStringLiteral(
                  "Put to sleep, wake, restart or shut down the computers you paired, from here. ") +
                  kHostileName},
             {QStringLiteral("iconSource"), context.iconSource(QStringLiteral("MI"), 0xE4E3)}}));
        if (!page || !cardItem) {
            qWarning().noquote() << "The feature card could not be built:" << frame.errorString()
                                 << card.errorString();
            co_return false;
        }
        page->setParent(&window);
        page->setParentItem(window.contentItem());
        page->setSize(window.contentItem()->size());
        cardItem->setParent(page);
        cardItem->setParentItem(page);
        cardItem->setPosition(
            QPointF((page->width() - cardItem->width()) / 2, (page->height() - cardItem->height()) / 2));
    } else if (request.name == QStringLiteral("toast-error")) {
        context.toasts()->showErrorToast(QStringLiteral("Could not reach ") + kHostileName +
                                         QStringLiteral(": the connection was refused"));
    }
    co_return true;
}

QCoro::Task<> themeFadeEnded(QQuickWindow& window) {
    QPointer<QQuickWindow> shown(&window);
    const auto deadline = std::chrono::steady_clock::now() + kThemeFadeLimit;
    while (shown && std::chrono::steady_clock::now() < deadline) {
        const ThemeFade* fade = shown->findChild<ThemeFade*>();
        if (!fade || !fade->isRunning()) {
            co_return;
        }
        co_await pause(kThemeFadePoll);
    }
}

QCoro::Task<bool> runUiScenario(UiScenarioRequest request, ProviderContainer& container, UiContext& context,
                                QQuickWindow& window) {
    QPointer<QQuickWindow> shown(&window);
    const bool built = co_await buildUiScenario(request, container, context, window);
    if (!built || !shown) {
        co_return false;
    }
    co_await settle();
    if (!shown) {
        co_return false;
    }
    co_await themeFadeEnded(*shown);
    if (!shown) {
        co_return false;
    }
    if (!request.screenshotFile.isEmpty()) {
        const QImage image = shown->grabWindow();
        if (image.isNull() || !image.save(request.screenshotFile, "PNG")) {
            qWarning().noquote() << "The screenshot could not be written to" << request.screenshotFile;
            co_return false;
        }
    }
    if (request.tabWalk) {
        co_return co_await walkTabs(*shown, request.screenshotFile);
    }
    if (request.focusTraceSeconds) {
        co_return co_await traceFocus(*shown, std::chrono::seconds(*request.focusTraceSeconds));
    }
    co_return true;
}

} // namespace tavrimex
