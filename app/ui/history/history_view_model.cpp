/*
 * Turns the power history, the favourites and the current language into the chips and rows of the
 * history page, and carries out its selection, deletion, details and repeat actions. A change of
 * one of those sources runs rebuild(), which picks the chip, refills both list models and drops a
 * selection that no longer fits. User actions change m_selection first and then call
 * applySelection(), which tells the rows, the bar and the shell. Actions that wait for a dialog
 * copy what they need beforehand and check m_alive before touching the view model again.
 */
#include "ui/history/history_view_model.h"

#include "core/favorites/favorites_notifier.h"
#include "core/providers/home_tab_notifier.h"
#include "i18n/app_locale.h"
#include "i18n/duration_format.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/history/history_date_format.h"
#include "ui/history/history_entry_view.h"

#include <QLoggingCategory>

namespace tavrimex {

namespace {
Q_LOGGING_CATEGORY(lcHistoryPage, "tavrimex.ui.history")

QString detailKindName(HistoryDetailKind kind) {
    switch (kind) {
    case HistoryDetailKind::status:
        return QStringLiteral("status");
    case HistoryDetailKind::time:
        return QStringLiteral("time");
    case HistoryDetailKind::device:
        return QStringLiteral("device");
    }
    // A kind without a case above gives an empty name; with no default label, the compiler can
    // warn about the missing case.
    return QString();
}

// Not a coroutine, so that the predicate is no lambda temporary of a co_await: the GCC 12 coroutine rules in
// the README.
QCoro::Task<> removeEntries(PowerHistoryNotifier& history, QSet<QString> ids) {
    // The predicate owns its set, so the removal does not depend on the view model's selection,
    // which may change or vanish while it runs.
    return history.removeHistoryWhere(
        [ids = std::move(ids)](const PowerHistoryEntry& e) { return ids.contains(e.id); });
}
} // namespace

HistoryViewModel::HistoryViewModel(HistoryViewModelPorts sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {
    connect(&m_sources.history, &StateHolder::changed, this, &HistoryViewModel::rebuild);
    connect(&m_sources.favorites, &StateHolder::changed, this, &HistoryViewModel::rebuild);
    connect(&m_sources.locales, &LocaleSettings::currentLocaleChanged, this, &HistoryViewModel::rebuild);
    // The bar's count text uses the language's digits, so it changes even when the numbers do not,
    // and refreshBar() compares only numbers. Connected after rebuild(), this runs after it.
    connect(&m_sources.locales, &LocaleSettings::currentLocaleChanged, this, &HistoryViewModel::barChanged);
    // Loads of other languages (all of them at start-up) change nothing on this page.
    connect(&m_sources.locales, &LocaleSettings::translationsChanged, this, [this](AppLocale locale) {
        if (m_sources.locales.currentLocale() == locale) {
            rebuild();
        }
    });
    // Leaving the history tab ends selection mode; coming back to it changes nothing.
    connect(&m_sources.homeTab, &StateHolder::changed, this, [this] {
        if (m_sources.homeTab.state() != HomeTab::history) {
            endSelection();
        }
    });
    // The first build also creates m_dates, which details() dereferences without a check.
    rebuild();
}

HistoryViewModel::~HistoryViewModel() {
    // The shell keeps its clear button hidden until it hears false, so a page that goes away in
    // selection mode has to say so here.
    if (m_selection.active()) {
        emit selectionModeChanged(false);
    }
}

QString HistoryViewModel::allChipLabel() const {
    const Translations& texts = m_sources.locales.currentTranslations();
    return texts.text(m_chips.rowCount() == 0 ? QStringLiteral("historyTab.allEmpty")
                                              : QStringLiteral("historyTab.all"));
}

HistoryViewModel::State HistoryViewModel::state() const {
    // Selection mode is asked first: a list that runs empty during it still counts as Selecting
    // until the mode ends.
    if (m_selection.active()) {
        return State::Selecting;
    }
    return visibleCount() == 0 ? State::Empty : State::Browsing;
}

std::shared_ptr<const HistoryDateFormat> HistoryViewModel::dates() {
    const QString tag = languageTag(m_sources.locales.currentTranslations().meta().locale);
    // A new language gets a new object instead of a changed one, so rows that still hold the old
    // format keep a valid one.
    if (!m_dates || m_dates->languageTag() != tag) {
        m_dates = std::make_shared<const HistoryDateFormat>(tag);
    }
    return m_dates;
}

QStringList HistoryViewModel::visibleIds() const {
    return m_entries.ids();
}

void HistoryViewModel::rebuild() {
    const Translations& texts = m_sources.locales.currentTranslations();
    const PowerHistoryList& history = m_sources.history.state();
    const FavoriteList& favorites = m_sources.favorites.state();
    // The old values have to be read before the models are refilled below, because
    // allChipVisible() and allChipLabel() look at the chip model's current rows.
    const int previousChip = m_activeChip;
    const bool allChipWasVisible = allChipVisible();
    const QString previousAllLabel = allChipLabel();

    QList<HistoryDeviceFilter> chips = buildHistoryChips(texts, history, favorites);
    m_activeChip = chooseHistoryChip(chips, m_sources.remembered);
    const QList<qsizetype> visible = visibleHistoryEntries(history, chips, m_activeChip);
    // The chips are moved away here, so the visible entries must be worked out from them first.
    m_chips.setChips(std::move(chips), m_activeChip);
    m_entries.setRows({history, favorites, &texts, dates(), m_activeChip == -1}, visible,
                      m_selection.selectedIds());

    // Comes before keepOnly(), which may end the mode; from then on the bar's numbers stand still.
    // With 2 of 5 entries selected and those 2 deleted, the bar stays at 2 of 3.
    if (m_selection.active()) {
        refreshBar();
    }
    const bool switched = m_selection.keepOnly(visibleIds());
    // The label needs its own check: going from no chips to two, the "All" chip stays visible and
    // may stay active, yet its text changes.
    if (previousChip != m_activeChip || allChipWasVisible != allChipVisible() ||
        previousAllLabel != allChipLabel()) {
        emit filterChanged();
    }
    // Needed even when the mode did not switch, since the number of visible entries, and with it
    // the state, may have changed.
    applySelection(switched);
}

QString HistoryViewModel::barCountText() const {
    return withLanguageDigits(m_sources.locales.currentTranslations(), QString::number(m_barCount));
}

void HistoryViewModel::refreshBar() {
    // Called only in selection mode, so the bar keeps its last numbers once the mode ends: after
    // ending at 3 of 8 it still holds 3 and 8, while selectedCount() is already 0.
    if (m_barCount != m_selection.count() || m_barTotal != visibleCount()) {
        m_barCount = m_selection.count();
        m_barTotal = visibleCount();
        emit barChanged();
    }
}

// Publishes a selection change: the rows' marks, the counts, the bar, the state, and the
// shell's notice when selection mode switched.
void HistoryViewModel::applySelection(bool modeSwitched) {
    m_entries.setSelected(m_selection.selectedIds());
    if (m_selection.active()) {
        refreshBar();
    }
    emit countsChanged();
    if (modeSwitched) {
        emit selectionModeChanged(m_selection.active());
    }
    // rebuild() comes through here on every change, so the last announced state is kept to signal
    // only real changes.
    if (state() != m_lastState) {
        m_lastState = state();
        emit stateChanged();
    } else if (modeSwitched) {
        emit stateChanged(); // selectEnabled follows the mode
    }
}

void HistoryViewModel::chooseChip(int index) {
    // The mode ends before the filter changes, so rebuild() finds no selection to compare with the
    // new chip's entries.
    const bool switched = m_selection.end();
    if (switched) {
        applySelection(true);
    }
    // The index is not stored in m_activeChip directly: it goes into the remembered filter, from
    // which rebuild() chooses the chip again.
    rememberHistoryChoice(m_chips.chips(), index, m_sources.remembered);
    rebuild();
}

void HistoryViewModel::startSelection() {
    if (!selectEnabled()) {
        return;
    }
    applySelection(m_selection.start());
}

void HistoryViewModel::toggleSelection(const QString& entryId) {
    // An identifier that is not in the list is ignored, otherwise the selection could hold an
    // entry the user cannot see.
    if (!m_selection.active() || !m_entries.containsId(entryId)) {
        return;
    }
    applySelection(m_selection.toggle(entryId));
}

void HistoryViewModel::longPress(const QString& entryId) {
    // No check for selection mode here, because a long press may be what starts it.
    if (!m_entries.containsId(entryId)) {
        return;
    }
    applySelection(m_selection.longPress(entryId));
}

void HistoryViewModel::endSelection() {
    // Read before end() clears the selection; without one, no signals are sent.
    const bool hadSelection = m_selection.active() || m_selection.count() > 0;
    const bool switched = m_selection.end();
    if (hadSelection) {
        applySelection(switched);
    }
}

void HistoryViewModel::selectAll() {
    if (!m_selection.active()) {
        return;
    }
    m_selection.selectAll(visibleIds());
    applySelection(false);
}

void HistoryViewModel::invertSelection() {
    if (!m_selection.active()) {
        return;
    }
    // With 2 of 5 selected the other 3 become selected; with all 5 selected none is left, and the
    // mode ends.
    applySelection(m_selection.invert(visibleIds()));
}

void HistoryViewModel::deleteEntry(const QString& entryId) {
    // Fire and forget: the history store reports its own write failures.
    [](PowerHistoryNotifier& history, QString id) -> QCoro::Task<> {
        // The lambda captures nothing: its parameters live in the coroutine's frame, while
        // captures would die with the temporary lambda at the first suspension. The view model is
        // not used, so it may go away meanwhile.
        try {
            co_await history.deleteHistoryEntry(id);
        } catch (const std::exception& e) {
            qCWarning(lcHistoryPage) << "deleting a history entry failed:" << e.what();
        }
    }(m_sources.history, entryId);
}

void HistoryViewModel::deleteSelected() {
    [](HistoryViewModel* self, std::weak_ptr<bool> alive) -> QCoro::Task<> {
        try {
            co_await self->deleteSelectedEntries();
        } catch (const std::exception& e) {
            qCWarning(lcHistoryPage) << "deleting the selected history entries failed:" << e.what();
        }
        // Sent after a removal, a refusal and a failure alike, but only while the view model still
        // exists.
        if (!alive.expired()) {
            emit self->deleteSelectedFinished();
        }
    }(this, m_alive);
}

QCoro::Task<> HistoryViewModel::deleteSelectedEntries() {
    // A copy, so the question, the removal and the toast are about the same entries even if the
    // selection changes while the dialog is open.
    const QSet<QString> ids = m_selection.selectedIds();
    if (ids.isEmpty() || !m_sources.confirm) {
        co_return;
    }
    const Translations& texts = m_sources.locales.currentTranslations();
    const QString title = texts.text(QStringLiteral("confirm.deleteSelected"));
    const QString message = texts.text(QStringLiteral("confirm.cannotBeUndone"));
    const QString done = ids.size() == 1 ? texts.text(QStringLiteral("notifications.deletedPermanently"))
                                         : texts.text(QStringLiteral("notifications.deletedCount"),
                                                      {{QStringLiteral("count"), int(ids.size())}});
    // Copies: the view model, and the functions it holds, may be gone when the dialog ends.
    PowerHistoryNotifier& history = m_sources.history;
    const ConfirmDialogFn confirm = m_sources.confirm;
    const ToastFn toast = m_sources.infoToast;
    const std::weak_ptr<bool> alive = m_alive;

    const std::optional<bool> answer = co_await confirm(title, message);
    // An empty answer counts as a no, just like false.
    if (answer != true) {
        co_return;
    }
    co_await removeEntries(history, ids);
    // Checked only after the removal, which needs nothing from the view model; the toast and
    // endSelection() belong to the page.
    if (alive.expired()) {
        co_return;
    }
    if (toast) {
        toast(done);
    }
    // Does nothing if the rebuild after the removal has already ended the mode through keepOnly().
    endSelection();
}

QVariantMap HistoryViewModel::details(int row) const {
    if (row < 0 || row >= m_entries.rowCount()) {
        return {};
    }
    // m_dates is set by now, since the constructor's rebuild() calls dates(); this const method
    // could not create it.
    const Translations& texts = m_sources.locales.currentTranslations();
    // The sheet always names the device, in full.
    const HistoryEntryView view = describeHistoryEntry(texts, *m_dates, m_entries.entryAt(row),
                                                       std::optional<QString>(m_entries.deviceLabelAt(row)));
    QVariantList lines;
    for (const HistoryDetailLine& line : view.details) {
        // The device type belongs to the entry, so each line carries the same one, or -1 if the
        // entry has none.
        lines.push_back(QVariantMap{
            {QStringLiteral("kind"), detailKindName(line.kind)},
            {QStringLiteral("text"), line.text},
            {QStringLiteral("iconFont"), line.icon.font},
            {QStringLiteral("iconCode"), uint(line.icon.codePoint)},
            {QStringLiteral("deviceType"), view.deviceType ? int(*view.deviceType) : -1},
        });
    }
    return {
        {QStringLiteral("title"), view.title},
        {QStringLiteral("result"), int(view.result)},
        {QStringLiteral("lines"), lines},
    };
}

void HistoryViewModel::openDetails(int row) {
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    openHistoryDetails(row);
}

QCoro::Task<> HistoryViewModel::openHistoryDetails(int row) {
    // Collected before the sheet opens, because a rebuild meanwhile can put another entry at this
    // row. The repeat must get the entry the sheet showed.
    std::optional<HistoryRepeatInputs> inputs = repeatInputs(row);
    if (!inputs || !m_sources.showDetails) {
        co_return;
    }
    // Copies: the view model, and the functions it holds, may be gone when the sheet closes.
    const auto show = m_sources.showDetails;
    const auto repeatFn = m_sources.repeat;
    const std::weak_ptr<bool> alive = m_alive;
    HistoryRepeatInputs in = std::move(*inputs);
    const QVariant answer = co_await show(details(row));
    if (alive.expired() || answer.toString() != kRepeatAnswer || !repeatFn) {
        co_return;
    }
    co_await repeatFn(std::move(in));
}

void HistoryViewModel::repeat(int row) {
    std::optional<HistoryRepeatInputs> inputs = repeatInputs(row);
    if (inputs && m_sources.repeat) {
        m_sources.repeat(std::move(*inputs));
    }
}

std::optional<HistoryRepeatInputs> HistoryViewModel::repeatInputs(int row) const {
    if (row < 0 || row >= m_entries.rowCount()) {
        return std::nullopt;
    }
    HistoryRepeatInputs in;
    in.entry = m_entries.entryAt(row);
    in.deviceLabel = m_entries.deviceLabelAt(row);
    // Favourite and nearby device are both looked up by fingerprint; an entry without one leaves
    // them unset, and the repeat gets only the entry and its label.
    if (in.entry.fingerprint) {
        if (const FavoriteDevice* f = matchingFavorite(in.entry, m_sources.favorites.state())) {
            in.favorite = *f;
        }
        if (m_sources.findOnlineDevice) {
            in.onlineDevice = m_sources.findOnlineDevice(*in.entry.fingerprint);
        }
    }
    return in;
}

} // namespace tavrimex
