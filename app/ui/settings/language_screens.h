#pragma once

#include "ui/shared/flow_ports.h"
#include "ui/shared/language_list_model.h"
#include "ui/shared/text_source.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavrimex {

class LanguageFlow;
class LocaleSettings;
class SettingsNotifier;

// The language dialog: the radio list over the stored language, the choice, and the
// export of the stored language's shipped file. Made by its view: with `build` set it
// builds its flows from the window's services when the view is complete; tests hand in
// their own through setUp().
class LanguageScreens : public QObject, public QQmlParserStatus {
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
        // Rebuilds the tray after every choice, the marked language's included; may be empty.
        std::function<void()> initTray;
    };

    explicit LanguageScreens(QObject* parent = nullptr);
    ~LanguageScreens() override;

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
    LanguageFlow* flows() const { return m_flows.get(); }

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
    std::unique_ptr<LanguageFlow> m_flows;
};

} // namespace tavrimex
