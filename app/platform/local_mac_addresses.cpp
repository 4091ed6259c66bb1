/*
 * Gathers text that contains this computer's MAC addresses and lets extractMacAddresses pick them
 * out. On Windows the text is what getmac prints; elsewhere it is built from the network
 * interfaces, so one parser serves both. A command that cannot start or overruns its deadline
 * gives empty text.
 */
#include "platform/local_mac_addresses.h"

#include "core/records/mac_address.h"

#include <QProcess>

#include "core/async/event_waiter.h"

#include <QDeadlineTimer>

#include <memory>

namespace tavrimex {

QCoro::Task<QString> runGetmac(QString program) {
    QProcess process;
    EventWaiter waiter;
    bool finished = false;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &process, [&] {
        finished = true;
        waiter.notify();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [&](QProcess::ProcessError error) {
        // QProcess sends no finished signal after a failed start, so this error has to end the
        // wait by itself. Other errors merely wake the loop, which tests its flags again.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
        }
        waiter.notify();
    });
    process.start(program, {QStringLiteral("/fo"), QStringLiteral("csv"), QStringLiteral("/nh")},
                  QIODevice::ReadOnly);
    const QDeadlineTimer deadline(kGetmacTimeout);
    // The flags, not the wake-up, decide when to stop. A start that fails inside start() has set
    // its flag already, and the loop is then skipped.
    while (!finished && !failedToStart) {
        if (deadline.hasExpired()) {
            process.kill();
            co_return QString();
        }
        co_await waiter.wait(remainingFor(deadline));
    }
    if (failedToStart) {
        co_return QString();
    }
    // The line feed keeps the last word of one stream from running into the first of the other.
    co_return QString::fromLocal8Bit(process.readAllStandardOutput()) + QLatin1Char('\n') +
        QString::fromLocal8Bit(process.readAllStandardError());
}

QString hardwareAddressText(const QList<QNetworkInterface>& interfaces) {
    QStringList lines;
    for (const QNetworkInterface& interface : interfaces) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack) ||
            interface.type() == QNetworkInterface::Loopback ||
            interface.type() == QNetworkInterface::Virtual) {
            continue;
        }
        lines.append(interface.hardwareAddress());
    }
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QStringList> listLocalMacAddresses() {
#ifdef Q_OS_WIN
    const QString text = co_await runGetmac();
    co_return extractMacAddresses(text);
#else
    co_return extractMacAddresses(hardwareAddressText(QNetworkInterface::allInterfaces()));
#endif
}

} // namespace tavrimex
