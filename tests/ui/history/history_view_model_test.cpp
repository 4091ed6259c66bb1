/*
 * Drives the history page's view model from outside: entries go in through the history notifier,
 * and the tests read back rows, chips, bar numbers and signals. Most tests record entries first,
 * then build the view model, act on it and compare. A counting clock and a fixed time zone make
 * the dates predictable enough to spell out. The dialog and sheet ports suspend before they
 * answer, which lets a test destroy the page in between. Clearing the history runs as a separate
 * function that learns the page's chosen device only through the remembered filter.
 */
#include "async_test.h"
#include "core/favorites/favorites_notifier.h"
#include "core/persistence/settings_store.h"
#include "core/providers/home_tab_notifier.h"
#include "history_fixtures.h"
#include "i18n/locale_settings.h"
#include "temp_settings_dir.h"
#include "ui/history/history_view_model.h"
#include "ui/shared/clear_history.h"

#include <QCoroTimer>
#include <QMetaEnum>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <unicode/timezone.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Real holders over a temporary settings store, with scripted dialog and toast.
class HistoryViewModelTest : public test::SettingsDirTest {
protected:
    void SetUp() override {
        store = std::make_shared<SettingsStore>(settingsDir.path() + QStringLiteral("/app"));
        // The clock moves on one minute at each reading and starts from 8:00, so the first
        // recorded entry is stamped 8:01 and the second 8:02. Tests that spell out times depend on
        // how many entries were recorded before.
        history = std::make_unique<PowerHistoryNotifier>(
            PersistenceService(store, false), [] { return SettingsState{}; },
            [this] { return now = now.addSecs(60); });
        favorites = std::make_unique<FavoritesNotifier>(PersistenceService(store, false));
        // ICU's default time zone is global to the process, so the old one is kept here and put
        // back in TearDown; otherwise later tests would run in UTC. adoptDefault takes ownership
        // of the new zone.
        previousZone.reset(icu::TimeZone::createDefault());
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    }
    void TearDown() override {
        // The view model goes first, while the whole fixture is still alive. Destroyed in
        // selection mode it still signals, and that signal appends to shellToldSelection, a member
        // declared after vm and so destroyed before it.
        vm.reset();
        icu::TimeZone::setDefault(*previousZone);
    }

    // The returned reference lasts only until vm is reset or this is called again. The ports refer
    // to the fixture's own holders, so a second view model sees the same history, favorites and
    // remembered filter as the first.
    HistoryViewModel& makeViewModel() {
        vm = std::make_unique<HistoryViewModel>(
            HistoryViewModelPorts{*history,
                                  *favorites,
                                  homeTab,
                                  locales,
                                  remembered,
                                  {},
                                  [this](QString title, QString message) -> QCoro::Task<std::optional<bool>> {
                                      questions << title + QStringLiteral(" | ") + message;
                                      co_await QCoro::sleepFor(1ms); // a dialog answers later, never inline
                                      // Runs after the question was put and before the reply is
                                      // handed back, which is where a test can make the page
                                      // disappear.
                                      if (onAnswer) {
                                          onAnswer();
                                      }
                                      co_return answer;
                                  },
                                  [this](QString text) { toasts << text; },
                                  [this](QVariantMap details) -> QCoro::Task<QVariant> {
                                      sheets << details.value("title").toString();
                                      // Suspends like the dialog above, so that code after the
                                      // sheet runs in a later turn of the event loop.
                                      co_await QCoro::sleepFor(1ms);
                                      if (onAnswer) {
                                          onAnswer();
                                      }
                                      co_return sheetAnswer;
                                  },
                                  [this](HistoryRepeatInputs in) -> QCoro::Task<> {
                                      repeated << in.entry.id + QStringLiteral(" ") + in.deviceLabel;
                                      co_return;
                                  }});
        // Connected after construction, so only later mode changes are listed. The list is not
        // cleared when another view model is made.
        QObject::connect(vm.get(), &HistoryViewModel::selectionModeChanged,
                         [this](bool on) { shellToldSelection << on; });
        return *vm;
    }

    // A missing fingerprint stands for an entry of this computer and makes it local; any given one
    // makes it outgoing. The id and time are left unset here, and the tests read the ids back from
    // the model instead of predicting them.
    void record(std::optional<QString> fingerprint, QString alias = QStringLiteral("Peer"),
                PowerAction action = PowerAction::lock) {
        PowerHistoryEntry r;
        r.action = action;
        r.direction = fingerprint ? PowerHistoryDirection::outgoing : PowerHistoryDirection::local;
        r.fingerprint = std::move(fingerprint);
        r.alias = std::move(alias);
        r.deviceType = DeviceType::linux;
        runTask(history->recordPowerHistory(r));
    }

