/*
 * Puts the window back at its stored bounds, then keeps those bounds stored while it is moved,
 * resized and closed. Move and resize signals record the new value and restart one timer, whose
 * timeout writes to the store. A close request stops that timer, hides the window and runs the
 * same save under a time limit before exiting or staying in the tray. The closing flag spans that
 * whole sequence and holds back both new timed saves and a second close.
 */
#include "core/desktop/window_watcher.h"

#include "core/async/wait_all.h"
#include "core/logging.h"

#include <exception>

namespace tavrimex {

namespace {

// Rethrowing is how the text is reached, since an exception_ptr gives no access to what it holds.
// The pointer must not be null.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QCoro::Task<> restoreWindowGeometry(WindowRestoreDeps deps, StoredWindowDimensions stored) {
    deps.window->setMinimumSize({kMinWindowWidth, kMinWindowHeight});
    const WindowSize fallback = defaultWindowSize(deps.screens->primaryDisplay());
    const bool onDisplay = isOnAnyDisplay(stored.position, deps.screens->displays());
    // A stored size counts only together with a position on a display; a size stored alone, or
    // with a corner on a display now gone, gives way to the default.
    deps.window->setSize(onDisplay && stored.size ? *stored.size : fallback);
    if (!onDisplay) {
        try {
            if (deps.centerWindow) {
                co_await deps.centerWindow();
            }
        } catch (...) {
            // Centring is a nicety; a window at the host's default place is still usable.
        }
    } else {
        // A position is present here, because isOnAnyDisplay answers false for none.
        deps.window->setPosition(*stored.position);
    }
}

WindowWatcher::WindowWatcher(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kWindowSaveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        // The watcher is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would go with the temporary lambda at the end of this
        // statement.
        [](QPointer<WindowWatcher> self) -> QCoro::Task<> {
            try {
                co_await self->saveWindowDimensions();
            } catch (...) {
                qCWarning(lcWindowWatcher).noquote()
                    << withError(QStringLiteral("Failed to persist window dimensions"),
                                 errorText(std::current_exception()));
            }
        }(this);
    });
    connect(m_deps.window, &WindowPort::moved, this, &WindowWatcher::onMoved);
    connect(m_deps.window, &WindowPort::resized, this, &WindowWatcher::onResized);
    connect(m_deps.window, &WindowPort::closeRequested, this, [this] { handleWindowClose(); });
}

WindowWatcher::~WindowWatcher() {
    m_saveTimer.stop();
}

void WindowWatcher::enablePreventClose() {
    try {
        m_deps.window->setPreventClose(true);
    } catch (const std::exception& e) {
        qCWarning(lcWindowWatcher).noquote()
            << withError(QStringLiteral("Failed to set prevent close"), QString::fromUtf8(e.what()));
    }
}

void WindowWatcher::onMoved() {
    // Only the position is taken; the size stays as the last resize left it.
    m_lastPosition = m_deps.window->bounds().position;
    scheduleWindowSave();
}

void WindowWatcher::onResized() {
    m_lastSize = m_deps.window->bounds().size;
    scheduleWindowSave();
}

void WindowWatcher::scheduleWindowSave() {
    if (m_closing) {
        return;
    }
    // Starting a running timer restarts it, so moves at 0, 100 and 200 ms lead to one save at
    // about 500 ms.
    m_saveTimer.start();
}

QCoro::Task<> WindowWatcher::saveWindowDimensions() {
    const WindowBounds current = m_deps.window->bounds();
    // Values seen in signals win over the window's present bounds, which only fill in what no
    // signal has reported yet.
    const WindowPoint position = m_lastPosition.value_or(current.position);
    const WindowSize size = m_lastSize.value_or(current.size);
    m_lastPosition = position;
    m_lastSize = size;
    if (!m_deps.writeDimensions) {
        co_return;
    }
    // A corner off every display (dragged away, or a display gone) keeps the last good bounds.
    if (isOnAnyDisplay(position, m_deps.screens->displays())) {
        co_await m_deps.writeDimensions(position, size);
    }
}

QCoro::Task<> WindowWatcher::handleWindowClose() {
    if (m_closing) {
        co_return;
    }
    // Set before the first suspension, so a close request arriving during the save returns at
    // once.
    m_closing = true;
    m_saveTimer.stop();
    // The watcher may be destroyed while this coroutine is suspended; after each wait this pointer
    // is checked before a member is touched.
    QPointer<WindowWatcher> self(this);

    bool hidden = false;
    try {
        m_deps.window->hide();
        hidden = true;
    } catch (const std::exception& e) {
        qCWarning(lcWindowWatcher).noquote()
            << withError(QStringLiteral("Failed to hide window while closing"), QString::fromUtf8(e.what()));
    }

    std::vector<QCoro::Task<>> save;
    save.push_back([](QPointer<WindowWatcher> w) -> QCoro::Task<> {
        if (w) {
            co_await w->saveWindowDimensions();
        }
    }(self));
    const bool saved = co_await waitAllWithTimeout(std::move(save), kWindowSaveOnCloseLimit);
    // A save that did not finish in time is only logged; closing goes on.
    if (!saved) {
        qCWarning(lcWindowWatcher) << "Failed to persist window dimensions while closing";
    }
    if (!self) {
        co_return;
    }

    // With no closeToTray function given, closing means exit. After a successful exit call the
    // closing flag stays set; only a failure clears it, so that the user can close again.
    if (!m_deps.closeToTray || !m_deps.closeToTray()) {
        try {
            co_await m_deps.exitApp(hidden);
        } catch (const std::exception& e) {
            if (self) {
                m_closing = false;
            }
            qCWarning(lcWindowWatcher).noquote()
                << withError(QStringLiteral("Failed to close window"), QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Staying in the tray with a window that could not be hidden: minimizing is the next best way
    // to get it out of sight.
    if (!hidden) {
        try {
            m_deps.window->minimize();
        } catch (const std::exception& e) {
            qCWarning(lcWindowWatcher).noquote() << withError(
                QStringLiteral("Failed to minimize window after hide failure"), QString::fromUtf8(e.what()));
        }
    }
    m_closing = false;
}

} // namespace tavrimex
