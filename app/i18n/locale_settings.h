#pragma once

#include "i18n/app_locale.h"
#include "i18n/device_locales.h"
#include "i18n/language_units.h"
#include "translations.h"

#include <QCoroTask>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavrimex {

// The languages that keep their built-in plural rule; start-up installs the default rule
// for every other language.
bool keepsBuiltinPluralRule(AppLocale locale);

// Which language every text is read from: the loaded translation objects, the current
// locale and whether it follows the device. Owned by the provider container; everything
// runs on the app's event loop. Loaded objects are kept for the life of this object, and
// an object replaced by a new plural rule is retired rather than destroyed, so a
// reference taken from currentTranslations never dangles.
class LocaleSettings : public QObject {
    Q_OBJECT

public:
    explicit LocaleSettings(std::unique_ptr<DeviceLocaleSource> deviceLocales = systemDeviceLocales(),
                            std::unique_ptr<LanguageUnits> units = std::make_unique<LanguageUnits>(),
                            QObject* parent = nullptr);
    ~LocaleSettings() override;

    // The object of the current locale, or the English one while that is not loaded.
    const Translations& currentTranslations() const;
    // None until a language was made current (the "und" placeholder, read as en).
    std::optional<AppLocale> currentLocale() const { return m_current; }
    bool followsDevice() const { return m_followDevice; }

    // The loaded object of a language, or null.
    const Translations* loadedTranslations(AppLocale locale) const;
    bool isLoaded(AppLocale locale) const { return loadedTranslations(locale) != nullptr; }
    bool isLoading(AppLocale locale) const { return m_loading.count(locale) != 0; }

    // The own name (languageName) of a language, empty while its catalogue is not loaded.
    QString languageNameOf(AppLocale locale) const;
    // Entry typeIndex of the current language's deviceTypeLabels (0..6, DeviceType order).
    QString deviceTypeLabel(int typeIndex) const;
    // The toolkit locales of the 22 values in index order (language and script only).
    static QList<QLocale> supportedLocales();

    // The loader: nothing when loaded; returns at once when a load of it is under way;
    // else loads it and stores its object. Throws LanguageUnitError when that fails.
    QCoro::Task<> loadLocale(AppLocale locale);
    // Loads the 22 languages one after another in index order.
    QCoro::Task<> loadAllLocales();

    // Stored tag at start-up: matches it, loads that language, makes it current.
    QCoro::Task<> setLocaleRaw(QString tag);
    // The user's choice; stops following the device.
    QCoro::Task<> applyLocale(AppLocale locale);
    // Follows the device's preferred locales.
    QCoro::Task<> useDeviceLocale();
    AppLocale findDeviceLocale() const;
    // The platform reported new preferred locales; followed only while following the device.
    // The device source's reports (DeviceLocaleSource::watchChanges) arrive here.
    QCoro::Task<> followDeviceLocaleChange();

    // Rebuilds the language's object with the rule (keeping its overrides) and replaces it.
    QCoro::Task<> installPluralRule(AppLocale locale, PluralRule rule);
    // Start-up: the default rule for the 14 languages without a built-in rule of their own.
    QCoro::Task<> installDefaultPluralRules();

signals:
    // The current locale changed; every screen reads its texts again.
    void currentLocaleChanged(tavrimex::AppLocale locale);
    // A language's object was stored or replaced; the translation scope takes it when it
    // is the current language (a language made current before its load ended).
    void translationsChanged(tavrimex::AppLocale locale);

private:
    void onDeviceLocalesChanged();
    QCoro::Task<> makeCurrent(AppLocale locale, bool followDevice);
    QCoro::Task<> ensureLoaded(AppLocale locale);
    void store(AppLocale locale, std::unique_ptr<Translations> translations);

signals:
    void loadEnded(tavrimex::AppLocale locale);

private:
    std::unique_ptr<DeviceLocaleSource> m_deviceLocales;
    std::unique_ptr<LanguageUnits> m_units;
    std::map<AppLocale, std::unique_ptr<Translations>> m_loaded;
    std::vector<std::unique_ptr<Translations>> m_retired;
    std::set<AppLocale> m_loading;
    std::optional<AppLocale> m_current;
    bool m_followDevice = false;
};

} // namespace tavrimex
