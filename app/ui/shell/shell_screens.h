#pragma once

#include "ui/shell/about_view_model.h"
#include "ui/shell/shell_view_model.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;

namespace tavrimex {

class HomeTabNotifier;
class LocaleSettings;
class StateHolder;

// The shell's view models, seen from QML under their own names (and with their enums); made
// by ShellScreens.
struct ShellViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::ShellViewModel)
    QML_NAMED_ELEMENT(ShellViewModel)
    QML_UNCREATABLE("Made by ShellScreens")
};
struct AboutViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::AboutViewModel)
    QML_NAMED_ELEMENT(AboutViewModel)
    QML_UNCREATABLE("Made by ShellScreens")
};

// The shell's adapter: made by AppShell.qml, which hands it to the pages that need it. The
// running app hands in its shell view model (attach, before the window is built) because only
// the composition root knows the post-frame start-up it must run; without one the shell is
// built over the UI context's services, or, in component tests without services, over a home
// tab and a stopped server of its own. It builds as soon as it is made (classBegin), so the
// shell's bindings never see it empty.
class ShellScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tavrimex::ShellViewModel* shell READ shell CONSTANT)
    Q_PROPERTY(tavrimex::AboutViewModel* about READ about CONSTANT)

public:
    explicit ShellScreens(QObject* parent = nullptr);
    ~ShellScreens() override;

    void classBegin() override;
    void componentComplete() override {}

    // The shell view model the engine's window shows; it must outlive the engine's window.
    static void attach(QQmlEngine& engine, ShellViewModel* shell);
    // The one attached to the engine; null when none was.
    static ShellViewModel* attachedTo(const QQmlEngine* engine);

    ShellViewModel* shell() const { return m_shell; }
    AboutViewModel* about() const { return m_about.get(); }

    // The app icon for a screen of this pixel ratio, from the data folder beside the host.
    Q_INVOKABLE QUrl iconUrl(double devicePixelRatio) const;

private:
    // Only when nothing was attached and there are no services.
    std::unique_ptr<LocaleSettings> m_ownTexts;
    std::unique_ptr<HomeTabNotifier> m_ownHomeTab;
    std::unique_ptr<StateHolder> m_ownServer;
    std::unique_ptr<ShellViewModel> m_ownShell;
    ShellViewModel* m_shell = nullptr;
    std::unique_ptr<AboutViewModel> m_about;
};

} // namespace tavrimex
