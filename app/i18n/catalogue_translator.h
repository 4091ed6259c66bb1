#pragma once

#include <QTranslator>

#include <atomic>

namespace tavrimex {

class LocaleSettings;
class Translations;

// Serves the catalogue to qsTrId("group.key") (and qtTrId in C++): installed on the
// application, it answers every id-based lookup with the current language's text of that
// key path, so QML reads the same texts as Translations::text. A plural key takes the
// count handed to qsTrId ("duration.minutes", n). Placeholders come back unfilled
// ("Paired with {device}"): QML fills them with fillPlaceholders' rule.
//
// Follows the current language of the locale settings. Qt re-reads translated texts only
// when told: connect textsChanged to QQmlEngine::retranslate() of every engine that shows
// texts (bindings that call qsTrId are then evaluated again).
//
// Lookups with a context (qsTr, the toolkit's own texts) are not the catalogue's: they are
// left to the other translators. Qt may call translate() from any thread; it reads only
// the immutable text tables of a translation object that the settings never destroy.
class CatalogueTranslator final : public QTranslator {
    Q_OBJECT

public:
    // settings must outlive this object.
    explicit CatalogueTranslator(const LocaleSettings& settings, QObject* parent = nullptr);
    ~CatalogueTranslator() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    // Never empty: Qt skips the language-change event for an empty translator.
    bool isEmpty() const override;
    // The tag of the language it answers in ("de", "zh-Hant").
    QString currentLanguageTag() const;

signals:
    // The current language or its translation object changed; re-read every text.
    void textsChanged();

private:
    void follow();

    const LocaleSettings& m_settings;
    std::atomic<const Translations*> m_current;
};

} // namespace tavrimex
