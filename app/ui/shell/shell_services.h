#pragma once

#include "ui/shell/about_view_model.h"
#include "ui/shell/shell_view_model.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <memory>

namespace tavrimex {

struct AppServices;

// The shell's view model over the running app's services: the home-tab holder, the
// server's state, the UI port's sheet and toasts, the server restart and the quick scan.
// The post-frame start-up belongs to the app's shell layer, which hands it in.
std::unique_ptr<ShellViewModel> makeShellViewModel(AppServices& services,
                                                   std::function<QCoro::Task<>()> postFrameStartup,
                                                   QObject* parent = nullptr);

// The about page over the current translations; openUrl is the system's URL handler.
std::unique_ptr<AboutViewModel> makeAboutViewModel(AppServices& services, std::function<void(QUrl)> openUrl,
                                                   QObject* parent = nullptr);

} // namespace tavrimex
