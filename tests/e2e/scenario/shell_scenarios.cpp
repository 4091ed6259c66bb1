/*
 * Brings the app's real shell into the state a picture needs and reports whether it got there;
 * grabbing the picture is left to the caller. The scenario's name drives everything: parts of it
 * pick the window width and language, and its prefix picks the page, drawer, focus or failure to
 * show. Width comes first, then language, then the wait for the end of start-up, and only then the
 * scenario's own steps. Each wait returns to the event loop, where the window or view model may be
 * destroyed, so both are held in guarded pointers and tested again.
 */
#include "ui_scenario_area.h"

#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "network/server/server_notifier.h"
#include "network/services/network_services.h"
#include "ui/shared/app_services.h"
#include "ui/shared/theme.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/shell_screens.h"
#include "ui/shell/shell_view_model.h"

#include <QCoroTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <optional>

namespace tavrimex {

namespace {

using namespace std::chrono_literals;

// The post-frame start-up starts the server; on a slow machine that takes a few seconds.
constexpr auto kWaitLimit = 20s;
// At this pace a wait checks its condition about 400 times before the 20 s run out.
constexpr auto kPoll = 50ms;

// The shell's window widths around the layout switch.
constexpr int kWideWidth = 700;
constexpr int kNarrowWidth = 699;

// What a scenario waits for before its picture.
enum class Awaited { rightToLeft, initialized, serverFailed };

// Dereferences whichever pointer the case needs without a test, so the caller must have checked
// both first.
bool reached(Awaited what, const Theme* theme, const ShellViewModel* shell) {
    switch (what) {
    case Awaited::rightToLeft:
        return theme->isRightToLeft();
    case Awaited::initialized:
        return shell->initialized();
    case Awaited::serverFailed:
        return shell->serverFailed();
    }
    return false;
}

// Polls without building lambdas or other temporaries inside a co_await: the GCC 12 coroutine rules in the
// README.
QCoro::Task<bool> waitFor(Awaited what, QPointer<Theme> theme, QPointer<ShellViewModel> shell) {
    // Fixed once before the loop, so the limit covers the whole wait and not each round.
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    // The condition is tested before the first pause, so a state already reached costs no time.
    // The pointers come first in the test because either may have been cleared during the last
    // pause.
    while (theme && shell && !reached(what, theme, shell)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            co_return false;
        }
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kPoll);
        // Suspends rather than blocks: the event loop has to run for the awaited state to change
        // at all.
        co_await poll;
    }
    // The loop also ends when a pointer is cleared; this tells that case from success.
    co_return theme&& shell;
}

// Searches the window's QObject descendants, then those of its content item, which need not be
// among them. Gives the first match whether it shows or not, or null; where a hidden namesake
// would matter, use shownNamed.
QObject* findNamed(QQuickWindow& window, const QString& name) {
    for (QObject* object : window.findChildren<QObject*>(name)) {
        return object;
    }
    return window.contentItem() ? window.contentItem()->findChild<QObject*>(name) : nullptr;
}

