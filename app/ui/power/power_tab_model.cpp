/*
 * Turns the power sources into the rows of the tab and offers them in two shapes. PowerTabModel
 * recomputes its layout on a source signal, resets itself only when the rows differ, and works out
 * texts and badges when data is asked for. PowerTabListModel wraps it for the list, adding a
 * toggle row and leaving out the hidden rows while their section is closed. It keeps its own copy
 * of the open state, so that its row count changes exactly between the begin and end calls Qt
 * requires.
 */
#include "ui/power/power_tab_model.h"

#include "translations.h"
#include "ui/shared/device_tile.h"
#include "ui/shared/power_sources.h"

#include <QTimer>

namespace tavrimex {

PowerTabModel::PowerTabModel(PowerSources& sources, TextSource texts, QObject* parent)
    : QAbstractListModel(parent), m_sources(sources), m_texts(std::move(texts)) {
    for (auto signal : {&PowerSources::favoritesChanged, &PowerSources::nearbyChanged,
                        &PowerSources::settingsChanged, &PowerSources::thisDeviceChanged}) {
        connect(&m_sources, signal, this, &PowerTabModel::rebuild);
    }
    // The first state is set directly, without signals, since nobody can be connected yet.
    m_layout = buildPowerTabLayout(inputs());
    m_scanning = m_sources.scanningNow();
    m_hideMask = m_sources.hideDeviceTypes();
    // Created last, because its constructor reads this model's state and connects to its signals.
    m_listRows = new PowerTabListModel(*this);
}

// Defined here because the conversion to the base class needs the full type, which is only
// forward-declared where the header declares this method.
QAbstractItemModel* PowerTabModel::listRows() const {
    return m_listRows;
}

PowerTabInputs PowerTabModel::inputs() const {
    PowerTabInputs in;
    in.favorites = m_sources.favorites();
    in.nearby = m_sources.nearbyDevices();
    in.scanningNow = m_sources.scanningNow();
    in.hideDeviceTypes = m_sources.hideDeviceTypes();
    in.hideUnpaired = m_sources.hideUnpaired();
    in.thisDevice = m_sources.thisDevice();
    // This label is part of the layout's input, so a new language can change the layout itself;
    // retranslate relies on that.
    in.thisDeviceLabel = m_texts().text(u"deviceTypeLabels.6");
    return in;
}

// Computes the whole layout afresh and compares it with the current one, so a source signal that
// changes nothing shown here causes no signal.
void PowerTabModel::rebuild() {
    PowerTabLayout next = buildPowerTabLayout(inputs());
    const bool scanning = m_sources.scanningNow();
    // The hidden types are a property of their own: hiding a type no row has changes no row.
    const int hideMask = m_sources.hideDeviceTypes();
    if (next == m_layout && scanning == m_scanning && hideMask == m_hideMask) {
        return;
    }
    // A reset makes views drop their delegates, so it is kept for changed rows; new counts or
    // flags alone are simply stored.
    if (next.rows != m_layout.rows) {
        beginResetModel();
        m_layout = std::move(next);
        endResetModel();
    } else {
        m_layout = std::move(next);
    }
    m_scanning = scanning;
    m_hideMask = hideMask;
    // This is the signal declared in this class, which hides QAbstractItemModel's signal of the
    // same name. It notifies the properties, and is emitted last so that they all read new values.
    emit layoutChanged();
}

// The rebuild covers the label held in the layout. The other texts are looked up in data(), where
// the comparison cannot see them, so every row is announced as changed: with three rows, indexes 0
// to 2.
void PowerTabModel::retranslate() {
    rebuild();
    if (!m_layout.rows.isEmpty()) {
        emit dataChanged(index(0), index(int(m_layout.rows.size()) - 1));
    }
}

int PowerTabModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_layout.rows.size());
}