    // Reads one role of all rows from top to bottom, newest entry first. Values are compared as
    // text, so a bool role gives "true" or "false". It goes through vm and must not be called once
    // the page is gone.
    QStringList column(int role) const {
        QStringList out;
        const QAbstractItemModel& m = vm->entryModel();
        for (int i = 0; i < m.rowCount(); ++i) {
            out << m.data(m.index(i, 0), role).toString();
        }
        return out;
    }
    QStringList ids() const { return column(HistoryEntryListModel::IdRole); }

    std::shared_ptr<SettingsStore> store;
    std::unique_ptr<PowerHistoryNotifier> history;
    std::unique_ptr<FavoritesNotifier> favorites;
    HomeTabNotifier homeTab;
    LocaleSettings locales;
    // Lives outside the view model on purpose: it carries the chosen device from one page to the
    // next and is what the clear request is made from.
    RememberedHistoryFilter remembered;
    std::unique_ptr<HistoryViewModel> vm;
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(8, 0), Qt::UTC);
    // The scripted reply to a question: true is yes, false is declined, and no value means
    // dismissed. Yes is the default, so a test sets this only to refuse.
    std::optional<bool> answer = true;
    std::function<void()> onAnswer;
    QStringList questions;
    QStringList toasts;
    // Left invalid it stands for a sheet that was dismissed; a test sets it to kRepeatAnswer to
    // play the repeat button.
    QVariant sheetAnswer;
    QStringList sheets;
    QStringList repeated;
    QList<bool> shellToldSelection;
    std::unique_ptr<icu::TimeZone> previousZone;
};

TEST_F(HistoryViewModelTest, EmptyHistoryShowsOnlyAllAndNothingToClear) {
    HistoryViewModel& m = makeViewModel();
    EXPECT_EQ(m.state(), HistoryViewModel::State::Empty);
    EXPECT_EQ(m.chipModel().rowCount(), 0);
    EXPECT_TRUE(m.allChipVisible());
    EXPECT_TRUE(m.allDevicesShown());
    EXPECT_EQ(m.allChipLabel(), QStringLiteral("All"));
    EXPECT_FALSE(m.selectEnabled());
    m.startSelection();
    EXPECT_FALSE(m.selectionMode()) << "nothing to select";

    runTask(confirmClearHistory(
        *history, locales.currentTranslations(), clearHistoryRequestFor(remembered),
        [this](QString t, QString) -> QCoro::Task<std::optional<bool>> {
            // The reply would be yes, so only the empty history keeps this dialog and the toast
            // from appearing.
            questions << t;
            co_return true;
        },
        [this](QString t) { toasts << t; }, [] { return true; }));
    EXPECT_TRUE(questions.isEmpty()) << "an empty history asks nothing";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HistoryViewModelTest, OnlyDeviceIsChosenAndTheShellClearsJustIt) {
    runTask(
        favorites->dispatch(AddFavoriteAction{test::favorite("aa", "Alpha", QStringLiteral("My Alpha"))}));
    record(QStringLiteral("aa"));
    record(QStringLiteral("aa"));
    HistoryViewModel& m = makeViewModel();
    EXPECT_EQ(m.activeChip(), 0);
    EXPECT_FALSE(m.allChipVisible());
    EXPECT_EQ(m.state(), HistoryViewModel::State::Browsing);
    // The first row is the second record, hence 8:02. The only ordinary space follows the bullet;
    // the others are no-break spaces, the one before AM a narrow one, so a comparison with plain
    // spaces would fail.
    EXPECT_EQ(column(HistoryEntryListModel::SummaryRole).first(),
              QStringLiteral("↑\u00A0• 3/14/2025\u00A08:02\u202FAM"))
        << "no device label while one device is chosen";

    // Taken before the next entry arrives: that entry brings a second device, which undoes an
    // automatic choice, and a request made afterwards would no longer name this device. The label
    // is the favorite's name, not the alias "Peer" stored with the entries.
    const ClearHistoryRequest request = clearHistoryRequestFor(remembered);
    EXPECT_EQ(request, (ClearHistoryRequest{false, "aa", "My Alpha"}));
    // This computer's entry arrives meanwhile: it stays when the device's entries go.
    record(std::nullopt);
    runTask(confirmClearHistory(
        *history, locales.currentTranslations(), request,
        [this](QString t, QString msg) -> QCoro::Task<std::optional<bool>> {
            questions << t + " | " + msg;
            co_return true;
        },
        [this](QString t) { toasts << t; }, [] { return true; }));
    EXPECT_EQ(questions, QStringList{"Clear history for My Alpha? | This action cannot be undone."});
    EXPECT_EQ(toasts, QStringList{"History cleared for My Alpha"});
    ASSERT_EQ(history->state().size(), 1);
    EXPECT_EQ(history->state().first().fingerprint, std::nullopt);
    EXPECT_EQ(m.chipModel().rowCount(), 1);
    EXPECT_EQ(m.chipModel().chips().first().label, QStringLiteral("This Device"));
}

