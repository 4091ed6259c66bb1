#pragma once

// Running the test build's `tavrimex` as a process of its own: on a virtual X display or the
// offscreen platform, inside a network namespace, in temporary user folders with discovery off.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>

namespace tavrimex::test {

// A program a test needs and the Debian package that has it.
struct NeededTool {
    const char* program;
    const char* package;
};

// The first of the tools that is not installed, as a reason to skip; empty when all are.
QString missingTool(std::initializer_list<NeededTool> tools);

// A TCP port free on loopback at the time of asking (for the app's server).
int freePort();

// Makes `folder` a home of the app under test with a fixed set of entries (two folders, a
// document in one, a file at the top), so that what the app lists of it (the export's save
// dialog opens there) is the same on every machine; returns the folder.
QString makeTestHome(const QString& folder);

// Xvfb on a free display number of this process's own, ready once it reported the number on a
// descriptor of ours and its socket takes connections; ended with the test.
class VirtualDisplay {
public:
    explicit VirtualDisplay(QString screen = QStringLiteral("1280x800x24"));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False (with the server's words in errors()) when no display came up.
    bool start();
    const QString& name() const { return m_name; }
    const QString& errors() const { return m_errors; }

private:
    bool startOn(int display);
    void stop();

    QString m_screen;
    QProcess m_xvfb;
    QString m_name;
    QString m_errors;
};

// One run of the app. The quiet store ({"port", the discovery switches off, and the members
// asked for below}) is written only where the home holds no settings file yet.
class AppProcess {
public:
    struct Options {
        QString netns;
        // The X display to draw on (xcb, no session bus, no Wayland); empty: offscreen.
        QString display;
        QStringList arguments;
        // Folders to run in instead of a fresh temporary home (a second start in the same ones).
        QString home;
        // The settings file's whole content instead of the quiet store (an unreadable store).
        QByteArray storeText;
        // The app's port; 0: a free one.
        int port = 0;
        // Omitted from the store when neither is asked for.
        bool writeCloseToTray = false;
        bool closeToTray = false;
        bool welcomeCompleted = false;
        // HOME is always a folder of the test's own (makeTestHome): the temporary root itself
        // with this, else a "home" folder inside it.
        bool homeEnvironment = false;
        // The test control reads its commands from standard input.
        bool testControl = false;
        // Added to the app's environment (a preloaded shim and its settings).
        QList<std::pair<QString, QString>> environment;
        std::chrono::milliseconds waitLimit = std::chrono::seconds(20);
        std::chrono::milliseconds endLimit = std::chrono::seconds(20);
    };

    explicit AppProcess(const Options& options);
    // The app on the display with closing to the tray off.
    AppProcess(const QString& netns, const QString& display, const QStringList& arguments,
               const QByteArray& storeText = {});
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // True once the text was printed; false when the app ended or the wait limit passed first.
    bool waitFor(const QString& text);
    void send(const QByteArray& line);
    void terminate();
    bool finished() const { return m_finished; }
    qint64 processId() const { return m_process.processId(); }
    // True when it ended by itself with the code within the limit.
    bool endsWith(int code, std::chrono::milliseconds limit);
    bool endsWith(int code) { return endsWith(code, m_endLimit); }
    bool endsCleanly(std::chrono::milliseconds limit) { return endsWith(0, limit); }
    bool endsCleanly() { return endsWith(0, m_endLimit); }
    const QString& output() const { return m_out; }
    std::string out() const { return m_out.toStdString(); }
    bool printed(const QString& text) const { return m_out.contains(text); }
    // The settings file as it is now.
    QByteArray settings() const;

private:
    QTemporaryDir m_home;
    QString m_root;
    QProcess m_process;
    QString m_out;
    bool m_finished = false;
    int m_code = -1;
    QProcess::ExitStatus m_status = QProcess::CrashExit;
    std::chrono::milliseconds m_waitLimit;
    std::chrono::milliseconds m_endLimit;
};

} // namespace tavrimex::test
