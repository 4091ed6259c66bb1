#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace tavrimex {

class AboutViewModel;
class HomeTabNotifier;
class LocaleSettings;
class ShellViewModel;
class StateHolder;

// What the shell's QML reads as the singleton `ShellScreens`: the tab shell's view model and
// the about page's. The running app hands in its shell view model (attach, before the window
// is built) because only the composition root knows the post-frame start-up it must run;
// without one the shell is built over the UI context's services, or, in component tests
// without services, over a home tab and a stopped server of its own.
class ShellScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Plain QObjects to QML: the view models live in a library of their own, outside this
    // module's type registrations, and QML reaches their properties through their meta-objects.
    Q_PROPERTY(QObject* shell READ shellObject CONSTANT)
    Q_PROPERTY(QObject* about READ aboutObject CONSTANT)

public:
    ~ShellScreens() override;

    static ShellScreens* create(QQmlEngine* qml, QJSEngine* js);
    // The shell view model the engine's window shows; it must outlive the engine's window.
    static void attach(QQmlEngine& engine, ShellViewModel* shell);
    // The one attached to the engine; null when none was.
    static ShellViewModel* attachedTo(const QQmlEngine* engine);

    ShellViewModel* shell() const { return m_shell; }
    AboutViewModel* about() const { return m_about.get(); }
    QObject* shellObject() const;
    QObject* aboutObject() const;

    // The app icon for a screen of this pixel ratio, from the data folder beside the host.
    Q_INVOKABLE QUrl iconUrl(double devicePixelRatio) const;

private:
    explicit ShellScreens(QQmlEngine* engine);

    // Only when nothing was attached and there are no services.
    std::unique_ptr<LocaleSettings> m_ownTexts;
    std::unique_ptr<HomeTabNotifier> m_ownHomeTab;
    std::unique_ptr<StateHolder> m_ownServer;
    std::unique_ptr<ShellViewModel> m_ownShell;
    ShellViewModel* m_shell = nullptr;
    std::unique_ptr<AboutViewModel> m_about;
};

} // namespace tavrimex
