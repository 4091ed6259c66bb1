/*
 * Backs the language dialog with a list model of one row per app language and a dialog model that
 * hands the choice of a language and the export of a translation to a LanguageDialog flow. setUp()
 * stores the dependencies and creates the list and the flow; before it, choosing and exporting do
 * nothing. Under QML, componentComplete() can do the set-up itself from the engine's UiContext
 * when the build property is set. Rows follow the order of AppLocaleUtils::locales(), which
 * data(), ownName() and indexOfTag() share.
 */
#include "language_models.h"

#include "core/async/detach.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_export.h"
#include "translations.h"
#include "ui/settings/settings_flows.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

namespace tavrimex {

LanguageListModel::LanguageListModel(const LocaleSettings* locales, QObject* parent)
    : QAbstractListModel(parent), m_locales(locales) {
    // Without locale settings the list still has its rows and tags, but the own names are empty
    // and no language reads as loaded.
    if (m_locales) {
        connect(m_locales, &LocaleSettings::translationsChanged, this, &LanguageListModel::namesChanged);
        connect(m_locales, &LocaleSettings::loadEnded, this, &LanguageListModel::namesChanged);
    }
}

int LanguageListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows, as Qt's item models expect.
    return parent.isValid() ? 0 : kAppLocaleCount;
}

int LanguageListModel::count() const {
    return kAppLocaleCount;
}

QVariant LanguageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= kAppLocaleCount) {
        return {};
    }
    const AppLocale locale = AppLocaleUtils::locales().at(index.row());
    switch (role) {
    case TagRole:
        return languageTag(locale);
    case ShortCodeRole:
        return shortCode(locale);
    case OwnNameRole:
        return ownName(index.row());
    case LoadedRole:
        return m_locales && m_locales->isLoaded(locale);
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const {
    return {{TagRole, "tag"}, {ShortCodeRole, "shortCode"}, {OwnNameRole, "ownName"}, {LoadedRole, "loaded"}};
}

int LanguageListModel::indexOfTag(const QString& tag) const {
    const std::optional<AppLocale> locale = appLocaleFromTag(tag);
    // An unknown tag gives -1, which is no row.
    return locale ? int(AppLocaleUtils::locales().indexOf(*locale)) : -1;
}

QString LanguageListModel::ownName(int row) const {
    if (!m_locales || row < 0 || row >= kAppLocaleCount) {
        return {};
    }
    return m_locales->languageNameOf(AppLocaleUtils::locales().at(row));
}

void LanguageListModel::namesChanged() {
    // The signals' language is not looked at; all rows are reported, for the two roles that a load
    // can change.
    emit dataChanged(index(0), index(kAppLocaleCount - 1), {OwnNameRole, LoadedRole});
    // dataChanged() serves views that read the roles; the revision tells the same to code that
    // asks ownName() directly.
    ++m_revision;
    emit revisionChanged();
}

QString storedLanguageTag(const SettingsNotifier& settings) {
    // Only a tag of a shipped language marks an entry; any other stored text reads as
    // following the device, the way the export reads it too.
    const std::optional<QString>& tag = settings.state().locale;
    if (!tag) {
        return {};
    }
    const std::optional<AppLocale> locale = appLocaleFromTag(*tag);
    // Goes back through languageTag(), so the result has the same form as the list's "tag" role
    // and can be compared with it.
    return locale ? languageTag(*locale) : QString();
}

QString shownLanguageTag(const LocaleSettings* locales) {
    // English stands in both when there are no locale settings and when no current language is set
    // yet.
    return languageTag(locales ? locales->currentLocale().value_or(AppLocale::en) : AppLocale::en);
}

LanguageDialogModel::LanguageDialogModel(QObject* parent) : QObject(parent) {}

LanguageDialogModel::~LanguageDialogModel() = default;

void LanguageDialogModel::setBuild(bool build) {
    if (m_build == build) {
        return;
    }
    m_build = build;
    emit buildChanged();
}

void LanguageDialogModel::setUp(Deps deps) {
    m_deps = std::move(deps);
    if (!m_deps.settings) {
        return;
    }
    // A repeated set-up replaces the list; on the first one the pointer is null and delete does
    // nothing.
    delete m_languages.data();
    m_languages = new LanguageListModel(m_deps.locales, this);
    // The flow's close callback holds a guarded pointer, so a call that comes after the model's
    // end is dropped.
    QPointer<LanguageDialogModel> self(this);
    m_flows = std::make_unique<LanguageDialog>(*m_deps.settings, m_deps.texts, m_deps.assetDir,
                                               std::function<void()>(), m_deps.saveDialog, m_deps.errorToast,
                                               [self] {
                                                   if (self) {
                                                       emit self->closeRequested();
                                                   }
                                               });
    connect(m_deps.settings, &StateHolder::changed, this, &LanguageDialogModel::localeChanged);
    if (m_deps.locales) {
        connect(m_deps.locales, &LocaleSettings::currentLocaleChanged, this,
                &LanguageDialogModel::localeChanged);
    }
    // Sent only once the list and the flow exist, so a handler can use both at once.
    emit readyChanged();
    emit localeChanged();
    // Loading starts last, when the list is already connected and sees the names arrive one
    // language after another.
    if (m_deps.loadAllLocales) {
        detach(m_deps.loadAllLocales());
    }
}

QString LanguageDialogModel::storedTag() const {
    return m_deps.settings ? storedLanguageTag(*m_deps.settings) : QString();
}

QString LanguageDialogModel::exportSuggestedName() const {
    return m_flows ? m_flows->exportSuggestedName() : QString();
}

QString LanguageDialogModel::exportAssetName() const {
    return m_flows ? m_flows->exportAssetName() : QString();
}

QUrl LanguageDialogModel::exportFolder() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder that does not exist would leave the dialog in the working folder.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QUrl::fromLocalFile(folder);
}