// The named item that shows (the wide and the narrow navigation both have a tab_<name>).
QQuickItem* shownNamed(QQuickItem* item, const QString& name) {
    // A hidden item ends the search for its whole subtree, which is what skips the navigation of
    // the layout not in use.
    if (!item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = shownNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The shell's shared elements on a plain page, with hostile names that would turn bold or
// fetch an image if shown as rich text.
const char kElementsPage[] = R"(
import QtQuick
import Tavrimex.Ui
Rectangle {
    color: Theme.surface
    Column {
        x: 16; y: 16; width: parent.width - 32; spacing: 12
        DeviceTile {
            width: parent.width
            title: '<b>Living room</b> <img src="http://127.0.0.1:9/x.png">'
            subtitle: "ThinkPad X1"; subtitleSecond: "192.168.1.20"
            typeIcon: Icons.devices
            showBadge: true; online: true; accentCard: true
        }
        DeviceTile {
            width: parent.width
            title: "Office desktop"
            subtitle: "Windows"; subtitleSecond: "192.168.1.31"
            typeIcon: Icons.devices
            showBadge: true; online: false
        }
        DeviceTile {
            width: parent.width
            title: "Kitchen tablet *"
            subtitle: "Android"; subtitleSecond: "192.168.1.44"
            typeIcon: Icons.devices
        }
        DeviceCardLayout {
            width: parent.width
            title: "A flat card without a tap action"
            subtitle: "no border"
            typeIcon: Icons.devices
        }
        CloseIconButton {}
    }
}
)";

// The name is taken by value so that it lives in the coroutine's frame; the three references must
// outlive the run.
QCoro::Task<bool> run(QString name, ProviderContainer& container, UiContext& context, QQuickWindow& window) {
    QPointer<QQuickWindow> shown(&window);
    ShellViewModel* shell = ShellScreens::attachedTo(qmlEngine(&window));
    if (!shell) {
        qWarning() << "The shell scenarios need the app's shell view model";
        co_return false;
    }
    QPointer<ShellViewModel> vm(shell);
    // "drawer" and "page" imply the narrow layout: shell-about-page-dark gets 699 pixels,
    // shell-about-dark 700.
    const bool narrow = name.contains(QStringLiteral("narrow")) || name.contains(QStringLiteral("drawer")) ||
                        name.contains(QStringLiteral("page"));
    // Replaces a width given on the command line, which was applied before this ran; the height
    // stays as it is.
    const bool sized = co_await setScenarioWindowWidth(window, narrow ? kNarrowWidth : kWideWidth);
    if (!sized || !shown || !vm) {
        co_return false;
    }
    QPointer<Theme> theme(context.theme());
    if (name.contains(QStringLiteral("rtl"))) {
        const std::optional<QString> arabic = QStringLiteral("ar");
        co_await container.settings().setLocale(arabic);
        // The stored setting is not enough: the picture needs the theme to have followed it.
        const bool turned = co_await waitFor(Awaited::rightToLeft, theme, vm);
        if (!turned) {
            qWarning() << "The window did not turn right to left";
            co_return false;
        }
    }
    // Every picture shows the shell after its start-up, as a user sees it.
    const bool started = co_await waitFor(Awaited::initialized, theme, vm);
    // The wait vouches for the theme and the view model but not for the window, hence the second
    // test.
    if (!started || !shown) {
        qWarning() << "The shell's start-up did not finish";
        co_return false;
    }
    if (name.startsWith(QStringLiteral("shell-server-failure"))) {
        AppServices* services = context.services();
        if (!services) {
            co_return false;
        }
        // Must follow the wait for start-up, which starts the server itself.
        co_await services->network.server().stopServer();
        const bool failed = co_await waitFor(Awaited::serverFailed, theme, vm);
        if (!failed) {
            co_return false;
        }
    }
    if (name.startsWith(QStringLiteral("shell-elements"))) {
        QQmlComponent component(qmlEngine(shown.data()));
        // The text is compiled from memory; the URL is the base for relative names and appears in
        // error messages.
        component.setData(QByteArray(kElementsPage),
                          QUrl(QStringLiteral("qrc:/Tavrimex/Ui/ShellElementsScenario.qml")));
        auto* page = qobject_cast<QQuickItem*>(component.create());
        if (!page) {
            qWarning().noquote() << "The shell's elements could not be built:" << component.errorString();
            co_return false;
        }
        // The QObject parent makes the window own the page, the parent item below puts it into the
        // scene; it needs both.
        page->setParent(shown.data());
        page->setParentItem(shown->contentItem());
        // Copied once and not bound, so a later resize would not reach the page. The high z keeps
        // it above the shell.
        page->setSize(shown->contentItem()->size());
        page->setZ(100);
    } else if (name.startsWith(QStringLiteral("shell-history"))) {
        vm->switchTab(1);
    } else if (name.startsWith(QStringLiteral("shell-about-page"))) {
        // This prefix has to be tested before the shorter shell-about, which would match the same
        // name.
        vm->menuSelected(4, true);
    } else if (name.startsWith(QStringLiteral("shell-about")) ||
               name.startsWith(QStringLiteral("shell-licences"))) {
        // The licences scenarios start here too, as their button sits on this tab; they go on
        // further down.
        vm->switchTab(4);
    } else if (name.startsWith(QStringLiteral("shell-drawer"))) {
        QObject* drawer = findNamed(window, QStringLiteral("shellDrawer"));
        if (!drawer || !QMetaObject::invokeMethod(drawer, "open")) {
            qWarning() << "The drawer could not be opened";
            co_return false;
        }
    }
    if (name.startsWith(QStringLiteral("shell-focus"))) {
        // The keyboard's focus on the history entry, as Tab brings it there.
        QQuickItem* entry = shown ? shownNamed(shown->contentItem(), QStringLiteral("tab_history")) : nullptr;
        if (!entry) {
            qWarning() << "The history entry was not found";
            co_return false;
        }
        // The reason matters: Qt Quick Controls set visualFocus for a Tab focus but not for a
        // mouse one.
        entry->forceActiveFocus(Qt::TabFocusReason);
    }
    if (name.startsWith(QStringLiteral("shell-licences"))) {
        QTimer layout;
        layout.setSingleShot(true);
        // Gives the tab just switched to a few turns of the event loop before its button is looked
        // up.
        layout.start(100ms);
        co_await layout;
        QObject* button = shown ? findNamed(*shown, QStringLiteral("aboutLicenses")) : nullptr;
        // Emits the button's signal by name, so its handlers run without a pointer event. A
        // missing signal makes invokeMethod return false, like a missing button.
        if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
            qWarning() << "The licences button was not found";
            co_return false;
        }
    }
    // Such a name also starts with shell-licences, so the click above has already happened.
    if (name.startsWith(QStringLiteral("shell-licences-text"))) {
        // The first licence's text, as a click on its name opens it (the list's rows are not
        // reachable by name from here).
        QTimer layout;
        layout.setSingleShot(true);
        layout.start(300ms);
        co_await layout;
        QObject* page = shown ? findNamed(*shown, QStringLiteral("licencePage")) : nullptr;
        // Untyped parameters of a QML function are QVariants; with other argument types the call
        // would not match and would return false.
        if (!page || !QMetaObject::invokeMethod(page, "showText", Q_ARG(QVariant, 0),
                                                Q_ARG(QVariant, QStringLiteral("Qt")))) {
            qWarning() << "The licence page was not found";
            co_return false;
        }
    }
    // Names without a branch of their own, such as shell-wide-light, arrive here with only the
    // width and start-up done.
    co_return shown&& vm;
}

} // namespace