TEST_F(HistoryViewModelTest, ClearAllOnlyOnYesAndToastOnlyWhileShown) {
    record(QStringLiteral("aa"));
    // A default request covers all devices. No view model is made, so the clear is shown to need
    // nothing but the history; the last callback only decides whether the toast appears.
    const auto clear = [&](std::optional<bool> reply, bool shown) {
        runTask(confirmClearHistory(
            *history, locales.currentTranslations(), ClearHistoryRequest{},
            [reply](QString, QString) -> QCoro::Task<std::optional<bool>> { co_return reply; },
            [this](QString t) { toasts << t; }, [shown] { return shown; }));
    };
    clear(std::nullopt, true);
    clear(false, true);
    EXPECT_EQ(history->state().size(), 1) << "dismissed or declined: nothing changes";
    clear(true, false);
    EXPECT_TRUE(history->state().isEmpty()) << "the clear completes although the view left";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HistoryViewModelTest, AutomaticChoiceFallsBackToAllWhenASecondDeviceAppears) {
    record(QStringLiteral("aa"), QStringLiteral("Alpha"));
    HistoryViewModel& m = makeViewModel();
    int filterSignals = 0;
    QObject::connect(&m, &HistoryViewModel::filterChanged, [&] { ++filterSignals; });
    ASSERT_EQ(m.activeChip(), 0);
    record(QStringLiteral("bb"), QStringLiteral("Beta"));
    EXPECT_EQ(m.activeChip(), -1);
    EXPECT_TRUE(m.allChipVisible());
    // An automatic choice leaves no trace once it is undone: the remembered filter is back to its
    // default, so a clear request made now is not tied to aa.
    EXPECT_EQ(remembered, RememberedHistoryFilter{});
    EXPECT_GE(filterSignals, 1);
    // With all devices shown the summary begins with the device's name, here the recorded alias
    // because neither device is a favorite.
    EXPECT_EQ(column(HistoryEntryListModel::SummaryRole),
              (QStringList{QStringLiteral("Beta\u00A0• ↑\u00A0• 3/14/2025\u00A08:02\u202FAM"),
                           QStringLiteral("Alpha\u00A0• ↑\u00A0• 3/14/2025\u00A08:01\u202FAM")}));

    // Chosen among two, the choice survives a third device.
    m.chooseChip(1);
    EXPECT_EQ(ids().size(), 1);
    record(QStringLiteral("cc"), QStringLiteral("Gamma"));
    // Looked up by id, because the new device's chip may shift the positions: the choice must
    // follow the device and not the index.
    EXPECT_EQ(m.chipModel().chips()[m.activeChip()].id, QStringLiteral("aa"));
    EXPECT_EQ(column(HistoryEntryListModel::DeviceLabelRole), QStringList{"Alpha"});
}

