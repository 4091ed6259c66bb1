#pragma once

#include <QStringList>

namespace tavrimex {

// The command-line arguments that change the start-up, each recognised only as a whole
// argument, case-sensitive, anywhere in the list.
struct StartupArguments {
    bool verbose = false;     // "-v", "--verbose": FINE records on the console
    bool startHidden = false; // "/startup", "-startup": autostart keeps the window in the tray
};

StartupArguments parseStartupArguments(const QStringList& arguments);

} // namespace tavrimex