// The pointer is valid until the next rebuild replaces the rows; null for a row out of range,
// including the -1 of the list's toggle.
const PowerTabRow* PowerTabModel::rowAt(int row) const {
    if (row < 0 || row >= m_layout.rows.size()) {
        return nullptr;
    }
    return &m_layout.rows[row];
}

QVariant PowerTabModel::data(const QModelIndex& index, int role) const {
    const PowerTabRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row) {
        return {};
    }
    const FavoriteDevice& f = row->favorite;
    const bool isThis = row->kind == PowerTabRow::Kind::thisDevice;
    // This computer's card shows no status and counts as paired; every other row shows
    // its status, which only a paired favourite then carries.
    const bool paired = row->paired() || isThis;
    const Translations& texts = m_texts();
    const DeviceTileView tile = deviceTileView(f, row->device, !isThis, paired, [&texts](DeviceType type) {
        return texts.text(QStringLiteral("deviceTypeLabels.%1").arg(int(type)));
    });
    switch (role) {
    case KindRole:
        // The cast relies on RowKind listing its values in the same order as PowerTabRow::Kind.
        return QVariant::fromValue(static_cast<RowKind>(row->kind));
    case FavoriteIdRole:
        return f.id;
    case FingerprintRole:
        return f.fingerprint;
    case TitleRole:
        return tile.title;
    case AliasRole:
        return f.alias;
    case SubtitleRole:
        return tile.subtitle;
    case IpRole:
        return tile.ip;
    case DeviceTypeRole:
        return int(f.deviceType);
    case OnlineRole:
        return tile.online;
    case PairedRole:
        return paired;
    case ShowStatusRole:
        return tile.showBadge;
    case StatusTextRole:
        if (!tile.showBadge) {
            return QString();
        }
        return texts.text(tile.online ? u"devicesTab.online" : u"devicesTab.offline");
    case AccentCardRole:
        return tile.accentCard;
    case HiddenRole:
        return row->hidden;
    default:
        return {};
    }
}