QUrl LanguageDialogModel::exportSuggestedFile() const {
    // Joined as a local path and only then made a URL, so a character such as "#" in the name is
    // encoded instead of starting a fragment.
    return QUrl::fromLocalFile(exportFolder().toLocalFile() + QLatin1Char('/') + exportSuggestedName());
}

void LanguageDialogModel::choose(const QString& tag) {
    if (!m_flows) {
        return;
    }
    std::optional<AppLocale> locale;
    // An empty tag means following the device and passes on an empty choice. An unknown tag is
    // ignored, as passing it on empty would switch to the device's language.
    if (!tag.isEmpty()) {
        locale = appLocaleFromTag(tag);
        if (!locale) {
            return;
        }
    }
    detach(m_flows->choose(locale));
}

void LanguageDialogModel::exportTranslation() {
    if (m_flows) {
        detach(m_flows->exportTranslationFile());
    }
}

void LanguageDialogModel::componentComplete() {
    // QML calls this after the properties have been set, so m_build has its declared value. An
    // existing flow means that setUp() has already run, and its dependencies are kept.
    if (m_build && !m_flows) {
        buildFromServices();
    }
}

namespace {
// A plain function, not a lambda coroutine: GCC 12 mishandles the captures of those.
QCoro::Task<std::optional<QString>> askForSavePath(QPointer<QuickDialogService> dialogs,
                                                   QPointer<LanguageDialogModel> model) {
    if (!dialogs || !model) {
        co_return std::nullopt;
    }
    const QVariant answer = co_await dialogs->showView(QStringLiteral("TranslationSaveDialog"), model.data());
    const QString path =
        answer.typeId() == QMetaType::QUrl ? answer.toUrl().toLocalFile() : answer.toString();
    if (answer.isNull() || path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return path;
}
} // namespace

void LanguageDialogModel::buildFromServices() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    // Without a context or services the model stays without a flow, and its actions do nothing.
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    // Guarded pointers, because the callbacks below keep them and may run after the dialog
    // service, the toasts or this model are gone.
    QPointer<QuickDialogService> dialogs(context->dialogs());
    QPointer<ToastPresenter> toasts(context->toasts());
    QPointer<LanguageDialogModel> self(this);
    Deps deps;
    deps.settings = &services->container.settings();
    deps.locales = locales;
    deps.loadAllLocales = [locales] { return locales->loadAllLocales(); };
    // The return type is spelled out because a lambda would otherwise return a copy of the
    // translations instead of the reference.
    deps.texts = [locales]() -> const Translations& { return locales->currentTranslations(); };
    // The files ship beside app.so, in the data folder next to the executable.
    deps.assetDir = translationAssetDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    // The text argument is not used: the save dialog gets this model as its data instead.
    deps.saveDialog = [dialogs, self](QString) { return askForSavePath(dialogs, self); };
    deps.errorToast = [toasts](QString text) {
        if (toasts) {
            toasts->showErrorToast(text);
        }
    };
    setUp(std::move(deps));
}

} // namespace tavrimex
