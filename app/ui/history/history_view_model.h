#pragma once

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// class declarations below, so it skips them.
#ifndef Q_MOC_RUN
#include "core/history/power_history_notifier.h"
#include "core/records/device.h"
#include "ui/history/history_chips.h"
#include "ui/history/history_list_models.h"
#include "ui/history/history_repeat.h"
#include "ui/history/history_selection.h"
#include "ui/shared/flow_ports.h"
#endif

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class FavoritesNotifier;
class HistoryDateFormat;
class HomeTabNotifier;
class LocaleSettings;

// What the history page reads and what it needs to act. The holders outlive the view
// model (the provider container owns them); `remembered` is the one process-wide filter
// record that the shell's clear button reads too.
struct HistoryViewModelPorts {
    PowerHistoryNotifier& history;
    FavoritesNotifier& favorites;
    HomeTabNotifier& homeTab;
    LocaleSettings& locales;
    RememberedHistoryFilter& remembered;
    // The nearby device with a fingerprint, if it is seen online; unset: none is.
    std::function<std::optional<Device>(const QString& fingerprint)> findOnlineDevice;
    ConfirmDialogFn confirm;
    ToastFn infoToast;
    // Shows the details sheet over a details() map; answers kRepeatAnswer when its repeat
    // button was pressed, anything else (null) when it was closed otherwise. Unset: no sheet.
    std::function<QCoro::Task<QVariant>(QVariantMap details)> showDetails;
    // Repeats an entry and reports by toast; never throws. Unset: nothing is repeated.
    std::function<QCoro::Task<>(HistoryRepeatInputs inputs)> repeat;
};

// The view model of the history tab: the filter chips, the visible entries, the selection
// and the deletions. It rebuilds from the history, the favourites and the language
// whenever one of them changes, as the page would on every build.
class HistoryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the UI context")

    Q_PROPERTY(QAbstractItemModel* entries READ entries CONSTANT)
    Q_PROPERTY(QAbstractItemModel* chips READ chips CONSTANT)
    Q_PROPERTY(int activeChip READ activeChip NOTIFY filterChanged)
    Q_PROPERTY(bool allChipVisible READ allChipVisible NOTIFY filterChanged)
    Q_PROPERTY(QString allChipLabel READ allChipLabel NOTIFY filterChanged)
    Q_PROPERTY(bool allDevicesShown READ allDevicesShown NOTIFY filterChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionModeChanged)
    Q_PROPERTY(bool selectEnabled READ selectEnabled NOTIFY stateChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY countsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY countsChanged)
    Q_PROPERTY(bool canSelectAll READ canSelectAll NOTIFY countsChanged)
    Q_PROPERTY(bool canDeleteSelection READ canDeleteSelection NOTIFY countsChanged)
    Q_PROPERTY(int barCount READ barCount NOTIFY barChanged)
    // The bar's count in the language's digits, like the dates of the rows under it.
    Q_PROPERTY(QString barCountText READ barCountText NOTIFY barChanged)
    Q_PROPERTY(int barTotal READ barTotal NOTIFY barChanged)

public:
    // What the page shows: the empty state, the list, or the list in selection mode.
    enum class State { Empty, Browsing, Selecting };
    Q_ENUM(State)

    explicit HistoryViewModel(HistoryViewModelPorts sources, QObject* parent = nullptr);
    ~HistoryViewModel() override;

    QAbstractItemModel* entries() { return &m_entries; }
    QAbstractItemModel* chips() { return &m_chips; }
    int activeChip() const { return m_activeChip; }
    bool allChipVisible() const { return m_chips.rowCount() != 1; }
    QString allChipLabel() const;
    bool allDevicesShown() const { return m_activeChip == -1; }
    State state() const;
    bool selectionMode() const { return m_selection.active(); }
    bool selectEnabled() const { return !m_selection.active() && visibleCount() > 0; }
    int visibleCount() const { return m_entries.rowCount(); }
    int selectedCount() const { return m_selection.count(); }
    bool canSelectAll() const { return selectedCount() < visibleCount(); }
    bool canDeleteSelection() const { return selectedCount() > 0; }
    int barCount() const { return m_barCount; }
    QString barCountText() const;
    int barTotal() const { return m_barTotal; }

    const HistoryEntryListModel& entryModel() const { return m_entries; }
    const HistoryChipListModel& chipModel() const { return m_chips; }
    const HistorySelection& selection() const { return m_selection; }

    // A chip (or "All" with -1) was tapped: ends selection mode, then filters.
    Q_INVOKABLE void chooseChip(int index);
    // The "Select" button: selection mode with nothing selected.
    Q_INVOKABLE void startSelection();
    // A tap in selection mode, or the row's check box.
    Q_INVOKABLE void toggleSelection(const QString& entryId);
    Q_INVOKABLE void longPress(const QString& entryId);
    Q_INVOKABLE void endSelection();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void invertSelection();
    // The row menu's "Delete": at once, no question, no toast.
    Q_INVOKABLE void deleteEntry(const QString& entryId);
    // The bar's delete button; the outcome arrives as deleteSelectedFinished().
    Q_INVOKABLE void deleteSelected();
    // The details sheet of a row: "title", "result", and "lines" as maps of "kind", "text",
    // "iconFont", "iconCode" (empty font: the device type's icon, "deviceType").
    Q_INVOKABLE QVariantMap details(int row) const;
    // A tap outside selection mode: the details sheet, and the repeat when the sheet asks
    // for it while the page is still there.
    Q_INVOKABLE void openDetails(int row);
    // The row menu's "Repeat": at once, no sheet.
    Q_INVOKABLE void repeat(int row);

    // What the details sheet answers when its repeat button was pressed.
    static inline const QString kRepeatAnswer = QStringLiteral("repeat");

    // Asks, removes the selected entries, toasts "Deleted permanently" or the count, and
    // ends selection mode; the removal completes even when the page goes away meanwhile.
    QCoro::Task<> deleteSelectedEntries();
    // The details sheet of a row, then the repeat it asked for (none once the page is gone).
    QCoro::Task<> openHistoryDetails(int row);
    // What the page hands to the repeat of a row (the whole device label).
    std::optional<HistoryRepeatInputs> repeatInputs(int row) const;

signals:
    void filterChanged();
    void stateChanged();
    // The shell hides its clear button while this is true.
    void selectionModeChanged(bool selectionMode);
    void countsChanged();
    void barChanged();
    void deleteSelectedFinished();

private:
    void rebuild();
    void applySelection(bool modeSwitched);
    void refreshBar();
    std::shared_ptr<const HistoryDateFormat> dates();
    QStringList visibleIds() const;

    HistoryViewModelPorts m_sources;
    HistoryEntryListModel m_entries;
    HistoryChipListModel m_chips;
    int m_activeChip = -1;
    HistorySelection m_selection;
    int m_barCount = 0;
    int m_barTotal = 0;
    State m_lastState = State::Empty;
    // Shared with the list's rows, which format their times as they are shown.
    std::shared_ptr<const HistoryDateFormat> m_dates;
    // Checked after every co_await: the page may have gone while a dialog was open.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavrimex
