#pragma once

#include <QCoroTask>
#include <QPoint>
#include <QString>

#include <optional>

class QQuickItem;
class QQuickWindow;

namespace tavrimex::test_control {

// The `ui-*` commands: the test control drives the app's Quick window as a person would,
// by mouse clicks and key presses sent to the window (QTest), finding items by their
// objectName anywhere in the window, popups included.
//   ui-click <objectName>            a left click on the first visible item of that name
//                                    that can be reached: in its middle, or
//                                    nearest it on the part no popup covers (a toast); an
//                                    error when it is outside the window or its view, or
//                                    covered whole
//   ui-scroll <objectName>           scrolls the views around the visible item until it is
//                                    in their middle, as a person scrolls to it; answers
//                                    whether it can be clicked now
//   ui-type <objectName> <text>      focuses the item and types the text key by key
//   ui-key <key>                     one key press on the window ("Escape", "Return", "Ctrl+Q")
//   ui-text <objectName>             the item's `text`
//   ui-wait <objectName> [visible|hidden [ms]]   waits (bounded by kMaxUiWaitMs) for the
//                                    item's state, visible when none is named; the default
//                                    and the bound times TAVRIMEX_E2E_SLOWDOWN when it is set
//   ui-shot <file>                   the window's picture as a PNG
//   ui-geometry <objectName>         the item's rectangle in the window
//   ui-frames start|stop             records the window's frames; stop answers with the time
//                                    between each two (the frame-time benchmarks)
//                                    when no item named like it (first letter lower case) is
//                                    there yet (a page before a shell places it)
bool isUiCommand(const QString& command);
// Answers the command with one reply line, as every test control command does.
QCoro::Task<> runUiCommand(QString command, QString argument);

// The app's Quick window, none before the screens are up.
QQuickWindow* findQuickWindow();
// The item of that objectName that a person can see (it and its ancestors visible and not
// transparent); with `visibleOnly` false, any item of that name. Null when none.
QQuickItem* findItem(QQuickWindow& window, const QString& objectName, bool visibleOnly = true);
// Where a click on the item lands (window coordinates): its middle, or the point nearest it on
// the part that is inside the window and every clipping view and that no popup shown above
// covers. None, with the reason in `why`, when no such part is left.
// Scrolls every flickable view around the item (innermost first) that does not show it whole
// until the item is in the view's middle, as a person scrolls to it.
void scrollIntoView(QQuickItem& item);
std::optional<QPoint> clickTarget(const QQuickWindow& window, const QQuickItem& item, QString* why = nullptr);

inline constexpr int kDefaultUiWaitMs = 10000;
inline constexpr int kMaxUiWaitMs = 60000;
inline constexpr int kUiWaitStepMs = 50;

} // namespace tavrimex::test_control
