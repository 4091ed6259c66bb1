/*
 * Keeps the log page's rows in step with the log and turns settings, network and window state into
 * the diagnostics shown and copied. A change of the log runs refreshLog(), which updates the rows
 * before it tells the views; changes of settings or network state only send diagnosticsChanged,
 * and the facts are gathered anew on the next read. m_page exists only when log, settings and
 * store were all given, so the copy, diagnostics and reset methods test it first. A reset runs
 * detached and may outlast the page.
 */
#include "ui/netlog/network_log_view_model.h"

#include "core/async/detach.h"
#include "core/settings/settings_notifier.h"
#include "translations.h"
#include "ui/netlog/network_log_flow.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace tavrimex {

namespace {
// The same format stands in networkLogCopyText(); change both, or the rows and the copy write
// times differently.
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
} // namespace

namespace {

// How many lines of `shown` went off the front: the fewest such that the rest of `shown` begins
// `next`. All of them when nothing is left in common.
qsizetype droppedFront(const NetworkLogList& shown, const NetworkLogList& next) {
    for (qsizetype dropped = 0; dropped < shown.size(); ++dropped) {
        // The size test comes first and fails for an empty `next`, so first() is not called on an
        // empty list. With A B C shown and B C D next: at 0, A differs from B; at 1, B C matches
        // and 1 is returned.
        if (shown.size() - dropped <= next.size() && shown.at(dropped) == next.first() &&
            std::equal(shown.begin() + dropped, shown.end(), next.begin())) {
            return dropped;
        }
    }
    return shown.size();
}

} // namespace

void NetworkLogLines::setEntries(NetworkLogList entries) {
    // The log only loses lines at its front and gains them at its end (or empties): the rows
    // follow by removals and insertions, so the view moves the rows it shows and makes at most
    // the few that come into view, instead of remaking every row for each new line.
    const qsizetype dropped = droppedFront(m_entries, entries);
    if (dropped > 0) {
        beginRemoveRows({}, 0, int(dropped - 1));
        m_entries.remove(0, dropped);
        endRemoveRows();
    }
    // What is left now begins `entries`, so its size is the first new row. From A B C to B C D,
    // row 0 was removed, 2 rows are kept and row 2 is inserted.
    const qsizetype kept = m_entries.size();
    if (entries.size() > kept) {
        beginInsertRows({}, int(kept), int(entries.size() - 1));
        m_entries = std::move(entries);
        endInsertRows();
    } else {
        // Both lists hold equal entries here, so no row changes and the view needs no signal.
        m_entries = std::move(entries);
    }
}

int NetworkLogLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant NetworkLogLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size()) {
        return {};
    }
    const LogEntry& entry = m_entries.at(index.row());
    switch (role) {
    case TimeRole:
        return entry.timestamp.toString(kTimeFormat);
    case TextRole:
        return entry.log;
    default:
        return {};
    }
}

QHash<int, QByteArray> NetworkLogLines::roleNames() const {
    return {{TimeRole, "time"}, {TextRole, "text"}};
}

NetworkLogViewModel::NetworkLogViewModel(NetworkLogPorts ports, QObject* parent)
    : QObject(parent), m_ports(std::move(ports)), m_lines(new NetworkLogLines(this)) {
    if (!m_ports.persistence || !m_ports.settings || !m_ports.log) {
        return;
    }
    // The flow refers to the service inside m_ports, so m_ports.persistence must not be replaced
    // while m_page lives. m_ports is declared before m_page and is therefore destroyed after it.
    m_page = std::make_unique<NetworkLogFlow>(*m_ports.persistence, m_ports.texts, m_ports.confirm);
    connect(m_ports.log, &StateHolder::changed, this, &NetworkLogViewModel::refreshLog);
    connect(m_ports.settings, &StateHolder::changed, this, &NetworkLogViewModel::diagnosticsChanged);
    if (m_ports.networkState) {
        connect(m_ports.networkState, &StateHolder::changed, this, &NetworkLogViewModel::diagnosticsChanged);
    }
    // The signal reports only later changes; this fills in the lines logged before the page
    // opened.
    refreshLog();
}

NetworkLogViewModel::~NetworkLogViewModel() = default;

void NetworkLogViewModel::refreshLog() {
    m_lines->setEntries(m_ports.log ? m_ports.log->state() : NetworkLogList{});
    emit logChanged();
}

bool NetworkLogViewModel::empty() const {
    return m_lines->entries().isEmpty();
}

bool NetworkLogViewModel::restartNeeded() const {
    return m_page && m_page->restartNeeded();
}

