/*
 * Connects the language dialog's view to the stored language and to LanguageFlow, which does the
 * storing and exporting. The constructor builds the list and the flow only when settings are
 * given; without them the getters give empty names and the actions return at once. Changes in the
 * settings or the current locale both arrive as localeChanged, which makes the view read its
 * properties again.
 */
#include "ui/settings/language_dialog_view_model.h"

#include "core/async/detach.h"
#include "core/settings/settings_notifier.h"
#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "ui/settings/language_flow.h"
#include "ui/shared/language_list_model.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrimex {

LanguageDialogViewModel::LanguageDialogViewModel(LanguageDialogPorts ports, QObject* parent)
    : QObject(parent), m_ports(std::move(ports)) {
    if (!m_ports.settings) {
        return;
    }
    m_languages = new LanguageListModel(m_ports.locales, m_ports.fontFamily, this);
    // The close callback is copied into running tasks, so it holds a QPointer and does nothing
    // once this model is gone.
    QPointer<LanguageDialogViewModel> self(this);
    m_flows =
        std::make_unique<LanguageFlow>(*m_ports.settings, m_ports.texts, m_ports.assetDir, m_ports.initTray,
                                       m_ports.saveDialog, m_ports.errorToast, [self] {
                                           if (self) {
                                               emit self->closeRequested();
                                           }
                                       });
    connect(m_ports.settings, &StateHolder::changed, this, &LanguageDialogViewModel::localeChanged);
    // The suggested name depends on the current texts as well as the stored tag, so a change of
    // either must refresh the view.
    if (m_ports.locales) {
        connect(m_ports.locales, &LocaleSettings::currentLocaleChanged, this,
                &LanguageDialogViewModel::localeChanged);
    }
    if (m_ports.loadAllLocales) {
        detach(m_ports.loadAllLocales());
    }
}

// Defined here because the unique_ptr can delete LanguageFlow only where its full type is known,
// and the header merely declares it.
LanguageDialogViewModel::~LanguageDialogViewModel() = default;

QString LanguageDialogViewModel::storedTag() const {
    return m_ports.settings ? storedLanguageTag(*m_ports.settings) : QString();
}

QString LanguageDialogViewModel::exportSuggestedName() const {
    return m_flows ? m_flows->exportSuggestedName() : QString();
}

QString LanguageDialogViewModel::exportAssetName() const {
    return m_flows ? m_flows->exportAssetName() : QString();
}

QUrl LanguageDialogViewModel::exportFolder() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder that does not exist would leave the dialog in the working folder.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QUrl::fromLocalFile(folder);
}

QUrl LanguageDialogViewModel::exportSuggestedFile() const {
    return QUrl::fromLocalFile(exportFolder().toLocalFile() + QLatin1Char('/') + exportSuggestedName());
}

void LanguageDialogViewModel::choose(const QString& tag) {
    if (!m_flows) {
        return;
    }
    // An empty tag leaves this unset, which is itself a choice; an unknown tag must return
    // instead, or it would be stored as that same choice.
    std::optional<AppLocale> locale;
    if (!tag.isEmpty()) {
        locale = appLocaleFromTag(tag);
        if (!locale) {
            return;
        }
    }
    detach(m_flows->choose(locale));
}

void LanguageDialogViewModel::exportTranslation() {
    if (m_flows) {
        detach(m_flows->exportTranslationFile());
    }
}

} // namespace tavrimex