TEST_F(HistoryViewModelTest, SelectionMachineAndWhatTheShellIsTold) {
    for (int i = 0; i < 3; ++i) {
        record(QStringLiteral("aa"));
    }
    record(QStringLiteral("bb"));
    HistoryViewModel& m = makeViewModel();
    // Newest first: all[0] is the bb entry and all[1] to all[3] are the three of aa, the oldest
    // last.
    const QStringList all = ids();
    ASSERT_EQ(all.size(), 4);

    m.longPress(all[1]);
    EXPECT_EQ(m.state(), HistoryViewModel::State::Selecting);
    EXPECT_EQ(shellToldSelection, QList<bool>{true});
    // The repeated press and the toggle that follow change the set but not the mode, so the shell
    // hears a single true up to the inversion.
    EXPECT_EQ(column(HistoryEntryListModel::SelectedRole), (QStringList{"false", "true", "false", "false"}));
    m.longPress(all[1]);
    m.toggleSelection(all[2]);
    EXPECT_EQ(m.selectedCount(), 2);
    EXPECT_EQ(m.barCount(), 2);
    EXPECT_EQ(m.barTotal(), 4);
    EXPECT_FALSE(m.selectEnabled());
    m.selectAll();
    EXPECT_FALSE(m.canSelectAll());
    m.invertSelection();
    EXPECT_FALSE(m.selectionMode()) << "inverting everything ends selection";
    EXPECT_EQ(shellToldSelection, (QList<bool>{true, false}));
    EXPECT_EQ(m.barCount(), 4) << "the bar keeps its last numbers while it slides out";

    // Choosing a chip ends selection first.
    m.longPress(all[0]);
    m.chooseChip(1);
    EXPECT_FALSE(m.selectionMode());
    EXPECT_EQ(shellToldSelection, (QList<bool>{true, false, true, false}));

    // Leaving the tab ends it; switching to the history tab does not.
    m.startSelection();
    homeTab.dispatch(SetHomeTabAction{HomeTab::history});
    EXPECT_TRUE(m.selectionMode());
    homeTab.dispatch(SetHomeTabAction{HomeTab::devices});
    EXPECT_FALSE(m.selectionMode());

    // A selected entry deleted elsewhere ends selection.
    m.chooseChip(-1);
    m.longPress(all[3]);
    runTask(history->deleteHistoryEntry(all[3]));
    EXPECT_FALSE(m.selectionMode());
    // Four entries less one. The filter was set back to all devices above; with the aa chip still
    // chosen the total would be 2.
    EXPECT_EQ(m.barTotal(), 3) << "refreshed by the build that found the entry gone";
}

TEST_F(HistoryViewModelTest, DeleteSelectedAsksRemovesAndCounts) {
    for (int i = 0; i < 4; ++i) {
        record(QStringLiteral("aa"));
    }
    record(QStringLiteral("bb"));
    HistoryViewModel& m = makeViewModel();
    const QStringList all = ids();

    // Rows 0 and 2 of five belong to different devices and are not neighbours, so the three left
    // over, all[1], all[3] and all[4], also show that the right rows went and the order held.
    m.longPress(all[0]);
    m.toggleSelection(all[2]);
    answer = std::nullopt;
    runTask(m.deleteSelectedEntries());
    EXPECT_EQ(history->state().size(), 5) << "dismissed: nothing deleted";
    EXPECT_TRUE(m.selectionMode()) << "and the selection stays";

    answer = true;
    runTask(m.deleteSelectedEntries());
    EXPECT_EQ(questions.last(), QStringLiteral("Delete selected? | This action cannot be undone."));
    EXPECT_EQ(ids(), (QStringList{all[1], all[3], all[4]}));
    EXPECT_EQ(toasts, QStringList{"(2) Deleted permanently"});
    EXPECT_FALSE(m.selectionMode());

    m.longPress(all[1]);
    runTask(m.deleteSelectedEntries());
    // A single deletion is announced without a number, where two gave "(2)".
    EXPECT_EQ(toasts.last(), QStringLiteral("Deleted permanently"));

    // The page goes while the dialog is open: the deletion still happens, without a toast.
    m.longPress(all[3]);
    onAnswer = [this] { vm.reset(); };
    const int toastsBefore = int(toasts.size());
    runTask(m.deleteSelectedEntries());
    // From here on m refers to a destroyed object and ids() has no model to read, so the remaining
    // checks use only the history and the fixture's lists.
    EXPECT_EQ(vm, nullptr);
    ASSERT_EQ(history->state().size(), 1);
    EXPECT_EQ(history->state().first().id, all[4]);
    EXPECT_EQ(toasts.size(), toastsBefore);
    EXPECT_EQ(shellToldSelection.last(), false) << "a page that goes in selection mode tells the shell";
}

