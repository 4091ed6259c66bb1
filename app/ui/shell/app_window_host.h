#pragma once

// The QML module's moc reads the standard headers and cannot parse C++20 concepts.
#ifndef Q_MOC_RUN
#include "core/async/shared_result.h"
#endif

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <memory>

class QQmlEngine;
class QWindow;

namespace tavrimex {

class CatalogueTranslator;
class FirstExposeBackdrop;
class HoverRefresh;
class KeyboardFocusAssist;
class UiContext;
class WindowFocusHandOff;

// The app's QML window inside the engine's view: the QML engine with the UiContext attached,
// the `ApplicationWindow` of the module Tavrimex.Ui made a child of the view and kept at its
// size, the keyboard focus handed to it (and kept in view), and the first frame reported. Once the window is
// created the context counts as mounted; it is unmounted before the window goes.
class AppWindowHost final : public QObject {
    Q_OBJECT
public:
    // The context must outlive this host. A translator, when given, is installed on the
    // application while the host lives and re-evaluates the texts when it says so.
    AppWindowHost(UiContext& context, CatalogueTranslator* translator = nullptr, QObject* parent = nullptr);
    ~AppWindowHost() override;

    // Creates the window inside `view` (a window of its own when null). Throws
    // std::runtime_error with the QML errors when the window cannot be built. A view not yet
    // on screen is filled with the theme's surface colour when it first is, and the window
    // is shown inside it only then: it draws its first frame over that colour, never over
    // an empty (black) area.
    void create(QWindow* view);

    QQuickWindow* window() const { return m_window; }
    QQmlEngine* engine() const { return m_engine.get(); }
    bool hasShownFrame() const { return m_framesShown; }
    // Completes once a frame has been shown (at once when one already was), or at once when
    // the window is not visible (a hidden start in the tray draws nothing until shown), or
    // when the time-out has passed, or when the host goes. The waiter re-checks what it
    // uses: it may resume inside the host's destructor.
    QCoro::Task<> firstFrame();
    // How long firstFrame() waits for a renderer that shows nothing; 5 s unless a test says.
    void setFirstFrameTimeout(std::chrono::milliseconds timeout) { m_firstFrameTimeout = timeout; }

signals:
    void firstFrameSwapped();

private:
    void follow(QWindow* view);

    UiContext& m_context;
    CatalogueTranslator* m_translator;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<WindowFocusHandOff> m_focus;
    std::unique_ptr<KeyboardFocusAssist> m_keyboard;
    std::unique_ptr<HoverRefresh> m_hover;
    std::unique_ptr<FirstExposeBackdrop> m_backdrop;
    bool m_framesShown = false;
    std::chrono::milliseconds m_firstFrameTimeout;
    // Done at the first frame, at the time-out or when the host goes. Waiters hold a copy of
    // it, never the host, and the timer belongs to the host: nothing a waiter touches after
    // it resumes goes with the host, and no late signal can reach a waiter that has gone.
    SharedResult<> m_firstFrameDone;
    QTimer m_firstFrameTimer;
};

} // namespace tavrimex
