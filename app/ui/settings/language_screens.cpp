#include "ui/settings/language_screens.h"

#include "core/async/detach.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_export.h"
#include "translations.h"
#include "ui/settings/language_flow.h"
#include "ui/settings/translation_save_dialog.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

namespace tavrimex {

LanguageScreens::LanguageScreens(QObject* parent) : QObject(parent) {}

LanguageScreens::~LanguageScreens() = default;

void LanguageScreens::setBuild(bool build) {
    if (m_build == build) {
        return;
    }
    m_build = build;
    emit buildChanged();
}

void LanguageScreens::setUp(Deps deps) {
    m_deps = std::move(deps);
    if (!m_deps.settings) {
        return;
    }
    delete m_languages.data();
    m_languages = new LanguageListModel(m_deps.locales, this);
    QPointer<LanguageScreens> self(this);
    m_flows = std::make_unique<LanguageFlow>(*m_deps.settings, m_deps.texts, m_deps.assetDir, m_deps.initTray,
                                             m_deps.saveDialog, m_deps.errorToast, [self] {
                                                 if (self) {
                                                     emit self->closeRequested();
                                                 }
                                             });
    connect(m_deps.settings, &StateHolder::changed, this, &LanguageScreens::localeChanged);
    if (m_deps.locales) {
        connect(m_deps.locales, &LocaleSettings::currentLocaleChanged, this, &LanguageScreens::localeChanged);
    }
    emit readyChanged();
    emit localeChanged();
    if (m_deps.loadAllLocales) {
        detach(m_deps.loadAllLocales());
    }
}

QString LanguageScreens::storedTag() const {
    return m_deps.settings ? storedLanguageTag(*m_deps.settings) : QString();
}

QString LanguageScreens::exportSuggestedName() const {
    return m_flows ? m_flows->exportSuggestedName() : QString();
}

QString LanguageScreens::exportAssetName() const {
    return m_flows ? m_flows->exportAssetName() : QString();
}

QUrl LanguageScreens::exportFolder() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder that does not exist would leave the dialog in the working folder.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QUrl::fromLocalFile(folder);
}

QUrl LanguageScreens::exportSuggestedFile() const {
    return QUrl::fromLocalFile(exportFolder().toLocalFile() + QLatin1Char('/') + exportSuggestedName());
}

void LanguageScreens::choose(const QString& tag) {
    if (!m_flows) {
        return;
    }
    std::optional<AppLocale> locale;
    if (!tag.isEmpty()) {
        locale = appLocaleFromTag(tag);
        if (!locale) {
            return;
        }
    }
    detach(m_flows->choose(locale));
}

void LanguageScreens::exportTranslation() {
    if (m_flows) {
        detach(m_flows->exportTranslationFile());
    }
}

void LanguageScreens::componentComplete() {
    if (m_build && !m_flows) {
        buildFromServices();
    }
}

namespace {
// A plain function, not a lambda coroutine: the GCC 12 coroutine rules in the README.
// Over the window the export was asked from.
QCoro::Task<std::optional<QString>> askForSavePath(QPointer<LanguageScreens> model) {
    if (!model) {
        co_return std::nullopt;
    }
    // Named values, not temporaries in the co_await: the GCC 12 coroutine rules in the README.
    const QString folder = model->exportFolder().toLocalFile();
    const QString suggested = model->exportSuggestedFile().toLocalFile();
    std::optional<QString> path =
        co_await askForTranslationFile(folder, suggested, QGuiApplication::focusWindow());
    co_return path;
}
} // namespace

void LanguageScreens::buildFromServices() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    QPointer<ToastPresenter> toasts(context->toasts());
    QPointer<LanguageScreens> self(this);
    Deps deps;
    deps.settings = &services->container.settings();
    deps.locales = locales;
    deps.loadAllLocales = [locales] { return locales->loadAllLocales(); };
    deps.texts = [locales]() -> const Translations& { return locales->currentTranslations(); };
    // The files ship beside app.so, in the data folder next to the executable.
    deps.assetDir = translationAssetDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    deps.saveDialog = [self](QString) { return askForSavePath(self); };
    deps.errorToast = [toasts](QString text) {
        if (toasts) {
            toasts->showErrorToast(text);
        }
    };
    deps.initTray = services->initTray;
    setUp(std::move(deps));
}

} // namespace tavrimex