// The names are matched by their parts, so a new one must not contain "narrow", "drawer" or "page"
// unless it wants 699 pixels. Only a "-dark" ending gives the dark theme: shell-wide-rtl is light.
UiScenarioArea shellScenarios() {
    return {
        {
            QStringLiteral("shell-wide-light"),
            QStringLiteral("shell-wide-dark"),
            QStringLiteral("shell-narrow-light"),
            QStringLiteral("shell-narrow-dark"),
            QStringLiteral("shell-wide-rtl"),
            QStringLiteral("shell-narrow-rtl"),
            QStringLiteral("shell-server-failure-wide"),
            QStringLiteral("shell-server-failure-narrow-dark"),
            QStringLiteral("shell-history-narrow-light"),
            QStringLiteral("shell-drawer-light"),
            QStringLiteral("shell-about-light"),
            QStringLiteral("shell-about-dark"),
            QStringLiteral("shell-about-page-dark"),
            QStringLiteral("shell-licences-light"),
            QStringLiteral("shell-licences-text-light"),
            QStringLiteral("shell-elements-light"),
            QStringLiteral("shell-elements-dark"),
            QStringLiteral("shell-focus-wide-light"),
            QStringLiteral("shell-focus-narrow-dark"),
        },
        run,
    };
}

} // namespace tavrimex
