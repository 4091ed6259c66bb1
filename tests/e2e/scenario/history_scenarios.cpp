#include "ui_scenario_area.h"

#include "core/favorites/favorite_actions.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/providers/home_tab_notifier.h"
#include "core/providers/provider_container.h"
#include "ui/history/history_view_model.h"

#include <QAbstractItemModel>
#include <QCoroTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <vector>

namespace tavrimex {

namespace {

using namespace std::chrono_literals;

// A peer name that would turn bold or fetch an image if a row rendered it as rich text.
const QString kHostileAlias = QStringLiteral("<b>Media</b> <img src=\"http://127.0.0.1:9/x.png\">");

FavoriteDevice pairedDevice(const QString& fingerprint, const QString& alias, DeviceType type) {
    FavoriteDevice f;
    f.id = QStringLiteral("id-") + fingerprint;
    f.fingerprint = fingerprint;
    f.ip = QStringLiteral("127.0.0.2");
    f.port = 41285;
    f.alias = alias;
    f.deviceType = type;
    f.pairId = QStringLiteral("pair-") + fingerprint;
    f.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
    return f;
}

PowerHistoryEntry entry(PowerAction action, PowerHistoryDirection direction, PowerHistoryResult result,
                        std::optional<QString> fingerprint, std::optional<QString> alias,
                        std::optional<int> seconds = std::nullopt,
                        std::optional<int> statusCode = std::nullopt,
                        std::optional<QString> reason = std::nullopt) {
    PowerHistoryEntry r;
    r.action = action;
    r.direction = direction;
    r.result = result;
    r.fingerprint = std::move(fingerprint);
    r.alias = std::move(alias);
    r.deviceType = DeviceType::windows;
    r.ip = QStringLiteral("127.0.0.2");
    r.seconds = seconds;
    r.statusCode = statusCode;
    r.reason = std::move(reason);
    return r;
}

// Two paired computers, an unpaired peer with a hostile name and this computer's own
// entries: every chip kind, every badge, sent, received and local rows.
QCoro::Task<> storeFixtures(ProviderContainer& container) {
    using Dir = PowerHistoryDirection;
    using Res = PowerHistoryResult;
    FavoritesNotifier& favorites = container.favorites();
    // Named first: the GCC 12 coroutine rules in the README.
    AddFavoriteAction office{pairedDevice("f1", "Office PC", DeviceType::windows)};
    AddFavoriteAction studio{pairedDevice("f2", "Studio Mac", DeviceType::mac)};
    co_await favorites.dispatch(std::move(office));
    co_await favorites.dispatch(std::move(studio));
    PowerHistoryNotifier& history = container.history();
    co_await history.clearHistory();
    const std::vector<PowerHistoryEntry> records = {
        entry(PowerAction::keepAwakeStop, Dir::local, Res::performed, {}, {}, 5400, {},
              QStringLiteral("keep-awake-elapsed")),
        entry(PowerAction::lock, Dir::incoming, Res::ignored, "f3", kHostileAlias, {}, 429,
              QStringLiteral("rate-limit")),
        entry(PowerAction::wake, Dir::outgoing, Res::performed, "f2", "Studio Mac"),
        entry(PowerAction::shutdown, Dir::outgoing, Res::failed, "f1", "Office PC", {}, {},
              QStringLiteral("network-error")),
        entry(PowerAction::keepAwake, Dir::outgoing, Res::performed, "f1", "Office PC", 5400),
        entry(PowerAction::sleep, Dir::incoming, Res::performed, "f2", "Studio Mac"),
        entry(PowerAction::displayOff, Dir::local, Res::performed, {}, {}),
    };
    // Recorded oldest first: the history keeps the newest in front.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        PowerHistoryEntry record = *it;
        co_await history.recordPowerHistory(std::move(record));
    }
}

// List rows are the view's items but not its QObject children, so the search walks items.
QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = itemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

HistoryViewModel* viewModelOf(QQuickItem* page) {
    return page ? qobject_cast<HistoryViewModel*>(page->property("viewModel").value<QObject*>()) : nullptr;
}

QString entryId(HistoryViewModel& vm, int row) {
    QAbstractItemModel* entries = vm.entries();
    return entries->data(entries->index(row, 0), HistoryEntryListModel::IdRole).toString();
}

QCoro::Task<bool> runHistoryScenario(QString name, ProviderContainer& container, UiContext&,
                                     QQuickWindow& window) {
    QPointer<QQuickWindow> shown(&window);
    const bool empty = name.startsWith(QStringLiteral("history-empty"));
    if (empty) {
        co_await container.history().clearHistory();
    } else {
        co_await storeFixtures(container);
    }
    QQuickItem* page =
        co_await showShellTab(container, window, HomeTab::history, QStringLiteral("historyPage"));
    if (!shown) {
        co_return false;
    }
    HistoryViewModel* vm = viewModelOf(page);
    if (empty) {
        co_return vm != nullptr;
    }
    if (!vm || vm->visibleCount() < 3) {
        qWarning().noquote() << "The history page has no entries to show";
        co_return false;
    }
    if (name.startsWith(QStringLiteral("history-details"))) {
        vm->openDetails(1);
    } else if (name.startsWith(QStringLiteral("history-menu"))) {
        // The first row's menu: repeat, details, and delete in the error colour.
        QQuickItem* row = itemNamed(page, QStringLiteral("historyRow_0"));
        QQuickItem* button = row ? itemNamed(row, QStringLiteral("historyRowMenuButton")) : nullptr;
        if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
            qWarning().noquote() << "The history row menu could not be opened";
            co_return false;
        }
    } else if (name.startsWith(QStringLiteral("history-browse"))) {
        // The history replaced under the shown list, as a clear and new entries do: every
        // row goes to the list's pool and the new entries take rows from it or new ones.
        co_await storeFixtures(container);
        if (!shown || vm->visibleCount() < 3) {
            co_return false;
        }
    } else {
        // Selection mode with two entries chosen: the bar, the checks and the highlights.
        vm->longPress(entryId(*vm, 0));
        vm->toggleSelection(entryId(*vm, 2));
    }
    co_return true;
}

} // namespace

UiScenarioArea historyScenarios() {
    return {{QStringLiteral("history-light"), QStringLiteral("history-dark"),
             QStringLiteral("history-browse-light"), QStringLiteral("history-details-light"),
             QStringLiteral("history-details-dark"), QStringLiteral("history-empty-light"),
             QStringLiteral("history-menu-light")},
            runHistoryScenario};
}

} // namespace tavrimex
