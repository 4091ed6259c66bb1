#pragma once

#include "core/desktop/tray_port.h"
#include "core/desktop/window_port.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace tavrimex {

enum class TrayEntry { open, close };
QString trayEntryText(TrayEntry entry); // "TrayEntry.open"

struct TrayLabels {
    QString show;    // tray.show
    QString quit;    // tray.quit
    QString appName; // appName, the tooltip
};

// The tray icon and its two-item menu, and the operations that show, hide and toggle the
// window from it.
class TrayController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        TrayPort* tray = nullptr;
        WindowPort* window = nullptr;
        std::function<TrayLabels()> labels;
        // The host's isAppWindowOnTop: true/false, nullopt for a null answer; throws on failure.
        std::function<QCoro::Task<std::optional<bool>>()> isAppWindowOnTop;
        std::function<QCoro::Task<>()> exitApp;
        // The icon file under the data folder (the platform's trayIconAsset).
        QString iconAsset;
    };

    explicit TrayController(Deps deps, QObject* parent = nullptr);

    // (Re)builds the icon, menu and tooltip; never fails (logged on "TrayHelper").
    void initTray();
    void showAppWindow();
    void hideAppWindow();
    QCoro::Task<bool> checkAppWindowOnTop();
    QCoro::Task<> toggleAppWindow();
    void onTrayMenuItem(const QString& key);

    // Whether the user can get back to a hidden window through the tray.
    bool isTrayShown() const;

private:
    Deps m_deps;
};

} // namespace tavrimex