TEST_F(HistoryViewModelTest, NewEntriesArriveAsInsertsNotResets) {
    record(QStringLiteral("aa"));
    record(QStringLiteral("bb"));
    HistoryViewModel& m = makeViewModel();
    int resets = 0;
    QList<int> inserted;
    QList<int> removed;
    // A reset would make an attached view rebuild its rows, so none may occur. Both devices keep
    // at least one entry throughout, which leaves the filter on all devices and only the rows
    // changing.
    QObject::connect(m.entries(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(m.entries(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int) { inserted << first; });
    QObject::connect(m.entries(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int) { removed << first; });
    const QStringList before = ids();
    record(QStringLiteral("aa"));
    runTask(history->deleteHistoryEntry(before[1]));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, QList<int>{0});
    // Row 2, not 1: the entry recorded just before went in at the top and pushed the older ones
    // down by one.
    EXPECT_EQ(removed, QList<int>{2});
    EXPECT_EQ(ids().mid(1), QStringList{before[0]});
    EXPECT_EQ(ids().size(), 2);
}

TEST_F(HistoryViewModelTest, LanguageChangeRewritesTitlesAndDates) {
    record(QStringLiteral("aa"), QStringLiteral("Alpha"), PowerAction::shutdown);
    HistoryViewModel& m = makeViewModel();
    EXPECT_EQ(column(HistoryEntryListModel::TitleRole), QStringList{"Shut down"});
    runTask(locales.applyLocale(AppLocale::de));
    // Fetched after the change of language, so that the expected texts are the German ones.
    const Translations& de = locales.currentTranslations();
    EXPECT_EQ(column(HistoryEntryListModel::TitleRole), QStringList{de.text(u"powerTab.actions.shutdown")});
    // Guards the line above, which would also pass if the German lookup gave the English text.
    EXPECT_NE(column(HistoryEntryListModel::TitleRole), QStringList{"Shut down"});
    EXPECT_EQ(column(HistoryEntryListModel::SummaryRole),
              QStringList{QStringLiteral("↑\u00A0• 14.3.2025\u00A008:01")});
    const QVariantMap details = m.details(0);
    const QVariantList lines = details.value("lines").toList();
    // The row leaves out the device because only one is shown, but the sheet still names it in its
    // first line. Its time, in the second, has seconds, which the row omits.
    ASSERT_EQ(lines.size(), 3) << "the sheet always names the device";
    EXPECT_EQ(lines[1].toMap().value("text").toString(), QStringLiteral("14.3.2025 08:01:00"));
    EXPECT_EQ(lines[0].toMap().value("text").toString(),
              "Alpha • ↑ (" + de.text(u"historyTab.directions.outgoing") + ")");
}

TEST_F(HistoryViewModelTest, TheBarsCountTakesTheLanguagesDigits) {
    for (int i = 0; i < 12; ++i) {
        record(QStringLiteral("aa"));
    }
    HistoryViewModel& m = makeViewModel();
    m.longPress(ids().at(0));
    m.selectAll();
    EXPECT_EQ(m.barCountText(), QStringLiteral("12"));
    int barChanges = 0;
    // The number itself stays 12, so the signal has to come from the change of language; without
    // it a bound text would keep the old digits.
    QObject::connect(&m, &HistoryViewModel::barChanged, [&] { ++barChanges; });
    runTask(locales.applyLocale(AppLocale::ar));
    EXPECT_EQ(m.barCountText(), QStringLiteral("\u0661\u0662")) << "beside the rows' Arabic-Indic dates";
    EXPECT_GE(barChanges, 1) << "the bar reads its count again";
}

TEST_F(HistoryViewModelTest, RepeatInputsCarryTheWholeLabelAndTheOnlineDevice) {
    const QString longName(40, QLatin1Char('n'));
    runTask(favorites->dispatch(AddFavoriteAction{test::favorite("aa", longName)}));
    record(QStringLiteral("aa"));
    record(QStringLiteral("bb"));
    HistoryViewModel& m = makeViewModel();
    // Row 1 is the aa entry, as bb was recorded later. The 40-letter name is cut to 29 letters and
    // three dots, 32 characters in all.
    EXPECT_EQ(column(HistoryEntryListModel::SummaryRole)[1].left(32), QString(29, QLatin1Char('n')) + "...");
    // Here aa, the favorite, holds the first chip although bb has the newer entry.
    EXPECT_EQ(m.chipModel().data(m.chipModel().index(0), HistoryChipListModel::LabelRole).toString(),
              QString(29, QLatin1Char('n')) + "...");
    std::optional<HistoryRepeatInputs> in = m.repeatInputs(1);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->deviceLabel, longName);
    ASSERT_TRUE(in->favorite);
    EXPECT_EQ(in->favorite->fingerprint, QStringLiteral("aa"));
    EXPECT_FALSE(in->onlineDevice) << "no registry given: nothing is online";
    // There are two rows, so index 2 is just past the end and gives no inputs.
    EXPECT_FALSE(m.repeatInputs(2));
}

