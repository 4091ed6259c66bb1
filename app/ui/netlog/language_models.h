#pragma once

#include "ui/settings/settings_ports.h"
#include "ui/shared/text_source.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavrimex {

class LanguageDialog;
class LocaleSettings;
class SettingsNotifier;

// The 22 languages in their fixed order, each under its own name once its catalogue is
// loaded (empty before), with its tag and badge code. Follows the locale settings' loads.
class LanguageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the language screens' models")
    Q_PROPERTY(int count READ count CONSTANT)
    // Counts the loads that changed names, so bindings over ownName() read them again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    enum Role { TagRole = Qt::UserRole + 1, ShortCodeRole, OwnNameRole, LoadedRole };
    Q_ENUM(Role)

    // Without locale settings every name stays empty (component tests).
    explicit LanguageListModel(const LocaleSettings* locales, QObject* parent = nullptr);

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
    int m_revision = 0;
};

// The language screens' shared wiring: the stored tag as the radio list marks it (empty
// while the device language is followed, also when the stored text names no shipped
// language) and the tag of the language now shown.
QString storedLanguageTag(const SettingsNotifier& settings);
QString shownLanguageTag(const LocaleSettings* locales);

// The language dialog: the radio list over the stored language, the choice, and the
// export of the stored language's shipped file. Made by its view: with `build` set it
// builds its flows from the window's services when the view is complete; tests hand in
// their own through setUp().
class LanguageDialogModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool build READ build WRITE setBuild NOTIFY buildChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(tavrimex::LanguageListModel* languages READ languages NOTIFY readyChanged)
    Q_PROPERTY(QString storedTag READ storedTag NOTIFY localeChanged)
    Q_PROPERTY(QString exportSuggestedName READ exportSuggestedName NOTIFY localeChanged)
    // Where the save dialog opens: the documents folder, with the suggested name.
    Q_PROPERTY(QUrl exportFolder READ exportFolder NOTIFY localeChanged)
    Q_PROPERTY(QUrl exportSuggestedFile READ exportSuggestedFile NOTIFY localeChanged)
public:
    struct Deps {
        SettingsNotifier* settings = nullptr;
        const LocaleSettings* locales = nullptr;
        // Loads all 22 catalogues so every entry shows its own name; may be empty.
        std::function<QCoro::Task<>()> loadAllLocales;
        TextSource texts;
        QString assetDir;
        SaveFileDialogFn saveDialog;
        ToastFn errorToast;
    };

    explicit LanguageDialogModel(QObject* parent = nullptr);
    ~LanguageDialogModel() override;

    void setUp(Deps deps);

    bool build() const { return m_build; }
    void setBuild(bool build);
    bool ready() const { return m_flows != nullptr; }
    LanguageListModel* languages() const { return m_languages; }
    QString storedTag() const;
    QString exportSuggestedName() const;
    QString exportAssetName() const;
    QUrl exportFolder() const;
    QUrl exportSuggestedFile() const;

    // "" follows the device language; a tag that names no language is ignored.
    Q_INVOKABLE void choose(const QString& tag);
    Q_INVOKABLE void exportTranslation();

    // The flows, for tests.
    LanguageDialog* flows() const { return m_flows.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void buildChanged();
    void readyChanged();
    void localeChanged();
    // The choice was stored: the view closes.
    void closeRequested();

private:
    void buildFromServices();

    bool m_build = true;
    Deps m_deps;
    QPointer<LanguageListModel> m_languages;
    std::unique_ptr<LanguageDialog> m_flows;
};

} // namespace tavrimex
