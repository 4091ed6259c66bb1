// The app's HTTPS server (ServerNotifier with the server tests' fake environment and "server"
// identity) on 127.0.0.1, for the TLS accept benchmark. Writes the identity's key and certificate
// to --pem-dir so that the reference server uses the very same ones, prints "port=<n>" once it
// answers, and ends after --seconds at the latest.
#include "server_fixture.h"

#include "async_test.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

using namespace tavrimex;

// Runs a minute per reading, so the per-address limit on info requests (meant for peers, not
// for one load generator) is always refilled; the limiter's bookkeeping still runs per request.
class RunningClock : public MonotonicClock {
public:
    std::chrono::microseconds now() const override {
        m_now += std::chrono::minutes(1);
        return m_now;
    }

private:
    mutable std::chrono::microseconds m_now{std::chrono::hours(1)};
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("pem-dir"), QStringLiteral("Where key.pem and cert.pem go."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Run at most this long."),
                      QStringLiteral("n"), QStringLiteral("120")});
    parser.process(app);

    test::FakeEnvironment env;
    const auto& identity = test::testCertificate(QStringLiteral("server"));
    const QString pemDir = parser.value(QStringLiteral("pem-dir"));
    if (pemDir.isEmpty() || !writeFile(QDir(pemDir).filePath(QStringLiteral("key.pem")), identity.keyPem) ||
        !writeFile(QDir(pemDir).filePath(QStringLiteral("cert.pem")), identity.certificatePem)) {
        std::fprintf(stderr, "cannot write the identity to --pem-dir\n");
        return 2;
    }

    RunningClock clock;
    ServerNotifierOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    ServerStateHolder serverState;
    auto notifier = std::make_unique<ServerNotifier>(serverState, env.environment(), clock, options);
    const quint16 port = test::ServerHarness::freePort();
    try {
        const auto state = test::runTask(notifier->startServer(QStringLiteral("Desk"), port));
        if (!state) {
            std::fprintf(stderr, "server did not start\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server did not start: %s\n", e.what());
        return 1;
    }
    std::printf("port=%u\n", unsigned(port));
    std::fflush(stdout);

    QTimer::singleShot(std::chrono::seconds(parser.value(QStringLiteral("seconds")).toInt()), &app,
                       &QCoreApplication::quit);
    const int code = app.exec();
    // The fake environment keeps every network log line; say how many requests it saw.
    std::printf("served_log_lines=%lld\n", static_cast<long long>(env.networkLog.size()));
    test::runTask(notifier->stopServer());
    return code;
}