// The sheet's repeat button repeats the same entry with the whole label; closing it any other
// way, or the page going while it is open, repeats nothing. The menu's "Repeat" needs no sheet.
TEST_F(HistoryViewModelTest, DetailsSheetRepeatsOnlyOnItsAnswerWhileThePageIsThere) {
    record(QStringLiteral("aa"), QStringLiteral("Alpha"), PowerAction::restart);
    HistoryViewModel& m = makeViewModel();
    const QString id = ids().front();

    runTask(m.openHistoryDetails(0));
    EXPECT_EQ(sheets, QStringList{"Restart"});
    EXPECT_TRUE(repeated.isEmpty()) << "dismissed";

    sheetAnswer = HistoryViewModel::kRepeatAnswer;
    runTask(m.openHistoryDetails(0));
    EXPECT_EQ(repeated, QStringList{id + " Alpha"});

    m.repeat(0);
    // Counted without running the event loop: this works because the scripted repeat port finishes
    // without suspending.
    EXPECT_EQ(repeated.size(), 2);
    m.repeat(5);
    EXPECT_EQ(repeated.size(), 2) << "no such row";

    repeated.clear();
    // The sheet's answer is still the repeat answer set above, so only the page's disappearance
    // can keep the entry from being repeated.
    onAnswer = [this] { vm.reset(); };
    QCoro::Task<> open = m.openHistoryDetails(0);
    runTask(std::move(open));
    EXPECT_TRUE(repeated.isEmpty()) << "the page went while the sheet was open";
}

TEST_F(HistoryViewModelTest, ChosenChipSurvivesANewPage) {
    record(QStringLiteral("aa"), QStringLiteral("Alpha"));
    record(QStringLiteral("bb"), QStringLiteral("Beta"));
    // Neither device is a favorite here, and chip 1 is the one with the older entry, Alpha.
    makeViewModel().chooseChip(1);
    vm.reset(); // a tab switch or a layout change builds the page again
    HistoryViewModel& again = makeViewModel();
    EXPECT_EQ(again.activeChip(), 1);
    EXPECT_EQ(column(HistoryEntryListModel::DeviceLabelRole), QStringList{"Alpha"});
    EXPECT_EQ(clearHistoryRequestFor(remembered), (ClearHistoryRequest{false, "aa", "Alpha"}));
}

// What QML binds to: every property readable by name, and every one that can change has a
// NOTIFY signal (a missing one leaves a binding stale without any error).
TEST_F(HistoryViewModelTest, PropertiesAndCommandsAsQmlSeesThem) {
    record(QStringLiteral("aa"));
    record(QStringLiteral("bb"));
    HistoryViewModel& m = makeViewModel();
    const QMetaObject* meta = m.metaObject();
    // Starting at propertyOffset leaves out what QObject itself declares, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        EXPECT_TRUE(p.isConstant() || p.hasNotifySignal()) << p.name();
        EXPECT_TRUE(p.read(&m).isValid()) << p.name();
    }
    EXPECT_EQ(m.property("state").value<HistoryViewModel::State>(), HistoryViewModel::State::Browsing);
    const QMetaEnum states = QMetaEnum::fromType<HistoryViewModel::State>();
    EXPECT_STREQ(states.valueToKey(int(HistoryViewModel::State::Selecting)), "Selecting");

    const QStringList all = ids();
    // A call by name returns false when the method is not known to the meta-object system, which
    // is how a command that QML could not reach would show up.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m, "longPress", Q_ARG(QString, all[0])));
    EXPECT_TRUE(m.property("selectionMode").toBool());
    bool finished = false;
    // deleteSelected returns before the dialog is answered, so its end is known only from this
    // signal, connected before the call. The loop must run for the scripted yes to arrive.
    QObject::connect(&m, &HistoryViewModel::deleteSelectedFinished, [&] { finished = true; });
    ASSERT_TRUE(QMetaObject::invokeMethod(&m, "deleteSelected"));
    EXPECT_TRUE(test::runLoopUntil([&] { return finished; }));
    EXPECT_EQ(ids(), QStringList{all[1]});
    ASSERT_TRUE(QMetaObject::invokeMethod(&m, "deleteEntry", Q_ARG(QString, all[1])));
    // No finishing signal is used for this command; the test watches the history itself until the
    // last entry is gone.
    EXPECT_TRUE(test::runLoopUntil([&] { return history->state().isEmpty(); }));
    EXPECT_EQ(m.state(), HistoryViewModel::State::Empty);
}

} // namespace
} // namespace tavrimex
