/*
 * Turns tray signals into window actions: a left click toggles the window, a right click opens the
 * menu, and a menu click arrives as a key. The toggle first asks the host whether the window is on
 * top, so it finishes later and must check that the controller still exists. initTray sets the
 * keys that onTrayMenuItem compares.
 */
#include "core/desktop/tray_controller.h"

#include "core/logging.h"

namespace tavrimex {

QString trayEntryText(TrayEntry entry) {
    return entry == TrayEntry::open ? QStringLiteral("TrayEntry.open") : QStringLiteral("TrayEntry.close");
}

TrayController::TrayController(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {
    // The returned task is dropped and the toggle runs on detached, so nothing here waits for it
    // or sees its failure.
    connect(m_deps.tray, &TrayPort::leftButtonDown, this, [this] { toggleAppWindow(); });
    connect(m_deps.tray, &TrayPort::rightButtonDown, this, [this] {
        try {
            m_deps.tray->popUpMenu();
        } catch (const std::exception& e) {
            qCWarning(lcTrayHelper).noquote()
                << withError(QStringLiteral("Failed to show tray menu"), QString::fromUtf8(e.what()));
        }
    });
    connect(m_deps.tray, &TrayPort::menuItemClicked, this, &TrayController::onTrayMenuItem);
}

void TrayController::initTray() {
    try {
        if (!m_deps.tray->isAvailable()) {
            // Caught below, so a missing notification area is logged like other failures and the
            // icon is left untouched.
            throw std::runtime_error("the desktop has no notification area");
        }
        m_deps.tray->remove();
        m_deps.tray->setIcon(m_deps.iconAsset);
        // Read afresh on each call, so calling initTray again picks up changed texts.
        const TrayLabels labels = m_deps.labels();
        m_deps.tray->setMenu({{QStringLiteral("open"), labels.show}, {QStringLiteral("close"), labels.quit}});
        m_deps.tray->setToolTip(labels.appName);
    } catch (const std::exception& e) {
        qCWarning(lcTrayHelper).noquote()
            << withError(QStringLiteral("Failed to init tray"), QString::fromUtf8(e.what()));
    }
}

bool TrayController::isTrayShown() const {
    return m_deps.tray->isAvailable() && m_deps.tray->isShown();
}

void TrayController::showAppWindow() {
    m_deps.window->showAndFocus();
}

void TrayController::hideAppWindow() {
    m_deps.window->hide();
}

QCoro::Task<bool> TrayController::checkAppWindowOnTop() {
    // A hidden or minimized window cannot be on top, so the host is not asked and a toggle shows
    // it.
    if (!m_deps.window->isVisible() || m_deps.window->isMinimized()) {
        co_return false;
    }
    QPointer<TrayController> self(this);
    try {
        const std::optional<bool> onTop = co_await m_deps.isAppWindowOnTop();
        // A null answer counts as not on top, so a toggle then shows the window instead of hiding
        // it.
        co_return onTop.value_or(false);
    } catch (...) {
        // The controller may have gone while the host was asked; then nothing is on top.
        if (!self) {
            co_return false;
        }
        // When the host call fails, keyboard focus stands in for its answer.
        co_return m_deps.window->hasFocus();
    }
}

QCoro::Task<> TrayController::toggleAppWindow() {
    // Taken before the await, since the member calls below would otherwise run on a destroyed
    // controller.
    QPointer<TrayController> self(this);
    const bool onTop = co_await checkAppWindowOnTop();
    if (!self) {
        co_return;
    }
    if (onTop) {
        hideAppWindow();
    } else {
        showAppWindow();
    }
}

void TrayController::onTrayMenuItem(const QString& key) {
    if (key == QLatin1String("open")) {
        showAppWindow();
    } else if (key == QLatin1String("close")) {
        m_deps.exitApp();
    }
}

} // namespace tavrimex
