#include "ui/netlog/network_log_screens.h"

#include "core/async/detach.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/network_services.h"
#include "translations.h"
#include "ui/netlog/network_log_flow.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QScreen>
#include <QVariantMap>
#include <QWindow>

#include <algorithm>

namespace tavrimex {

namespace {
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
} // namespace

namespace {

// How many lines of `shown` went off the front: the fewest such that the rest of `shown` begins
// `next`. All of them when nothing is left in common.
qsizetype droppedFront(const NetworkLogList& shown, const NetworkLogList& next) {
    for (qsizetype dropped = 0; dropped < shown.size(); ++dropped) {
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
    const qsizetype kept = m_entries.size();
    if (entries.size() > kept) {
        beginInsertRows({}, int(kept), int(entries.size() - 1));
        m_entries = std::move(entries);
        endInsertRows();
    } else {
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

QString windowMediaText(const QWindow* window) {
    if (!window) {
        return {};
    }
    QString text = QStringLiteral("{size: %1x%2, devicePixelRatio: %3")
                       .arg(window->width())
                       .arg(window->height())
                       .arg(window->devicePixelRatio());
    // Only geometry: a screen's name, model and serial number would identify the machine.
    if (const QScreen* screen = window->screen()) {
        const QRect geometry = screen->geometry();
        text += QStringLiteral(", screen: %1x%2 at %3,%4")
                    .arg(geometry.width())
                    .arg(geometry.height())
                    .arg(geometry.x())
                    .arg(geometry.y());
    }
    return text + QLatin1Char('}');
}

NetworkLogScreens::NetworkLogScreens(QObject* parent) : QObject(parent), m_lines(new NetworkLogLines(this)) {}

NetworkLogScreens::~NetworkLogScreens() = default;

void NetworkLogScreens::setBuild(bool build) {
    if (m_build == build) {
        return;
    }
    m_build = build;
    emit buildChanged();
}

void NetworkLogScreens::setWindow(QWindow* window) {
    if (m_window == window) {
        return;
    }
    m_window = window;
    emit windowChanged();
    emit diagnosticsChanged();
}

void NetworkLogScreens::setUp(Deps deps) {
    m_deps = std::move(deps);
    if (!m_deps.persistence || !m_deps.settings || !m_deps.log) {
        return;
    }
    m_page = std::make_unique<NetworkLogFlow>(*m_deps.persistence, m_deps.texts, m_deps.confirm);
    connect(m_deps.log, &StateHolder::changed, this, &NetworkLogScreens::refreshLog);
    connect(m_deps.settings, &StateHolder::changed, this, &NetworkLogScreens::diagnosticsChanged);
    if (m_deps.networkState) {
        connect(m_deps.networkState, &StateHolder::changed, this, &NetworkLogScreens::diagnosticsChanged);
    }
    refreshLog();
    emit readyChanged();
    emit diagnosticsChanged();
    emit restartNeededChanged();
}

void NetworkLogScreens::refreshLog() {
    m_lines->setEntries(m_deps.log ? m_deps.log->state() : NetworkLogList{});
    emit logChanged();
}

bool NetworkLogScreens::empty() const {
    return m_lines->entries().isEmpty();
}

bool NetworkLogScreens::restartNeeded() const {
    return m_page && m_page->restartNeeded();
}

QString NetworkLogScreens::windowMediaText() const {
    return m_deps.mediaText ? m_deps.mediaText() : tavrimex::windowMediaText(m_window);
}

DiagnosticsFacts NetworkLogScreens::facts() const {
    DiagnosticsFacts facts;
    if (!m_page) {
        return facts;
    }
    const SettingsState& settings = m_deps.settings->state();
    facts.deviceName = settings.deviceName;
    facts.localIps = m_deps.localIps ? m_deps.localIps() : QStringList();
    facts.port = settings.port;
    facts.osName = m_deps.osName;
    facts.osVersion = m_deps.osVersion;
    facts.localeName = m_deps.localeName;
    facts.executablePath = m_deps.executablePath;
    facts.arguments = m_deps.arguments;
    facts.systemInfo = m_deps.systemInfo;
    facts.displays = windowMediaText();
    facts.settingsText = settingsText(settings);
    // The tab shows what the copy carries.
    const PrivateNames& names = m_deps.privateNames;
    facts.osVersion = withoutPrivateNames(facts.osVersion, names);
    facts.executablePath = withoutPrivateNames(facts.executablePath, names);
    for (QString& argument : facts.arguments) {
        argument = withoutPrivateNames(argument, names);
    }
    facts.systemInfo = withoutPrivateNames(facts.systemInfo, names);
    facts.displays = withoutPrivateNames(facts.displays, names);
    return facts;
}

QString NetworkLogScreens::diagnosticsText() const {
    return m_page ? m_page->diagnostics(facts(), m_deps.privateNames) : QString();
}

QVariantList NetworkLogScreens::diagnosticsItems() const {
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

QString NetworkLogScreens::logText() const {
    QList<QDateTime> times;
    QStringList lines;
    for (const LogEntry& entry : m_lines->entries()) {
        times << entry.timestamp;
        lines << entry.log;
    }
    return networkLogCopyText(times, lines);
}

void NetworkLogScreens::copyLog() {
    if (!m_page || empty()) {
        return;
    }
    if (m_deps.copyToClipboard) {
        m_deps.copyToClipboard(logText());
    }
    if (m_deps.infoToast) {
        m_deps.infoToast(m_deps.texts().text(QStringLiteral("common.copiedToClipboard")));
    }
}

void NetworkLogScreens::clearLog() {
    if (m_deps.log) {
        m_deps.log->clearNetworkLog();
    }
}

void NetworkLogScreens::copyDiagnostics() {
    if (!m_page) {
        return;
    }
    if (m_deps.copyToClipboard) {
        m_deps.copyToClipboard(diagnosticsText());
    }
    if (m_deps.infoToast) {
        m_deps.infoToast(m_deps.texts().text(QStringLiteral("common.copiedToClipboard")));
    }
}

namespace {
QCoro::Task<> resetThenTell(NetworkLogFlow* page, LifetimeToken::Watch alive,
                            QPointer<NetworkLogScreens> model) {
    co_await page->resetSettingsStore();
    if (alive.alive() && model) {
        emit model->restartNeededChanged();
    }
}
} // namespace

void NetworkLogScreens::resetSettings() {
    if (m_page) {
        // The flow keeps its own watch on the page; this one only tells the view afterwards.
        detach(resetThenTell(m_page.get(), m_alive.watch(), QPointer<NetworkLogScreens>(this)));
    }
}

void NetworkLogScreens::componentComplete() {
    if (m_build && !m_page) {
        buildFromServices();
    }
}

namespace {
QCoro::Task<std::optional<bool>> confirmWith(QPointer<QuickDialogService> dialogs, QString title,
                                             QString message) {
    if (!dialogs) {
        co_return std::nullopt;
    }
    co_return co_await dialogs->confirmDialog(title, message);
}
} // namespace

void NetworkLogScreens::buildFromServices() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    NetworkStateNotifier* network = &services->network.networkState();
    QPointer<QuickDialogService> dialogs(context->dialogs());
    QPointer<ToastPresenter> toasts(context->toasts());
    Deps deps;
    deps.log = &services->container.networkLog();
    deps.settings = &services->container.settings();
    deps.networkState = network;
    deps.localIps = [network] { return network->state().localIps; };
    deps.arguments = services->container.arguments();
    deps.persistence = services->container.persistence();
    deps.texts = [locales]() -> const Translations& { return locales->currentTranslations(); };
    deps.confirm = [dialogs](QString title, QString message) { return confirmWith(dialogs, title, message); };
    deps.copyToClipboard = [](QString text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    deps.infoToast = [toasts](QString text) {
        if (toasts) {
            toasts->showInfoToast(text);
        }
    };
    deps.executablePath = QCoreApplication::applicationFilePath();
    deps.osVersion = operatingSystemVersion();
    deps.localeName = QLocale::system().name();
    deps.systemInfo = systemInfoText();
    deps.privateNames = currentPrivateNames();
    setUp(std::move(deps));
}

} // namespace tavrimex
