/*
 * Turns an argument list into start-up flags: isVerboseArgument decides verbosity, and either
 * spelling of the switch asks for a hidden start.
 */
#include "runtime/startup_arguments.h"

#include "core/logging.h"

namespace tavrimex {

StartupArguments parseStartupArguments(const QStringList& arguments) {
    StartupArguments parsed;
    parsed.verbose = isVerboseArgument(arguments);
    parsed.startHidden =
        arguments.contains(QStringLiteral("/startup")) || arguments.contains(QStringLiteral("-startup"));
    return parsed;
}

} // namespace tavrimex
