/*
 * Runs the engine's view inside one native top-level window and ties their lifetimes together.
 * Creating the window scales the requested geometry, starts the engine and embeds its view as a
 * child. While a controller exists, window events are offered to the engine first, then to the
 * host's own handling, and last to Qt. Closing only queues the teardown, which releases the engine
 * before the window and can end the message loop. Method calls from the app come in on the host
 * channel and are passed on with this object as their target.
 */
#include "host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace tavrimex::host {

// The native top-level window: passes each event to its HostWindow first.
class HostWindow::TopLevel : public QWindow {
public:
    explicit TopLevel(HostWindow& owner) : m_owner(owner) {}

protected:
    // An event that the owner reports as handled does not reach QWindow's own processing.
    bool event(QEvent* e) override { return m_owner.handleEvent(e) || QWindow::event(e); }

private:
    HostWindow& m_owner;
};

HostWindow::HostWindow(EngineProject project, std::unique_ptr<PowerBackend> power)
    : m_project(std::move(project)), m_power(std::move(power)) {}

HostWindow::~HostWindow() {
    destroyTopLevel();
}

bool HostWindow::createTopLevel(const QString& title, QPoint origin, QSize size) {
    destroyTopLevel();
    QScreen* screen = QGuiApplication::screenAt(origin);
    // 96 DPI is a scale of 1. At 144 DPI the scale is 1.5, so an 800 by 600 window is created as
    // 1200 by 900, and its origin is scaled likewise.
    const double scale = tvx_get_dpi_for_monitor(screen) / 96.0;
    m_window = std::make_unique<TopLevel>(*this);
    m_window->setTitle(title);
    m_window->setGeometry(static_cast<int>(origin.x() * scale), static_cast<int>(origin.y() * scale),
                          static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale));
    m_window->create();
    return onWindowCreated();
}

bool HostWindow::onWindowCreated() {
    const TvxEngineProject project = m_project.view();
    m_controller = tvx_view_controller_create(m_window->width(), m_window->height(), &project);
    TvxEngine* engine = tvx_view_controller_get_engine(m_controller);
    TvxView* view = tvx_view_controller_get_view(m_controller);
    // On failure the window and any controller stay as they are until destroyTopLevel() or the
    // next createTopLevel() releases them.
    if (!engine || !view) {
        return false;
    }
    // The nine plug-in libraries of the Windows build have no Linux builds; their registrars stay
    // unused until they do.
    tvx_messenger_set_method_call_handler(tvx_engine_get_messenger(engine), kHostChannelName, &onChannelCall,
                                          this);
    m_view = static_cast<QWindow*>(tvx_view_get_native_window(view));
    if (m_view) {
        m_view->setParent(m_window.get());
        m_view->setGeometry(0, 0, m_window->width(), m_window->height());
        m_view->setVisible(true); // shown inside the top-level window, which itself stays hidden
    }
    return true;
}

void HostWindow::onWindowDestroyed() {
    // Releasing the controller shuts the engine down; the view window goes with it.
    tvx_view_controller_destroy(std::exchange(m_controller, nullptr));
    // The pointer is borrowed; clearing it keeps a later resize from reaching a released view.
    m_view = nullptr;
}

void HostWindow::destroyTopLevel() {
    // Makes a repeated call harmless: a close still queued after an explicit destroy does nothing
    // and does not quit the loop twice.
    if (!m_window) {
        return;
    }
    // The view is a child of the top-level window, and Qt deletes children with their parent, so
    // the engine has to release it first.
    onWindowDestroyed();
    m_window.reset();
    if (m_quitWhenClosed) {
        tvx_quit_message_loop(0);
    }
}

bool HostWindow::requestEndSession() {
    if (!m_window) {
        return false;
    }
    // Qt takes ownership of the event and delivers it from the event loop, so true means posted,
    // not handled.
    QCoreApplication::postEvent(m_window.get(),
                                new QEvent(static_cast<QEvent::Type>(TVX_LINUX_END_SESSION_EVENT)));
    return true;
}

bool HostWindow::handleEvent(QEvent* event) {
    intptr_t result = 0;
    // An event consumed by the engine skips the cases below, so a consumed close does not destroy
    // the window.
    if (m_controller && tvx_view_controller_handle_top_level_message(
                            m_controller, m_window.get(), static_cast<uint32_t>(event->type()),
                            reinterpret_cast<uintptr_t>(event), 0, &result)) {
        return true;
    }
    switch (event->type()) {
    case QEvent::Resize:
        if (m_view) {
            m_view->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent*>(event)->size()));
        }
        return false;
    case QEvent::Close:
        // A closed window is a destroyed one, as on Windows; not from inside its own event.
        event->accept();
        // Runs once control is back in the event loop. With m_lifetime as context, the call is
        // dropped if this object is gone by then.
        QTimer::singleShot(0, m_lifetime.get(), [this] { destroyTopLevel(); });
        return true;
    default:
        return false;
    }
}

bool HostWindow::centerWindow() {
    QScreen* screen = m_window ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) {
        return false;
    }
    QRect work = screen->availableGeometry();
    if (work.isEmpty()) {
        work = screen->geometry();
    }
    // Edges are computed as left plus width because QRect::right() is one less: left 0 and width
    // 100 give 99 there and 100 here.
    const QRect frame = m_window->frameGeometry();
    const Position p = centeredPosition(
        {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()},
        {work.left(), work.top(), work.left() + work.width(), work.top() + work.height()});
    m_window->setFramePosition(QPoint(p.x, p.y));
    return true;
}

bool HostWindow::isAppWindowOnTop() {
    WindowFacts facts;
    if (m_window) {
        facts = {true, m_window->isVisible(), (m_window->windowStates() & Qt::WindowMinimized) != 0,
                 m_window->isActive()};
    }
    return host::isAppWindowOnTop(facts);
}

void HostWindow::onChannelCall(const uint8_t* call, size_t size, TvxReply* reply, void* userData) {
    auto answer = std::make_shared<engine::MethodReply>(reply);
    // The engine hands over only calls that decode.
    const auto decoded = codec::decodeMethodCall(codec::ByteView(call, size));
    if (!decoded) {
        answer->error("invalidArguments", "malformed method call");
        return;
    }
    // userData is the pointer given when the handler was registered in onWindowCreated().
    handleRunnerMethodCall(*static_cast<HostWindow*>(userData), *decoded, std::move(answer));
}

} // namespace tavrimex::host