QHash<int, QByteArray> PowerTabModel::roleNames() const {
    return {{KindRole, "kind"},
            {FavoriteIdRole, "favoriteId"},
            {FingerprintRole, "fingerprint"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {IpRole, "ip"},
            {DeviceTypeRole, "deviceType"},
            {OnlineRole, "online"},
            {PairedRole, "paired"},
            {ShowStatusRole, "showStatus"},
            {StatusTextRole, "statusText"},
            {HiddenRole, "hidden"},
            {AliasRole, "alias"},
            {AccentCardRole, "accentCard"}};
}

QList<int> PowerTabModel::hiddenTypeValues() const {
    QList<int> out;
    for (DeviceType t : hiddenDeviceTypes(m_hideMask)) {
        out.push_back(int(t));
    }
    return out;
}

// Only decides; PowerScreens::tapRow acts on the answer and relies on pair meaning that the row
// has a device.
PowerTabModel::TapAction PowerTabModel::tapAction(int row) const {
    const PowerTabRow* r = rowAt(row);
    if (!r) {
        return TapAction::none;
    }
    if (r->kind == PowerTabRow::Kind::thisDevice) {
        return TapAction::openThisDeviceSheet;
    }
    if (!r->paired()) {
        // Pairing needs the peer online; an unpaired favourite that is offline does nothing.
        return r->device ? TapAction::pair : TapAction::none;
    }
    return TapAction::openSheet;
}

// Takes the state the view shows, so false asks for open. If the section is already open, no
// change is signalled but the scroll is still requested.
void PowerTabModel::toggleHiddenDevices(bool expanded) {
    const bool open = !expanded;
    if (open != m_hiddenSectionOpen) {
        m_hiddenSectionOpen = open;
        emit hiddenSectionOpenChanged();
    }
    if (open) {
        QTimer::singleShot(kScrollToHiddenDelay, this, [this] {
            // Checked again after the 200 ms: a section opened and closed within 100 ms requests
            // no scroll.
            if (m_hiddenSectionOpen) {
                emit scrollToHiddenEndRequested();
            }
        });
    }
}

// Feeds animatePlaceholder: with 0 rows in the last frame and 4 now it is false, with 2 and 4 it
// is true.
void PowerTabModel::frameDrawn() {
    m_lastVisibleCount = m_layout.visibleCount;
}

PowerTabListModel::PowerTabListModel(PowerTabModel& tab)
    : QAbstractListModel(&tab), m_tab(tab), m_open(tab.hiddenSectionOpen()) {
    connect(&m_tab, &QAbstractItemModel::modelAboutToBeReset, this, &PowerTabListModel::beginResetModel);
    // The open state is taken over inside the reset, so views read a row count that matches it.
    connect(&m_tab, &QAbstractItemModel::modelReset, this, [this] {
        m_open = m_tab.hiddenSectionOpen();
        endResetModel();
    });
    // Tab rows and list rows are numbered differently once the toggle lies between them, so the
    // whole list is announced instead of a translated range.
    connect(&m_tab, &QAbstractItemModel::dataChanged, this,
            [this] { emit dataChanged(index(0), index(rowCount() - 1)); });
    connect(&m_tab, &PowerTabModel::hiddenSectionOpenChanged, this, &PowerTabListModel::followSection);
}

void PowerTabListModel::followSection() {
    const bool open = m_tab.hiddenSectionOpen();
    if (open == m_open) {
        return;
    }
    const int hidden = m_tab.hiddenCount();
    // The toggle stands right after the visible rows: with 3 visible and 2 hidden it is row 3, and
    // the hidden rows are 4 and 5.
    const int first = m_tab.visibleCount() + 1;
    // Without hidden rows the range would end before it starts, so only the state is stored.
    if (hidden == 0) {
        m_open = open;
        return;
    }
    if (open) {
        beginInsertRows(QModelIndex(), first, first + hidden - 1);
        // rowCount depends on m_open, so it must flip between the begin and end calls.
        m_open = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), first, first + hidden - 1);
        m_open = false;
        endRemoveRows();
    }
}

int PowerTabListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : powerListRowCount(m_tab.layout(), m_open);
}

QVariant PowerTabListModel::data(const QModelIndex& index, int role) const {
    // Maps the list row to a tab row, to the toggle's marker, or to -1 where there is no row.
    const int tabRow = index.isValid() ? powerListTabRow(m_tab.layout(), m_open, index.row()) : -1;
    if (tabRow == -1) {
        return {};
    }
    const bool toggle = tabRow == kPowerListToggle;
    switch (role) {
    case SectionToggleRole:
        return toggle;
    case TabRowRole:
        // The marker stays internal; the delegate gets -1, for which a tap does nothing.
        return toggle ? -1 : tabRow;
    default:
        break;
    }
    if (!toggle) {
        return m_tab.data(m_tab.index(tabRow), role);
    }
    // The toggle has no device: empty values of the roles' types, for the delegate's
    // required properties.
    switch (role) {
    case PowerTabModel::OnlineRole:
    case PowerTabModel::PairedRole:
    case PowerTabModel::ShowStatusRole:
    case PowerTabModel::HiddenRole:
    case PowerTabModel::AccentCardRole:
        return false;
    case PowerTabModel::DeviceTypeRole:
        return 0;
    case PowerTabModel::KindRole:
        return {};
    // A role added to the tab that is not a string needs a case above, or the toggle returns an
    // empty string for it.
    default:
        return QString();
    }
}

QHash<int, QByteArray> PowerTabListModel::roleNames() const {
    // Starts from the tab's names, so a delegate reads both models alike. The two added roles are
    // numbered from AccentCardRole on, which must therefore stay the tab's last role.
    QHash<int, QByteArray> names = m_tab.roleNames();
    names.insert(SectionToggleRole, "sectionToggle");
    names.insert(TabRowRole, "tabRow");
    return names;
}

} // namespace tavrimex
