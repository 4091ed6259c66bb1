#pragma once

#include "core/async/lifetime_token.h"
#include "core/network_log/network_log_notifier.h"
#include "core/persistence/persistence_service.h"
#include "platform/system_name.h"
#include "ui/netlog/network_log_rules.h"
#include "ui/shared/flow_ports.h"
#include "ui/shared/text_source.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class NetworkLogFlow;
class SettingsNotifier;
class StateHolder;

// The log tab's lines, oldest first, each with its time as the copy writes it.
class NetworkLogLines : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TimeRole = Qt::UserRole + 1, TextRole };
    Q_ENUM(Role)

    explicit NetworkLogLines(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setEntries(NetworkLogList entries);
    const NetworkLogList& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    NetworkLogList m_entries;
};

// What the network log page reads and reaches; without the log, the settings or the store
// the page shows nothing and does nothing.
struct NetworkLogPorts {
    NetworkLogNotifier* log = nullptr;
    SettingsNotifier* settings = nullptr;
    // The holder behind localIps, watched for changes; may be null.
    StateHolder* networkState = nullptr;
    std::function<QStringList()> localIps;
    QStringList arguments;
    std::optional<PersistenceService> persistence;
    TextSource texts;
    ConfirmDialogFn confirm;
    std::function<void(QString)> copyToClipboard;
    ToastFn infoToast;
    // The fixed facts of this run: executable, OS version, locale name, system text.
    QString executablePath;
    // The system this runs on; tests name another.
    QString osName = operatingSystemName();
    QString osVersion;
    QString localeName;
    QString systemInfo;
    // The window's media text; empty when unset.
    std::function<QString()> mediaText;
    PrivateNames privateNames;
};

// The network log page: the log with Copy and Clear, the information tab with its Copy
// and Reset. What the tab shows and what the copy carries are the same facts, with the
// user's and the machine's names taken out.
class NetworkLogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrimex::NetworkLogLines* lines READ lines CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY logChanged)
    Q_PROPERTY(QVariantList diagnostics READ diagnosticsItems NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool restartNeeded READ restartNeeded NOTIFY restartNeededChanged)
public:
    explicit NetworkLogViewModel(NetworkLogPorts ports, QObject* parent = nullptr);
    ~NetworkLogViewModel() override;

    NetworkLogLines* lines() const { return m_lines; }
    bool empty() const;
    QVariantList diagnosticsItems() const;
    bool restartNeeded() const;

    // The facts as the tab shows them and the copy joins them, names taken out.
    DiagnosticsFacts facts() const;
    // The copied texts.
    QString diagnosticsText() const;
    QString logText() const;

    Q_INVOKABLE void copyLog();
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE void copyDiagnostics();
    Q_INVOKABLE void resetSettings();

signals:
    void logChanged();
    // Also when the window that the media text describes changes.
    void diagnosticsChanged();
    void restartNeededChanged();

private:
    void refreshLog();

    NetworkLogPorts m_ports;
    NetworkLogLines* m_lines;
    std::unique_ptr<NetworkLogFlow> m_page;
    LifetimeToken m_alive;
};

} // namespace tavrimex
