/*
 * Keeps the translation object of each loaded language and decides which one texts are read from.
 * A change of language goes through makeCurrent, which awaits loadLocale before it switches and
 * signals; store puts finished objects into m_loaded and announces them. m_loading marks loads
 * under way, and loadEnded wakes those waiting for one. This object can be destroyed during a
 * wait, so coroutines that use its members afterwards hold a QPointer and test it first.
 */
#include "i18n/locale_settings.h"

#include "i18n/i18n_logging.h"
#include "i18n/locale_matching.h"
#include "i18n/translation_factory.h"

#include <QCoroSignal>
#include <QPointer>

#include <exception>

namespace tavrimex {

bool keepsBuiltinPluralRule(AppLocale locale) {
    // defaultPluralRule asks only for the zero, one and other forms. Taking a language off this
    // list therefore means that its two, few and many forms are no longer picked once the default
    // rules are installed.
    switch (locale) {
    case AppLocale::cs:
    case AppLocale::de:
    case AppLocale::en:
    case AppLocale::es:
    case AppLocale::fr:
    case AppLocale::it:
    case AppLocale::ru:
    case AppLocale::sv:
        return true;
    default:
        return false;
    }
}

LocaleSettings::LocaleSettings(std::unique_ptr<DeviceLocaleSource> deviceLocales,
                               std::unique_ptr<LanguageUnits> units, QObject* parent)
    : QObject(parent), m_deviceLocales(std::move(deviceLocales)), m_units(std::move(units)) {
    // Can be built without waiting because LanguageUnits counts English as loaded from the start.
    // currentTranslations falls back on this entry with at(), which would throw if it were absent.
    m_loaded[AppLocale::en] = buildTranslations(AppLocale::en, *m_units);
    if (m_deviceLocales) {
        // The source dies with this object, so its callback never outlives it.
        m_deviceLocales->watchChanges([this] { onDeviceLocalesChanged(); });
    }
}

void LocaleSettings::onDeviceLocalesChanged() {
    // Nobody awaits a report of the platform: a language that fails to load leaves the
    // current one, and says why.
    [](QPointer<LocaleSettings> self) -> QCoro::Task<> {
        // self is a parameter rather than a capture: the temporary lambda dies at the end of the
        // statement, while parameters are kept in the coroutine's own frame across the wait.
        try {
            co_await self->followDeviceLocaleChange();
        } catch (const std::exception& e) {
            qCWarning(lcI18n).noquote() << "Following the device language failed:" << e.what();
        }
    }(this);
}

LocaleSettings::~LocaleSettings() = default;

const Translations& LocaleSettings::currentTranslations() const {
    if (m_current) {
        if (const Translations* current = loadedTranslations(*m_current)) {
            return *current;
        }
    }
    return *m_loaded.at(AppLocale::en);
}

const Translations* LocaleSettings::loadedTranslations(AppLocale locale) const {
    const auto it = m_loaded.find(locale);
    return it == m_loaded.end() ? nullptr : it->second.get();
}

QString LocaleSettings::languageNameOf(AppLocale locale) const {
    const Translations* translations = loadedTranslations(locale);
    return translations ? translations->languageName() : QString();
}

QString LocaleSettings::deviceTypeLabel(int typeIndex) const {
    Q_ASSERT(typeIndex >= 0 && typeIndex < 7);
    return currentTranslations().deviceTypeLabels().value(typeIndex);
}

QList<QLocale> LocaleSettings::supportedLocales() {
    QList<QLocale> locales;
    for (AppLocale locale : AppLocaleUtils::locales()) {
        locales.append(toQLocale(locale));
    }
    return locales;
}

void LocaleSettings::store(AppLocale locale, std::unique_ptr<Translations> translations) {
    // The old object is moved out first because assigning to the slot would destroy it. The signal
    // comes last, so listeners that look the language up find the new object.
    auto& slot = m_loaded[locale];
    if (slot) {
        m_retired.push_back(std::move(slot));
    }
    slot = std::move(translations);
    emit translationsChanged(locale);
}

QCoro::Task<> LocaleSettings::loadLocale(AppLocale locale) {
    if (isLoaded(locale) || isLoading(locale)) {
        co_return;
    }
    // Nothing suspends between the test above and this insert, so two calls on the event loop
    // cannot both start a load of one language.
    m_loading.insert(locale);
    QPointer<LocaleSettings> self(this);
    std::unique_ptr<Translations> translations;
    try {
        translations = co_await loadTranslations(locale, *m_units);
    } catch (...) {
        // A failure goes on to the caller once the waiting ones are told; nothing awaits here.
        if (self) {
            // Erased before the signal: a waiting ensureLoaded tests isLoading again when it wakes
            // and would otherwise keep waiting.
            m_loading.erase(locale);
            emit loadEnded(locale);
            throw;
        }
    }
    // Gone meanwhile (the app quit): nobody is left to tell, whatever the load gave.
    if (!self) {
        co_return;
    }
    m_loading.erase(locale);
    // Stored before loadEnded, so that a waiter finds the language loaded and does not start a
    // second load.
    store(locale, std::move(translations));
    emit loadEnded(locale);
}

QCoro::Task<> LocaleSettings::ensureLoaded(AppLocale locale) {
    QPointer<LocaleSettings> self(this);
    // A loop, because loadEnded fires for every language: a wait for sv that is woken by the end
    // of de has to go on.
    while (self && isLoading(locale)) {
        co_await qCoro(this, &LocaleSettings::loadEnded);
    }
    if (!self) {
        co_return;
    }
    // Also reached when the awaited load failed; the language is then tried once more, and the
    // exception of that attempt goes to the caller.
    if (!isLoaded(locale)) {
        co_await loadLocale(locale);
    }
    if (self && !isLoaded(locale)) {
        throw LanguageUnitError(
            ("the language " + languageTag(locale) + " could not be loaded").toStdString());
    }
}

QCoro::Task<> LocaleSettings::loadAllLocales() {
    QPointer<LocaleSettings> self(this);
    for (AppLocale locale : AppLocaleUtils::locales()) {
        if (!self) {
            co_return;
        }
        co_await loadLocale(locale);
    }
}

QCoro::Task<> LocaleSettings::makeCurrent(AppLocale locale, bool followDevice) {
    QPointer<LocaleSettings> self(this);
    // Returns at once if another call is already loading this language. m_current may then name a
    // language without an object, and texts stay English until store announces it.
    co_await loadLocale(locale);
    if (!self) {
        co_return;
    }
    // An empty m_current differs from every locale, so the first choice is signalled even when it
    // is en. Both members are set before the signal, for listeners that read them.
    const bool changed = m_current != locale;
    m_current = locale;
    m_followDevice = followDevice;
    if (changed) {
        emit currentLocaleChanged(locale);
    }
}

QCoro::Task<> LocaleSettings::setLocaleRaw(QString tag) {
    co_await makeCurrent(matchLocaleTag(tag), false);
}

QCoro::Task<> LocaleSettings::applyLocale(AppLocale locale) {
    co_await makeCurrent(locale, false);
}

QCoro::Task<> LocaleSettings::useDeviceLocale() {
    co_await makeCurrent(findDeviceLocale(), true);
}

AppLocale LocaleSettings::findDeviceLocale() const {
    return matchDeviceLocales(m_deviceLocales ? m_deviceLocales->preferredLocaleTags() : QStringList());
}

QCoro::Task<> LocaleSettings::followDeviceLocaleChange() {
    if (!m_followDevice) {
        co_return;
    }
    co_await makeCurrent(findDeviceLocale(), true);
}

QCoro::Task<> LocaleSettings::installPluralRule(AppLocale locale, PluralRule rule) {
    QPointer<LocaleSettings> self(this);
    // Waits for a load under way: the rebuilt object needs the loaded one's overrides.
    co_await ensureLoaded(locale);
    if (!self) {
        co_return;
    }
    // Copied into this coroutine's frame, so the map outlives the wait even if this object and its
    // translations are destroyed.
    const QVariantMap overrides = loadedTranslations(locale)->meta().overrides;
    auto rebuilt = co_await loadTranslations(locale, *m_units, std::move(rule), overrides);
    if (self) {
        store(locale, std::move(rebuilt));
    }
}

QCoro::Task<> LocaleSettings::installDefaultPluralRules() {
    QPointer<LocaleSettings> self(this);
    for (AppLocale locale : AppLocaleUtils::locales()) {
        if (!self) {
            co_return;
        }
        if (!keepsBuiltinPluralRule(locale)) {
            // Goes through ensureLoaded, so a language not loaded yet is loaded first and then
            // built a second time with the rule.
            co_await installPluralRule(locale, defaultPluralRule);
        }
    }
}

} // namespace tavrimex
