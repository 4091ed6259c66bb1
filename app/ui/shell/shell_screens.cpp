#include "ui/shell/shell_screens.h"

#include "core/providers/home_tab_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/app_icon.h"
#include "ui/shell/shell_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>

namespace tavrimex {

namespace {

// attach writes and attachedTo reads the engine's dynamic property under this one name.
constexpr char kShellProperty[] = "_tavrimexShellViewModel";

// A server holder that never changes: component tests have no server.
class StoppedServer final : public ValueHolder<bool> {};

void openInBrowser(const QUrl& url) {
    // The outcome is ignored on purpose: a link that cannot be opened shows nothing.
    QDesktopServices::openUrl(url);
}

} // namespace

ShellScreens::ShellScreens(QObject* parent) : QObject(parent) {}

ShellScreens::~ShellScreens() = default;

void ShellScreens::classBegin() {
    const QQmlEngine* engine = qmlEngine(this);
    UiContext* context = UiContext::attachedTo(engine);
    AppServices* services = context ? context->services() : nullptr;
    m_shell = attachedTo(engine);
    if (!m_shell && services) {
        // No start-up is handed in, so runPostFrame has nothing to await and marks the shell
        // initialized at once.
        m_ownShell = makeShellViewModel(*services, {});
        m_shell = m_ownShell.get();
    }
    if (services) {
        m_about = makeAboutViewModel(*services, openInBrowser);
        return;
    }
    m_ownTexts = std::make_unique<LocaleSettings>();
    LocaleSettings* texts = m_ownTexts.get();
    auto englishTexts = [texts]() -> const Translations& { return texts->currentTranslations(); };
    if (!m_shell) {
        m_ownHomeTab = std::make_unique<HomeTabNotifier>();
        auto server = std::make_unique<StoppedServer>();
        // The source refers to the object, not to the unique_ptr, so moving the pointer into
        // m_ownServer below leaves the reference valid. m_ownServer is declared before m_ownShell
        // and is thus destroyed after it.
        ShellServerSource source{*server, [] { return false; }};
        m_ownServer = std::move(server);
        m_ownShell =
            std::make_unique<ShellViewModel>(*m_ownHomeTab, std::move(source), englishTexts, ShellPorts{});
        m_shell = m_ownShell.get();
    }
    AboutPorts sources;
    sources.texts = englishTexts;
    sources.openUrl = openInBrowser;
    m_about = std::make_unique<AboutViewModel>(std::move(sources));
}

void ShellScreens::attach(QQmlEngine& engine, ShellViewModel* shell) {
    // Stored as a plain QObject pointer because attachedTo asks the variant for exactly that type
    // before it casts back.
    engine.setProperty(kShellProperty, QVariant::fromValue(static_cast<QObject*>(shell)));
}

ShellViewModel* ShellScreens::attachedTo(const QQmlEngine* engine) {
    return engine ? qobject_cast<ShellViewModel*>(engine->property(kShellProperty).value<QObject*>())
                  : nullptr;
}

QUrl ShellScreens::iconUrl(double devicePixelRatio) const {
    const QString file = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"))
                             .filePath(appIconAsset(devicePixelRatio));
    // A build without its data folder (component tests) shows no icon rather than a warning.
    return QFileInfo::exists(file) ? QUrl::fromLocalFile(file) : QUrl();
}

} // namespace tavrimex
