#include "platform/autostart.h"

namespace tavrimex {

QString autostartCommandLine(const QString& executablePath) {
    // Qt gives the executable's path with forward slashes; the Run value is a Windows command
    // line. Spelled out rather than QDir::toNativeSeparators, which changes nothing off Windows
    // where this line is also built (tests).
    QString path = executablePath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('"') + path + QLatin1String("\" /startup");
}

AutoStartChange decideAutoStartChange(const std::optional<QString>& currentData, bool wanted,
                                      const QString& expectedData) {
    if (!wanted) {
        return currentData ? AutoStartChange::remove : AutoStartChange::none;
    }
    if (currentData && *currentData == expectedData) {
        return AutoStartChange::none;
    }
    return AutoStartChange::write;
}

QString desktopEntryExec(const QString& executablePath) {
    QString quoted;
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
