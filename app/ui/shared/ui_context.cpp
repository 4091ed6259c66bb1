/*
 * Builds the objects one window's QML reads and keeps them in step with the holders passed in as
 * Deps. The constructor makes the navigator first and hands it to the dialogs and toasts, then
 * wires each optional source: container, services, locales, brightness, network. Most wiring reads
 * the current value once and then follows a change signal. Mounting gates what may be shown, and
 * attach() and attachedTo() tie the context to a QML engine through a property on that engine.
 */
#include "ui/shared/ui_context.h"

#include "core/identity/security_context_notifier.h"
#include "core/providers/provider_container.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/providers/ui_text.h"
#include "core/settings/settings_notifier.h"
#include "i18n/key_lookup.h"
#include "i18n/locale_settings.h"
#include "network/presence/network_state_notifier.h"
#include "network/server/server_state.h"
#include "network/services/network_services.h"
#include "platform/this_platform.h"
#include "translations.h"
#include "ui/icons/icon_names.h"
#include "ui/shared/app_services.h"
#include "ui/shared/notice_toaster.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/raised_card_provider.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/this_device_model.h"
#include "ui/shared/tinted_icon_provider.h"
#include "ui/shared/toast_presenter.h"
#include "ui/system_brightness.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>

namespace tavrimex {

namespace {

// The key under which attach() stores the context and attachedTo() finds it again; both must use
// the same name.
constexpr char kContextProperty[] = "_tavrimexUiContext";

// Without a network the returned function is empty. Otherwise it asks the network afresh on each
// call, holding only a raw pointer, so the network must outlive the model that keeps the reader.
ThisDeviceModel::Reader thisDeviceReader(NetworkServices* network) {
    if (!network) {
        return {};
    }
    return [network] {
        const Device device = network->thisDevice();
        return ThisDeviceModel::Description{device.ip, device.port, device.alias, device.fingerprint,
                                            device.deviceModel.value_or(QString())};
    };
}

// A text item that names no family of its own takes the application's font when it is
// built, so that font follows the language as well (the tray menu's items take it too).
void useThemeFamilyAsApplicationFont(const Theme& theme) {
    // Under a plain QCoreApplication, or with none at all, there is no GUI font to change.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    QFont font = QGuiApplication::font();
    // Compared first because setFont() notifies the whole application, which is wasted when the
    // family is unchanged. The other attributes of the current font are kept.
    if (font.family() != theme.fontFamily()) {
        font.setFamily(theme.fontFamily());
        QGuiApplication::setFont(font);
    }
}

} // namespace

// Members initialise in declaration order: m_deps must precede m_thisDevice, whose reader takes
// the network from it after `deps` has been moved from, and m_navigator must precede the dialogs
// and toasts that hold a reference to it.
UiContext::UiContext(Deps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_navigator(std::make_unique<RouteStack>()),
      m_dialogs(std::make_unique<QuickDialogService>(*m_navigator)),
      m_toasts(std::make_unique<ToastPresenter>(*m_navigator)), m_theme(std::make_unique<Theme>(nullptr)),
      m_thisDevice(std::make_unique<ThisDeviceModel>(thisDeviceReader(m_deps.network))) {
    useThemeFamilyAsApplicationFont(*m_theme);
    // Connected before followLocale() runs below, so a font change caused by the first locale also
    // reaches the application.
    connect(m_theme.get(), &Theme::fontChanged, this, [this] { useThemeFamilyAsApplicationFont(*m_theme); });
    if (m_deps.container) {
        const LocaleSettings* locales = m_deps.locales;
        m_notices = std::make_unique<NoticeToaster>(
            m_deps.container->uiNotices(), *m_toasts, *m_navigator, [this, locales](const UiText& text) {
                return translateUiText(locales ? locales->currentTranslations() : englishTexts(), text);
            });
        try {
            const QVariant accent = m_deps.container->dynamicColors();
            if (!accent.isNull()) {
                m_theme->setSystemAccent(accent.value<quint32>());
            }
        } catch (const ProviderError&) {
            // No accent colour supplied at start-up: the seed falls back to the default.
        }
        followSettings();
    }
    if (m_deps.services) {
        m_powerSources = std::make_unique<PowerSources>();
        followPowerHolders(*m_powerSources, m_deps.services->container, m_deps.services->network);
    }
    if (m_deps.locales) {
        followLocale();
    }
    if (m_deps.brightness) {
        m_theme->setPlatformPrefersDark(m_deps.brightness->prefersDark());
        connect(m_deps.brightness, &SystemBrightness::changed, this,
                [this] { m_theme->setPlatformPrefersDark(m_deps.brightness->prefersDark()); });
    }
    if (m_deps.network) {
        // The holders behind this computer's description; the connections end with this
        // context.
        ThisDeviceModel* model = m_thisDevice.get();
        auto refresh = [model] { model->refresh(); };
        connect(&m_deps.network->serverState(), &StateHolder::changed, this, refresh);
        connect(&m_deps.network->networkState(), &StateHolder::changed, this, refresh);
        if (m_deps.container) {
            connect(&m_deps.container->securityContext(), &StateHolder::changed, this, refresh);
        }
    }
}

// Made on first use and kept as a member, because the returned reference points into it.
const Translations& UiContext::englishTexts() {
    if (!m_english) {
        m_english = std::make_unique<LocaleSettings>();
    }
    return m_english->currentTranslations();
}

UiContext::~UiContext() {
    // Dialogs and toasts are closed here, while the navigator and the other members still exist.
    setMounted(false);
}

void UiContext::followSettings() {
    SettingsNotifier& settings = m_deps.container->settings();
    auto apply = [this, &settings] {
        const SettingsState& state = settings.state();
        m_theme->setMode(state.themeMode);
        // With no colour in the settings, nullopt clears a custom colour set earlier.
        m_theme->setCustomColor(state.primaryColor ? std::optional<Argb>(state.primaryColor->value)
                                                   : std::nullopt);
    };
    // The signal reports later changes only, so the current settings are applied by hand first.
    apply();
    connect(&settings, &StateHolder::changed, this, apply);
}

void UiContext::followLocale() {
    const LocaleSettings* locales = m_deps.locales;
    // While no locale is current, the theme is set up for English.
    auto apply = [this, locales] { m_theme->setLocale(locales->currentLocale().value_or(AppLocale::en)); };
    apply();
    connect(locales, &LocaleSettings::currentLocaleChanged, this, apply);
}

void UiContext::setMounted(bool mounted) {
    // Order matters both ways: dialogs and toasts close before the navigator is unmounted, and
    // notices are told of the window only after the navigator is mounted, since a toast shown with
    // no window mounted is dropped.
    if (!mounted) {
        m_dialogs->dismissAll();
        m_toasts->close();
    }
    m_navigator->setMounted(mounted);
    if (mounted && m_notices) {
        m_notices->windowMounted();
    }
}

bool UiContext::quitsWithControlQ() {
    // The namespace qualifier picks the free function; without it this method would call itself
    // forever.
    return tavrimex::quitsWithControlQ();
}

void UiContext::quit() {
    // Calling an empty std::function would throw.
    if (m_deps.quit) {
        m_deps.quit();
    }
}

QUrl UiContext::iconSource(const QString& font, int codePoint) const {
    return iconUrl(font, char32_t(codePoint));
}

QUrl UiContext::tintedIcon(const QUrl& icon, const QColor& color, const QRectF& clip) const {
    // toRect() rounds to whole pixels, so a clip starting at 10.4 starts at 10; the default clip
    // becomes an empty rectangle.
    return TintedIconProvider::source(icon, color, clip.toRect());
}

QUrl UiContext::raisedCard(int radius, const QColor& fill, const QColor& border, const QColor& shadow,
                           qreal pixelRatio) const {
    return RaisedCardProvider::source(radius, fill, border, shadow, pixelRatio);
}

QString UiContext::fill(const QString& text, const QVariantMap& args) const {
    return fillPlaceholders(text, args);
}

UiContext* UiContext::create(QQmlEngine* qml, QJSEngine*) {
    UiContext* context = attachedTo(qml);
    if (context) {
        // QML would otherwise take ownership of the singleton and delete it with the engine, while
        // C++ code owns this context.
        QJSEngine::setObjectOwnership(context, QJSEngine::CppOwnership);
    }
    return context;
}

void UiContext::attach(QQmlEngine& engine, UiContext* context) {
    // Stored as a QObject pointer because attachedTo() reads that exact type back before casting
    // down. The engine does not own the context, and attaching another one replaces the pointer.
    engine.setProperty(kContextProperty, QVariant::fromValue(static_cast<QObject*>(context)));
    if (!engine.imageProvider(QString::fromLatin1(TintedIconProvider::kName))) {
        // The engine owns the provider.
        engine.addImageProvider(QString::fromLatin1(TintedIconProvider::kName), new TintedIconProvider);
    }
    // As above, a second attach() keeps the provider already registered.
    if (!engine.imageProvider(QString::fromLatin1(RaisedCardProvider::kName))) {
        engine.addImageProvider(QString::fromLatin1(RaisedCardProvider::kName), new RaisedCardProvider);
    }
}

UiContext* UiContext::attachedTo(const QQmlEngine* engine) {
    if (!engine) {
        return nullptr;
    }
    // Gives null when nothing was attached, as the missing property yields a null pointer.
    return qobject_cast<UiContext*>(engine->property(kContextProperty).value<QObject*>());
}

} // namespace tavrimex
