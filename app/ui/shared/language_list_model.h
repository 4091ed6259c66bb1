#pragma once

#include "i18n/app_locale.h"

#include <QAbstractListModel>
#include <QString>

#include <functional>

namespace tavrimex {

class LocaleSettings;
class SettingsNotifier;

// The 22 languages in their fixed order, each under its own name once its catalogue is
// loaded (empty before), with its tag, badge code and the font family its own screens use
// (so a name in Han characters takes the shapes of its language whatever the language
// shown). Follows the locale settings' loads.
class LanguageListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count CONSTANT)
    // Counts the loads that changed names, so bindings over ownName() read them again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    enum Role { TagRole = Qt::UserRole + 1, ShortCodeRole, OwnNameRole, LoadedRole, FontFamilyRole };
    Q_ENUM(Role)

    // Without locale settings every name stays empty (component tests). The font family of
    // a language is the theme's (none when unset).
    explicit LanguageListModel(const LocaleSettings* locales,
                               std::function<QString(AppLocale)> fontFamily = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const;
    int revision() const { return m_revision; }

    // The row of a tag, -1 for none or an unknown tag.
    Q_INVOKABLE int indexOfTag(const QString& tag) const;
    // The own name, empty while not loaded.
    Q_INVOKABLE QString ownName(int row) const;

signals:
    void revisionChanged();

private:
    void namesChanged();
    const LocaleSettings* m_locales;
    std::function<QString(AppLocale)> m_fontFamily;
    int m_revision = 0;
};

// The language screens' shared wiring: the stored tag as the radio list marks it (empty
// while the device language is followed, also when the stored text names no shipped
// language) and the tag of the language now shown.
QString storedLanguageTag(const SettingsNotifier& settings);
QString shownLanguageTag(const LocaleSettings* locales);

} // namespace tavrimex
