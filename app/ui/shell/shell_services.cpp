/*
 * Connects the shell and about view models to the running app by turning its services into plain
 * callables. The lambdas capture pointers to the individual services rather than the AppServices
 * reference, so those services have to live for as long as a callable may be used. The server's
 * state is the exception: it is watched through a QPointer, since it may go first.
 */
#include "ui/shell/shell_services.h"

#include "core/providers/provider_container.h"
#include "i18n/locale_settings.h"
#include "network/presence/discovery_controller.h"
#include "network/server/server_notifier.h"
#include "network/server/server_state.h"
#include "network/services/network_services.h"
#include "ui/shared/app_services.h"

#include <QPointer>

namespace tavrimex {

namespace {

ShellTextSource currentTexts(AppServices& services) {
    LocaleSettings* locale = &services.locale;
    // The locale is asked at each call, so a caller that keeps this function gets the language
    // current at that moment.
    return [locale]() -> const Translations& { return locale->currentTranslations(); };
}

// A plain coroutine, not a capturing lambda one: the GCC 12 coroutine rules in the README.
QCoro::Task<> restartServerOf(NetworkServices* network) {
    co_await network->server().restartServer();
}

} // namespace

std::unique_ptr<ShellViewModel>
makeShellViewModel(AppServices& services, std::function<QCoro::Task<>()> postFrameStartup, QObject* parent) {
    NetworkServices* network = &services.network;
    UiPort* ui = &services.ui;
    ShellPorts ports;
    ports.confirmSheet = [ui](ConfirmRequest request) { return ui->confirm(std::move(request)); };
    ports.toast = [ui](UiNotice notice) { ui->showNotice(std::move(notice)); };
    // The task comes from a free function whose pointer parameter is copied into the coroutine
    // frame, so it does not depend on this lambda staying alive.
    ports.restartServer = [network] { return restartServerOf(network); };
    ports.runQuickScan = [network]() { return network->discovery().runQuickScan(); };
    ports.runPostFrameStartup = std::move(postFrameStartup);
    // The screens outlive the network side at shutdown; a read after it has gone sees no server.
    QPointer<ServerStateHolder> holder(&network->serverState());
    // The server counts as running while its state holds a value. Once the holder is destroyed the
    // QPointer turns null and the answer is false.
    ShellServerSource server{network->serverState(),
                             [holder] { return holder && holder->state().has_value(); }};
    return std::make_unique<ShellViewModel>(services.container.homeTab(), std::move(server),
                                            currentTexts(services), std::move(ports), parent);
}

std::unique_ptr<AboutViewModel> makeAboutViewModel(AppServices& services, std::function<void(QUrl)> openUrl,
                                                   QObject* parent) {
    AboutPorts sources;
    sources.texts = currentTexts(services);
    sources.openUrl = std::move(openUrl);
    return std::make_unique<AboutViewModel>(std::move(sources), parent);
}

} // namespace tavrimex
