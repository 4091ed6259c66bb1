#pragma once

#include <QCoroTask>
#include <QString>

class QQuickItem;
class QQuickWindow;

namespace tavrimex::test_control {

// The `ui-*` commands: the test control drives the app's Quick window as a person would,
// by mouse clicks and key presses sent to the window (QTest), finding items by their
// objectName anywhere in the window, popups included.
//   ui-click <objectName>            a left click in the middle of the visible item
//   ui-type <objectName> <text>      focuses the item and types the text key by key
//   ui-key <key>                     one key press on the window ("Escape", "Return", "Ctrl+Q")
//   ui-text <objectName>             the item's `text`
//   ui-wait <objectName> [visible|hidden [ms]]   waits (bounded by kMaxUiWaitMs) for the
//                                    item's state, visible when none is named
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

inline constexpr int kDefaultUiWaitMs = 10000;
inline constexpr int kMaxUiWaitMs = 60000;
inline constexpr int kUiWaitStepMs = 50;

} // namespace tavrimex::test_control
