#pragma once

#include <QString>

namespace tavrimex {

// The test control's commands on the app's Quick window (test build only):
//   ui-click <objectName>   clicks the middle of the first visible item of that name
//   ui-wait <objectName>    answers ok when such an item is visible now, an error otherwise
//   ui-show <View>          puts qrc:/Tavrimex/Ui/<View>.qml into the window's home when
//                           no item named like it (first letter lower case) is there yet
// Each answers one line like every command. False when the command is none of these.
bool runUiCommand(const QString& command, const QString& argument);

} // namespace tavrimex
