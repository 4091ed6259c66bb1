/*
 * Makes a key and certificate by running openssl into a temporary folder, then loads both into
 * memory and caches them by common name. The files vanish with the folder when the function
 * returns, so the result holds their contents rather than paths.
 */
#include "test_certificate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace tavrimex::test {

const TestCertificate& testCertificate(const QString& commonName) {
    static QHash<QString, TestCertificate> cache;
    auto it = cache.find(commonName);
    // Only complete results are inserted, so a call that threw leaves no entry and the next one
    // tries again.
    if (it != cache.end()) {
        return *it;
    }
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath,
                   QStringLiteral("-out"), certPath, QStringLiteral("-days"), QStringLiteral("30"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName});
    // waitForFinished also returns false when openssl could not be started, so a missing tool ends
    // up here too.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl could not make a test certificate: " +
                                 openssl.readAllStandardError().toStdString());
    }
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("test certificate files missing");
    }
    TestCertificate c;
    c.keyPem = keyFile.readAll();
    c.certificatePem = certFile.readAll();
    // The key was written without a passphrase (-nodes), so none is passed here.
    c.key = QSslKey(c.keyPem, QSsl::Rsa, QSsl::Pem);
    c.certificate = QSslCertificate(c.certificatePem, QSsl::Pem);
    // SHA-1 yields 20 bytes, hence 40 hex digits without separators.
    c.fingerprint = QString::fromLatin1(c.certificate.digest(QCryptographicHash::Sha1).toHex());
    return *cache.insert(commonName, c);
}

} // namespace tavrimex::test
