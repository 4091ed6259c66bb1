#pragma once

#include <QNetworkInterface>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

namespace tavrimex {

// The system's MAC list command must not hold up a hello or pairing answer for long.
inline constexpr std::chrono::milliseconds kGetmacTimeout{10000};

// Runs "getmac /fo csv /nh" (no shell) and gives its standard output, a line feed and its
// standard error; "" when it cannot be run. The exit code is not looked at.
QCoro::Task<QString> runGetmac(QString program);
inline QCoro::Task<QString> runGetmac() {
    return runGetmac(QStringLiteral("getmac"));
}

// The hardware addresses of the given interfaces (loopback and virtual ones left out), one
// per line, as text for extractMacAddresses.
QString hardwareAddressText(const QList<QNetworkInterface>& interfaces);

// This computer's MAC addresses: from getmac on Windows, from the interfaces' hardware
// addresses elsewhere. Never fails; an empty list means nothing to share.
QCoro::Task<QStringList> listLocalMacAddresses();

} // namespace tavrimex
