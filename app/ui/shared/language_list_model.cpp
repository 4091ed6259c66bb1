/*
 * Presents the fixed list of app locales as rows for a view, reading names and load state from the
 * locale settings at each query and keeping no copy of them. A load signal leads to one
 * dataChanged over the whole list and a step of the revision, which serves bindings that call
 * ownName() directly and so do not hear model signals. Two free functions turn the stored and the
 * shown language into tags, the form that indexOfTag() maps back to a row.
 */
#include "ui/shared/language_list_model.h"

#include "core/settings/settings_notifier.h"
#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"

namespace tavrimex {

LanguageListModel::LanguageListModel(const LocaleSettings* locales,
                                     std::function<QString(AppLocale)> fontFamily, QObject* parent)
    : QAbstractListModel(parent), m_locales(locales), m_fontFamily(std::move(fontFamily)) {
    if (m_locales) {
        connect(m_locales, &LocaleSettings::translationsChanged, this, &LanguageListModel::namesChanged);
        connect(m_locales, &LocaleSettings::loadEnded, this, &LanguageListModel::namesChanged);
    }
}

int LanguageListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is one of its rows and has no children, so it gives 0.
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
    case FontFamilyRole:
        return m_fontFamily ? m_fontFamily(locale) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const {
    return {{TagRole, "tag"},
            {ShortCodeRole, "shortCode"},
            {OwnNameRole, "ownName"},
            {LoadedRole, "loaded"},
            {FontFamilyRole, "fontFamily"}};
}

int LanguageListModel::indexOfTag(const QString& tag) const {
    const std::optional<AppLocale> locale = appLocaleFromTag(tag);
    return locale ? int(AppLocaleUtils::locales().indexOf(*locale)) : -1;
}

QString LanguageListModel::ownName(int row) const {
    if (!m_locales || row < 0 || row >= kAppLocaleCount) {
        return {};
    }
    return m_locales->languageNameOf(AppLocaleUtils::locales().at(row));
}

void LanguageListModel::namesChanged() {
    // A load changes values and not rows, so the view can keep its delegates and scroll position,
    // which a model reset would lose.
    emit dataChanged(index(0), index(kAppLocaleCount - 1), {OwnNameRole, LoadedRole});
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
    // Going through the locale and back gives the tag as languageTag() writes it, the same form
    // TagRole returns, so the two can be compared directly.
    const std::optional<AppLocale> locale = appLocaleFromTag(*tag);
    return locale ? languageTag(*locale) : QString();
}

QString shownLanguageTag(const LocaleSettings* locales) {
    // English is the answer both without locale settings and while they have no current locale.
    return languageTag(locales ? locales->currentLocale().value_or(AppLocale::en) : AppLocale::en);
}

} // namespace tavrimex
