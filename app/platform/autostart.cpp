/*
 * Builds the texts of the autostart entry and decides how to change it. The Windows command line
 * and the decision are delegated to the win functions after conversion to UTF-16 strings, while
 * the desktop entry is composed here.
 */
#include "platform/autostart.h"

#include "autostart_entry.h"

namespace tavrimex {

QString autostartCommandLine(const QString& executablePath) {
    return QString::fromStdU16String(win::AutoStartCommandLine(executablePath.toStdU16String()));
}

AutoStartChange decideAutoStartChange(const std::optional<QString>& currentData, bool wanted,
                                      const QString& expectedData) {
    // An absent entry stays distinct from a present but empty one.
    std::optional<std::u16string> current;
    if (currentData) {
        current = currentData->toStdU16String();
    }
    return win::DecideAutoStartChange(current, wanted, expectedData.toStdU16String());
}

QString desktopEntryExec(const QString& executablePath) {
    QString quoted;
    // Escaping takes two passes, and this one must come first. A "$" becomes "\$" here and "\\$"
    // below, and a single backslash in the path ends up as four.
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    // Inside a desktop entry's string value a backslash itself is escaped once more.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1String("\" /startup");
}

// Output is the same for the same path, which lets the Linux implementation compare it with the
// file on disk.
QByteArray desktopEntryFile(const QString& executablePath) {
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=Tavrimex\n");
    text += QLatin1String("Exec=") + desktopEntryExec(executablePath) + QLatin1Char('\n');
    text += QLatin1String("X-GNOME-Autostart-enabled=true\n");
    text += QLatin1String("Terminal=false\n");
    return text.toUtf8();
}

} // namespace tavrimex
