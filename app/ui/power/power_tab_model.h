#pragma once

#include "ui/power/power_tab_rows.h"
#include "ui/shared/text_source.h"

#include <QAbstractListModel>
#include <QList>

#include <chrono>

namespace tavrimex {

class PowerSources;
class PowerTabListModel;

// The power tab's device list: one row per listed computer in screen order (the visible
// rows, this computer's card, then the hidden section), rebuilt whenever the favourites,
// the registry, the settings or this computer's Device change. The tab's own view state
// (the hidden section's toggle, the previous frame's visible count) lives here too.
class PowerTabModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY layoutChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY layoutChanged)
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY layoutChanged)
    Q_PROPERTY(bool animatePlaceholder READ animatePlaceholder NOTIFY layoutChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY layoutChanged)
    Q_PROPERTY(bool ownTypeShown READ ownTypeShown NOTIFY layoutChanged)
    Q_PROPERTY(bool thisVisible READ thisVisible NOTIFY layoutChanged)
    Q_PROPERTY(bool thisHidden READ thisHidden NOTIFY layoutChanged)
    Q_PROPERTY(bool hiddenSectionOpen READ hiddenSectionOpen NOTIFY hiddenSectionOpenChanged)
    Q_PROPERTY(QList<int> hiddenDeviceTypes READ hiddenTypeValues NOTIFY layoutChanged)
    // The rows as the tab's list shows them (PowerTabListModel).
    Q_PROPERTY(QAbstractItemModel* listRows READ listRows CONSTANT)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        FavoriteIdRole,
        FingerprintRole,
        // The name as the tile shows it: the edited alias, else the alias, and " *" for an
        // online peer that is not paired yet.
        TitleRole,
        // The device model, else the type's label.
        SubtitleRole,
        IpRole,
        DeviceTypeRole,
        OnlineRole,
        PairedRole,
        // The status badge shows only on paired favourites.
        ShowStatusRole,
        StatusTextRole,
        HiddenRole,
        // The alias as the device reports it, which the tile's objectName carries (a
        // rename in this app does not change it).
        AliasRole,
        // A paired device that is online gets the accent card colour.
        AccentCardRole,
    };
    Q_ENUM(Role)

    enum class RowKind { favorite, unpaired, thisDevice };
    Q_ENUM(RowKind)

    // What a tap on a row leads to.
    enum class TapAction { none, pair, openSheet, openThisDeviceSheet };
    Q_ENUM(TapAction)

    // The sources must outlive the model.
    PowerTabModel(PowerSources& sources, TextSource texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QAbstractItemModel* listRows() const;

    const PowerTabLayout& layout() const { return m_layout; }
    const PowerTabRow* rowAt(int row) const;

    int visibleCount() const { return m_layout.visibleCount; }
    int hiddenCount() const { return m_layout.hiddenCount; }
    bool showPlaceholder() const { return m_layout.showPlaceholder; }
    // Only between two frames that both had rows does the placeholder grow or shrink.
    bool animatePlaceholder() const { return m_layout.visibleCount > 0 && m_lastVisibleCount > 0; }
    bool scanning() const { return m_scanning; }
    bool ownTypeShown() const { return m_layout.ownTypeShown; }
    bool thisVisible() const { return m_layout.thisVisible; }
    bool thisHidden() const { return m_layout.thisHidden; }
    bool hiddenSectionOpen() const { return m_hiddenSectionOpen; }
    QList<int> hiddenTypeValues() const;

    Q_INVOKABLE tavrimex::PowerTabModel::TapAction tapAction(int row) const;
    // The expand button, given the section's state as the view shows it. Opening asks the
    // view to scroll to the end after a short pause, so the section has been laid out.
    Q_INVOKABLE void toggleHiddenDevices(bool expanded);
    // After each drawn frame; remembered without a repaint.
    Q_INVOKABLE void frameDrawn();
    // The language changed: the labels in the rows are read again.
    Q_INVOKABLE void retranslate();

    static constexpr std::chrono::milliseconds kScrollToHiddenDelay{200};

signals:
    void layoutChanged();
    void hiddenSectionOpenChanged();
    void scrollToHiddenEndRequested();

private:
    void rebuild();
    PowerTabInputs inputs() const;

    PowerSources& m_sources;
    TextSource m_texts;
    PowerTabLayout m_layout;
    bool m_scanning = false;
    int m_hideMask = 0;
    bool m_hiddenSectionOpen = false;
    int m_lastVisibleCount = 0;
    // A child: deleted with the model.
    PowerTabListModel* m_listRows = nullptr;
};

// The tab's rows as its list shows them (powerListTabRow): the visible rows, one row for
// the hidden section's toggle, then the hidden rows while the section is open, which come
// and go as rows inserted and removed when it opens and closes. A row has the tab's roles
// and two of its own; it follows the tab's resets and changes.
class PowerTabListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The hidden section's toggle; the other roles are empty on it.
        SectionToggleRole = PowerTabModel::AccentCardRole + 1,
        // The tab's row this row shows (what tapRow takes), -1 on the toggle.
        TabRowRole,
    };
    Q_ENUM(Role)

    explicit PowerTabListModel(PowerTabModel& tab);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void followSection();

    PowerTabModel& m_tab;
    // The section as this model shows it, which follows the tab's between the begin and the
    // end of an insertion or removal.
    bool m_open = false;
};

} // namespace tavrimex
