#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace tavrimex {

class LocaleSettings;
class NetworkServices;
class NoticeToaster;
class PowerSources;
struct AppServices;
class ProviderContainer;
class QuickDialogService;
class RouteStack;
class SystemBrightness;
class Theme;
class ThisDeviceModel;
class ToastPresenter;
class Translations;

// What the screens reach of the app: the navigator, the dialog and toast services, the theme
// and the adapters over the core and network holders. One per window; the window's QML engine
// gets it attached (attach) and QML reads it as the singleton `UiContext`. Everything it is
// given must outlive it.
class UiContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(tavrimex::RouteStack* navigator READ navigator CONSTANT)
    Q_PROPERTY(tavrimex::QuickDialogService* dialogs READ dialogs CONSTANT)
    Q_PROPERTY(tavrimex::ToastPresenter* toasts READ toasts CONSTANT)
    Q_PROPERTY(tavrimex::Theme* theme READ theme CONSTANT)
    Q_PROPERTY(tavrimex::ThisDeviceModel* thisDevice READ thisDevice CONSTANT)
    Q_PROPERTY(bool quitsWithControlQ READ quitsWithControlQ CONSTANT)
public:
    struct Deps {
        // Settings, notices and the system accent colour; without one the theme keeps its
        // defaults and no notices are shown (component tests).
        ProviderContainer* container = nullptr;
        // The server, network state and identity behind this computer's description.
        NetworkServices* network = nullptr;
        // The current language (font and text direction of the theme).
        const LocaleSettings* locales = nullptr;
        // The platform's light/dark preference; the light one when null.
        SystemBrightness* brightness = nullptr;
        // The running app's services the screens' view models are built over; null in
        // component tests, where a screen's models build from fakes or not at all.
        AppServices* services = nullptr;
        // Control+Q on Linux: the exit sequence.
        std::function<void()> quit;
    };

    explicit UiContext(Deps deps, QObject* parent = nullptr);
    ~UiContext() override;

    // The QML engine's singleton: the context attached to that engine.
    static UiContext* create(QQmlEngine* qml, QJSEngine* js);
    // Also gives the engine the tinted icons' image provider (TintedIconProvider).
    static void attach(QQmlEngine& engine, UiContext* context);
    static UiContext* attachedTo(const QQmlEngine* engine);

    RouteStack* navigator() const { return m_navigator.get(); }
    QuickDialogService* dialogs() const { return m_dialogs.get(); }
    ToastPresenter* toasts() const { return m_toasts.get(); }
    Theme* theme() const { return m_theme.get(); }
    ThisDeviceModel* thisDevice() const { return m_thisDevice.get(); }
    NoticeToaster* notices() const { return m_notices.get(); }
    // Null without services (component tests).
    AppServices* services() const { return m_deps.services; }
    // The holder values every power and devices screen reads, one set per window; null
    // without services.
    PowerSources* powerSources() const { return m_powerSources.get(); }
    // Control+Q quits (Linux only).
    static bool quitsWithControlQ();

    // The window's root is up (or going): routes, dialogs and toasts may be shown.
    void setMounted(bool mounted);

    // Control+Q (Linux only).
    Q_INVOKABLE void quit();
    // The bundled SVG of a glyph, named by icon font ("MI", "MDI", "APP") and code point.
    Q_INVOKABLE QUrl iconSource(const QString& font, int codePoint) const;
    // A bundled icon in one colour, whose image and texture every item showing it alike
    // shares (see TintedIconProvider); `clip` is a part of it at the item's sourceSize.
    Q_INVOKABLE QUrl tintedIcon(const QUrl& icon, const QColor& color, const QRectF& clip = QRectF()) const;
    // A raised card's surface, 1-wide border and shadow as one picture for a BorderImage, drawn
    // for the screen's pixel ratio and shared by every card in the same colours (see
    // RaisedCardProvider for its geometry).
    Q_INVOKABLE QUrl raisedCard(int radius, const QColor& fill, const QColor& border, const QColor& shadow,
                                qreal pixelRatio) const;
    // A catalogue text with its {name} placeholders filled from args, in one pass.
    Q_INVOKABLE QString fill(const QString& text, const QVariantMap& args) const;

private:
    void followSettings();
    // The texts of notices when no locale settings were given (component tests).
    const Translations& englishTexts();
    void followLocale();

    Deps m_deps;
    std::unique_ptr<RouteStack> m_navigator;
    std::unique_ptr<QuickDialogService> m_dialogs;
    std::unique_ptr<ToastPresenter> m_toasts;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<ThisDeviceModel> m_thisDevice;
    std::unique_ptr<NoticeToaster> m_notices;
    std::unique_ptr<LocaleSettings> m_english;
    std::unique_ptr<PowerSources> m_powerSources;
};

} // namespace tavrimex
