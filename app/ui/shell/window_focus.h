#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace tavrimex {

// Passes the keyboard focus on to the Quick window that lives inside the engine's view. The
// window system gives it to the top-level (the host's window) and a child window does not get
// it by itself, nor through requestActivate(); so whenever the top-level or the view becomes
// the focus window, X input focus is set on the Quick window directly.
class WindowFocusHandOff final : public QObject {
    Q_OBJECT
public:
    WindowFocusHandOff(QWindow* quickWindow, QObject* parent = nullptr);

    // Hands the focus over now (also done on every focus change that needs it).
    void handOff();

private:
    void onFocusWindowChanged(QWindow* focus);

    QPointer<QWindow> m_quick;
};

} // namespace tavrimex
