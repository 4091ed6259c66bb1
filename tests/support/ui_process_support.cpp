#include "ui_process_support.h"

#include "async_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>

namespace tavrimex::test {

QString missingTool(std::initializer_list<NeededTool> tools) {
    for (const NeededTool& tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty()) {
            return QStringLiteral("%1 is not installed (Debian package %2)")
                .arg(QString::fromLatin1(tool.program), QString::fromLatin1(tool.package));
        }
    }
    return {};
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString makeTestHome(const QString& folder) {
    QDir home(folder);
    home.mkpath(QStringLiteral("Documents"));
    home.mkpath(QStringLiteral("Downloads"));
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(home.filePath(name));
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(text);
        }
    };
    write(QStringLiteral("Documents/notes.txt"), "Test notes\n");
    write(QStringLiteral("readme.txt"), "A home folder of the test's own.\n");
    return folder;
}

namespace {

// Display numbers: Xvfb's own search takes the lowest free one, which every parallel test (and
// every other test run on the machine) takes too, so the few lowest numbers are taken again the
// moment they are free, by servers starting and ending around each other; one such display
// reported itself ready and could not be opened. Each process starts at a number of its own in a
// range that neither that search nor `xvfb-run -a` (99 up) reaches, skips numbers in use, and
// keeps a server only once its socket file (all that a client in a network namespace reaches)
// takes a connection.
constexpr int kFirstDisplay = 200;
constexpr int kDisplaySpan = 800;
constexpr int kDisplayAttempts = 12;

QString socketFile(int display) {
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
}

bool inUse(int display) {
    return QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) || QFile::exists(socketFile(display));
}

bool takesConnections(int display) {
    QLocalSocket probe;
    probe.connectToServer(socketFile(display));
    const bool connected = probe.waitForConnected(2000);
    probe.abort();
    return connected;
}

} // namespace

VirtualDisplay::VirtualDisplay(QString screen) : m_screen(std::move(screen)) {}

VirtualDisplay::~VirtualDisplay() {
    stop();
}

void VirtualDisplay::stop() {
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(2000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(2000);
        }
    }
}

bool VirtualDisplay::start() {
    const int own = int(QCoreApplication::applicationPid() % kDisplaySpan);
    int tried = 0;
    for (int step = 0; step < kDisplaySpan && tried < kDisplayAttempts; ++step) {
        const int display = kFirstDisplay + (own + step) % kDisplaySpan;
        if (inUse(display)) {
            continue;
        }
        ++tried;
        if (startOn(display)) {
            m_name = QStringLiteral(":%1").arg(display);
            return true;
        }
        stop();
    }
    if (m_errors.isEmpty()) {
        m_errors = QStringLiteral("no free display number from %1").arg(kFirstDisplay);
    }
    return false;
}

bool VirtualDisplay::startOn(int display) {
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-displayfd"),
                                          QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          m_screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The number comes once the server accepts clients.
    QByteArray number;
    runLoopUntil(
        [&] {
            number += m_xvfb.readAllStandardOutput();
            return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
        },
        10s);
    if (number.trimmed().toInt() != display || m_xvfb.state() == QProcess::NotRunning ||
        !takesConnections(display)) {
        m_errors = QStringLiteral(":%1: %2").arg(display).arg(
            QString::fromUtf8(number + m_xvfb.readAllStandardError()));
        return false;
    }
    return true;
}

namespace {

void writeQuietStore(const QString& root, const AppProcess::Options& options) {
    QDir().mkpath(root + QStringLiteral("/data/Tavrimex"));
    QFile store(root + QStringLiteral("/data/Tavrimex/settings.json"));
    if (store.exists() || !store.open(QIODevice::WriteOnly)) {
        return;
    }
    if (!options.storeText.isEmpty()) {
        store.write(options.storeText);
        return;
    }
    // A port of its own, so that parallel runs never meet each other's server.
    QString members = QStringLiteral(R"("port": %1, "multicast_scan": false, "mdns_scan": false, )"
                                     R"("full_net_scan": false)")
                          .arg(options.port != 0 ? options.port : freePort());
    if (options.writeCloseToTray) {
        members += options.closeToTray ? QStringLiteral(R"(, "close_to_tray": true)")
                                       : QStringLiteral(R"(, "close_to_tray": false)");
    }
    if (options.welcomeCompleted) {
        members += QStringLiteral(R"(, "welcome_completed": true)");
    }
    store.write(QStringLiteral("{%1}").arg(members).toUtf8());
}

} // namespace

AppProcess::AppProcess(const Options& options)
    : m_root(options.home.isEmpty() ? m_home.path() : options.home), m_waitLimit(options.waitLimit),
      m_endLimit(options.endLimit) {
    writeQuietStore(m_root, options);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (options.display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("DISPLAY"), options.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), m_root + QStringLiteral("/power.log"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
    // Never the machine's own home: the app would list its entries.
    env.insert(QStringLiteral("HOME"),
               makeTestHome(options.homeEnvironment ? m_root : m_root + QStringLiteral("/home")));
    if (options.testControl) {
        env.insert(QStringLiteral("TAVRIMEX_TEST_CONTROL"), QStringLiteral("1"));
    }
    if (!options.display.isEmpty()) {
        // On the virtual display only: a tray icon must go through XEmbed, not a session bus's
        // notifier items, and no Wayland session of the machine may take the window.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    for (const auto& [name, value] : options.environment) {
        env.insert(name, value);
    }
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead,
                     [this] { m_out += QString::fromUtf8(m_process.readAll()); });
    QObject::connect(&m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
        m_code = code;
        m_status = status;
        m_finished = true;
    });
    // Even with discovery off the app sends its exit announcement on every interface it has;
    // in the namespace it has only the test's own link. `ip netns exec` execs the app in place,
    // so signals reach the app itself.
    m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                      options.netns, QStringLiteral(TAVRIMEX_HOST_EXE)} +
                                              options.arguments);
}

AppProcess::AppProcess(const QString& netns, const QString& display, const QStringList& arguments,
                       const QByteArray& storeText)
    : AppProcess(Options{.netns = netns,
                         .display = display,
                         .arguments = arguments,
                         .storeText = storeText,
                         .writeCloseToTray = true}) {}

AppProcess::~AppProcess() {
    if (!m_finished) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool AppProcess::waitFor(const QString& text) {
    return runLoopUntil([&] { return m_finished || m_out.contains(text); }, m_waitLimit) &&
           m_out.contains(text);
}

void AppProcess::send(const QByteArray& line) {
    m_process.write(line + '\n');
}

void AppProcess::terminate() {
    m_process.terminate();
}

bool AppProcess::endsWith(int code, std::chrono::milliseconds limit) {
    runLoopUntil([&] { return m_finished; }, limit);
    return m_finished && m_status == QProcess::NormalExit && m_code == code;
}

QByteArray AppProcess::settings() const {
    QFile file(m_root + QStringLiteral("/data/Tavrimex/settings.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tavrimex::test
