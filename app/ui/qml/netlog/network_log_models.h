#pragma once

#include "core/network_log/network_log_notifier.h"
#include "core/persistence/persistence_service.h"
#include "platform/system_name.h"
#include "ui/viewmodels/power/text_source.h"
#include "ui/viewmodels/settings/settings_ports.h"
#include "ui/viewmodels/settings/settings_rules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavrimex {

class NetworkLogPage;
class SettingsNotifier;
class StateHolder;

// The log tab's lines, oldest first, each with its time as the copy writes it.
class NetworkLogLines : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by NetworkLogPageModel")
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

// The network log page: the log with Copy and Clear, the information tab with its Copy
// and Reset. What the tab shows and what the copy carries are the same facts, with the
// user's and the machine's names taken out. Made by its view: with `build` set it builds
// from the window's services when the view is complete; tests hand in their own through
// setUp().
class NetworkLogPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool build READ build WRITE setBuild NOTIFY buildChanged)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(tavrimex::NetworkLogLines* lines READ lines CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY logChanged)
    Q_PROPERTY(QVariantList diagnostics READ diagnosticsItems NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool restartNeeded READ restartNeeded NOTIFY restartNeededChanged)
public:
    struct Deps {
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
        // The window's media text; the model's own window's when unset.
        std::function<QString()> mediaText;
        PrivateNames privateNames;
    };

    explicit NetworkLogPageModel(QObject* parent = nullptr);
    ~NetworkLogPageModel() override;

    void setUp(Deps deps);

    bool build() const { return m_build; }
    void setBuild(bool build);
    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    bool ready() const { return m_page != nullptr; }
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

    void classBegin() override {}
    void componentComplete() override;

signals:
    void buildChanged();
    void windowChanged();
    void readyChanged();
    void logChanged();
    void diagnosticsChanged();
    void restartNeededChanged();

private:
    void buildFromServices();
    void refreshLog();
    QString windowMediaText() const;

    bool m_build = true;
    QPointer<QWindow> m_window;
    Deps m_deps;
    NetworkLogLines* m_lines;
    std::unique_ptr<NetworkLogPage> m_page;
    LifetimeToken m_alive;
};

// The media text of a window: its logical size, pixel ratio and the screen it is on, in the
// form "{size: 1280x800, devicePixelRatio: 1, screen: 1280x800 at 0,0}".
QString windowMediaText(const QWindow* window);

} // namespace tavrimex