// Reads settings, addresses and media text at each call and takes the rest from the ports. Unset
// callbacks give empty values, and without m_page the facts keep their defaults. Names are
// stripped from local copies, so the ports keep the originals.
DiagnosticsFacts NetworkLogViewModel::facts() const {
    DiagnosticsFacts facts;
    if (!m_page) {
        return facts;
    }
    const SettingsState& settings = m_ports.settings->state();
    facts.deviceName = settings.deviceName;
    facts.localIps = m_ports.localIps ? m_ports.localIps() : QStringList();
    facts.port = settings.port;
    facts.osName = m_ports.osName;
    facts.osVersion = m_ports.osVersion;
    facts.localeName = m_ports.localeName;
    facts.executablePath = m_ports.executablePath;
    facts.arguments = m_ports.arguments;
    facts.systemInfo = m_ports.systemInfo;
    facts.displays = m_ports.mediaText ? m_ports.mediaText() : QString();
    facts.settingsText = settingsText(settings);
    // The tab shows what the copy carries.
    const PrivateNames& names = m_ports.privateNames;
    facts.osVersion = withoutPrivateNames(facts.osVersion, names);
    facts.executablePath = withoutPrivateNames(facts.executablePath, names);
    for (QString& argument : facts.arguments) {
        argument = withoutPrivateNames(argument, names);
    }
    facts.systemInfo = withoutPrivateNames(facts.systemInfo, names);
    facts.displays = withoutPrivateNames(facts.displays, names);
    return facts;
}

QString NetworkLogViewModel::diagnosticsText() const {
    return m_page ? m_page->diagnostics(facts(), m_ports.privateNames) : QString();
}

// The order follows the blocks of the rules' diagnosticsText(), so a new fact needs an entry in
// both places. An empty system text shows as "-" here.
QVariantList NetworkLogViewModel::diagnosticsItems() const {
    if (!m_page) {
        return {};
    }
    const DiagnosticsLabels labels = m_page->labels();
    const DiagnosticsFacts f = facts();
    const auto item = [](const QString& label, const QString& value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    return {
        item(labels.deviceName, f.deviceName),
        item(labels.ip, ipValue(f.localIps)),
        item(labels.port, QString::number(f.port)),
        item(labels.os, osValue(f)),
        item(labels.commandLine, commandLineValue(f.executablePath, f.arguments)),
        item(labels.systemInfo, f.systemInfo.isEmpty() ? QStringLiteral("-") : f.systemInfo),
        item(labels.displays, f.displays),
        item(labels.settings, f.settingsText),
    };
}

QString NetworkLogViewModel::logText() const {
    QList<QDateTime> times;
    QStringList lines;
    for (const LogEntry& entry : m_lines->entries()) {
        times << entry.timestamp;
        lines << entry.log;
    }
    return networkLogCopyText(times, lines);
}

// An empty log leaves the clipboard as it was and shows no toast.
void NetworkLogViewModel::copyLog() {
    if (!m_page || empty()) {
        return;
    }
    if (m_ports.copyToClipboard) {
        m_ports.copyToClipboard(logText());
    }
    if (m_ports.infoToast) {
        m_ports.infoToast(m_ports.texts().text(QStringLiteral("common.copiedToClipboard")));
    }
}

void NetworkLogViewModel::clearLog() {
    if (m_ports.log) {
        m_ports.log->clearNetworkLog();
    }
}

void NetworkLogViewModel::copyDiagnostics() {
    if (!m_page) {
        return;
    }
    if (m_ports.copyToClipboard) {
        m_ports.copyToClipboard(diagnosticsText());
    }
    if (m_ports.infoToast) {
        m_ports.infoToast(m_ports.texts().text(QStringLiteral("common.copiedToClipboard")));
    }
}

namespace {
// The watch and the pointer are passed by value, so they live in the coroutine's frame and can be
// asked after the page is gone. The flow does not report the outcome, so the signal also goes out
// after a declined question; the view then reads restartNeeded() and gets what the store says.
QCoro::Task<> resetThenTell(NetworkLogFlow* page, LifetimeToken::Watch alive,
                            QPointer<NetworkLogViewModel> model) {
    co_await page->resetSettingsStore();
    if (alive.alive() && model) {
        emit model->restartNeededChanged();
    }
}
} // namespace

void NetworkLogViewModel::resetSettings() {
    if (m_page) {
        // The flow keeps its own watch on the page; this one only tells the view afterwards.
        detach(resetThenTell(m_page.get(), m_alive.watch(), QPointer<NetworkLogViewModel>(this)));
    }
}

} // namespace tavrimex
