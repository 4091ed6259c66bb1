#pragma once

#include "ui/shared/flow_ports.h"
#include "ui/shared/language_list_model.h"
#include "ui/shared/text_source.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class LanguageFlow;
class LocaleSettings;
class SettingsNotifier;

// What the language dialog reads and reaches; without the settings it shows only the
// languages and does nothing.
struct LanguageDialogPorts {
    SettingsNotifier* settings = nullptr;
    const LocaleSettings* locales = nullptr;
    // The font family of each language's entry; none when unset.
    std::function<QString(AppLocale)> fontFamily;
    // Loads all 22 catalogues so every entry shows its own name; may be empty.
    std::function<QCoro::Task<>()> loadAllLocales;
    TextSource texts;
    QString assetDir;
    SaveFileDialogFn saveDialog;
    ToastFn errorToast;
    // Rebuilds the tray after every choice, the marked language's included; may be empty.
    std::function<void()> initTray;
};

// The language dialog: the radio list over the stored language, the choice, and the
// export of the stored language's shipped file.
class LanguageDialogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrimex::LanguageListModel* languages READ languages CONSTANT)
    Q_PROPERTY(QString storedTag READ storedTag NOTIFY localeChanged)
    Q_PROPERTY(QString exportSuggestedName READ exportSuggestedName NOTIFY localeChanged)
    // Where the save dialog opens: the documents folder, with the suggested name.
    Q_PROPERTY(QUrl exportFolder READ exportFolder NOTIFY localeChanged)
    Q_PROPERTY(QUrl exportSuggestedFile READ exportSuggestedFile NOTIFY localeChanged)
public:
    explicit LanguageDialogViewModel(LanguageDialogPorts ports, QObject* parent = nullptr);
    ~LanguageDialogViewModel() override;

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

signals:
    void localeChanged();
    // The choice was stored: the view closes.
    void closeRequested();

private:
    LanguageDialogPorts m_ports;
    LanguageListModel* m_languages = nullptr;
    std::unique_ptr<LanguageFlow> m_flows;
};

} // namespace tavrimex
