#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace tavrimex::test {

// A throw-away RSA key and self-signed certificate for TLS tests, made with the openssl
// command line tool (tests only; the app makes its identity itself).
struct TestCertificate {
    QByteArray keyPem;
    QByteArray certificatePem;
    QSslKey key;
    QSslCertificate certificate;
    // Lower-case hex SHA-1 of the DER certificate.
    QString fingerprint;
};

// Cached per process and common name, so a suite pays for key generation once per name.
const TestCertificate& testCertificate(const QString& commonName = QStringLiteral("tavrimex-test"));

} // namespace tavrimex::test
