#include "core/identity/pem.h"
#include "core/identity/security_identity.h"
#include "core_test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslKey>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

TEST(IdentityTest, NewCertificateIsWhatPeersAndTlsExpect) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const StoredSecurityContext identity = createSecurityIdentity(QStringLiteral("Tavrimex Ünï"));

    const QList<QSslCertificate> certs =
        QSslCertificate::fromData(certificateToPem(identity.certificate).toLatin1());
    ASSERT_EQ(certs.size(), 1);
    const QSslCertificate& cert = certs.first();
    EXPECT_EQ(QString::fromLatin1(cert.digest(QCryptographicHash::Sha1).toHex()), identity.certificateHash);
    EXPECT_EQ(identity.certificateHash, identity.certificateHash.toLower());
    EXPECT_EQ(identity.certificateHash.size(), 40);
    EXPECT_EQ(cert.subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("Tavrimex Ünï")});
    EXPECT_EQ(cert.issuerInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("Tavrimex Ünï")});
    EXPECT_EQ(cert.version(), QByteArray("3"));
    EXPECT_EQ(cert.serialNumber(), QByteArray("01"));
    EXPECT_TRUE(cert.extensions().isEmpty());
    EXPECT_GE(cert.effectiveDate(), before);
    EXPECT_EQ(cert.effectiveDate().toUTC().daysTo(cert.expiryDate().toUTC()), kCertificateValidityDays);

    const QSslKey key(privateKeyToPem(identity.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem,
                      QSsl::PrivateKey);
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(key.length(), 2048);
    EXPECT_EQ(cert.publicKey().toDer().size() > 0, true);
    EXPECT_EQ(checkSecurityContext(identity).check, IdentityCheck::usable);

    // No line breaks in the stored bodies.
    EXPECT_FALSE(identity.privateKey.contains(QLatin1Char('\n')));
    EXPECT_FALSE(identity.certificate.contains(QLatin1Char('\n')));
}

TEST(IdentityTest, OpensslCommandLineAcceptsCertificateAndKey) {
    const StoredSecurityContext& identity = sharedIdentity();
    QTemporaryFile certFile;
    QTemporaryFile keyFile;
    ASSERT_TRUE(certFile.open() && keyFile.open());
    certFile.write(certificateToPem(identity.certificate).toLatin1());
    keyFile.write(privateKeyToPem(identity.privateKey).toLatin1() + "\n");
    certFile.close();
    keyFile.close();

    QProcess x509;
    x509.start(QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-in"), certFile.fileName(), QStringLiteral("-noout"),
                QStringLiteral("-text"), QStringLiteral("-fingerprint"), QStringLiteral("-sha1")});
    ASSERT_TRUE(x509.waitForFinished(10000));
    ASSERT_EQ(x509.exitCode(), 0) << x509.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(x509.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("sha256WithRSAEncryption")));
    EXPECT_TRUE(text.contains(QStringLiteral("Version: 3")));
    QString expected;
    for (int i = 0; i < 40; i += 2) {
        expected += (i ? QStringLiteral(":") : QString()) + identity.certificateHash.mid(i, 2).toUpper();
    }
    EXPECT_TRUE(text.contains(expected)) << text.toStdString();

    QProcess rsa;
    rsa.start(QStringLiteral("openssl"), {QStringLiteral("rsa"), QStringLiteral("-in"), keyFile.fileName(),
                                          QStringLiteral("-check"), QStringLiteral("-noout")});
    ASSERT_TRUE(rsa.waitForFinished(10000));
    EXPECT_EQ(rsa.exitCode(), 0) << rsa.readAllStandardError().toStdString();
    EXPECT_TRUE(
        privateKeyToPem(identity.privateKey).startsWith(QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n")));
}

TEST(IdentityTest, FingerprintIgnoresTheLineForm) {
    const StoredSecurityContext& identity = sharedIdentity();
    const QString crlf = certificateToPem(identity.certificate);
    QString lf = crlf;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(certificateFingerprint(crlf), identity.certificateHash);
    EXPECT_EQ(certificateFingerprint(lf), identity.certificateHash);
    EXPECT_EQ(certificateFingerprint(identity.certificate), identity.certificateHash);
    EXPECT_THROW(certificateFingerprint(QStringLiteral("not base64 !")), IdentityError);
}

TEST(IdentityTest, PemRebuildsAndChunks) {
    struct Case {
        int length;
        QStringList expectedLines;
    };
    const QString b64 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int length : {0, 1, 63, 64, 65, 128, 200}) {
        SCOPED_TRACE(length);
        QString body;
        while (body.size() < length) {
            body += b64;
        }
        body.truncate(length);
        EXPECT_EQ(pemBody(certificateToPem(body)), body);
        EXPECT_EQ(pemBody(privateKeyToPem(body)), body);
        const QStringList chunks = splitIntoChunks(body, 64);
        EXPECT_EQ(chunks.size(), (length + 63) / 64);
        EXPECT_EQ(chunks.join(QString()), body);
        for (const QString& chunk : chunks) {
            EXPECT_FALSE(chunk.isEmpty());
            EXPECT_LE(chunk.size(), 64);
        }
    }
    EXPECT_EQ(splitIntoChunks(QString(65, QLatin1Char('A')), 64).last(), QStringLiteral("A"));
    EXPECT_EQ(certificateToPem(QString()),
              QStringLiteral("-----BEGIN CERTIFICATE-----\n\n-----END CERTIFICATE-----"));
    const QString cert = certificateToPem(QString(70, QLatin1Char('A')));
    EXPECT_EQ(cert, QStringLiteral("-----BEGIN CERTIFICATE-----\n") + QString(64, QLatin1Char('A')) +
                        QStringLiteral("\r\nAAAAAA\n-----END CERTIFICATE-----"));
    EXPECT_EQ(privateKeyToPem(QString(70, QLatin1Char('A'))),
              QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n") + QString(64, QLatin1Char('A')) +
                  QStringLiteral("\nAAAAAA\n-----END RSA PRIVATE KEY-----"));
}

TEST(IdentityTest, CheckFindsWrongFingerprintsAndUnusableParts) {
    const StoredSecurityContext& good = sharedIdentity();
    const StoredSecurityContext other = createSecurityIdentity(QStringLiteral("Other"));

    StoredSecurityContext upper = good;
    upper.certificateHash = good.certificateHash.toUpper();
    StoredSecurityContext wrong = good;
    wrong.certificateHash = QString(40, QLatin1Char('0'));
    for (const auto& c : {upper, wrong}) {
        const IdentityCheckResult r = checkSecurityContext(c);
        EXPECT_EQ(r.check, IdentityCheck::fingerprintFixed);
        EXPECT_EQ(r.context.certificateHash, good.certificateHash);
    }

    StoredSecurityContext garbageKey = good;
    garbageKey.privateKey = QStringLiteral("AAAA");
    StoredSecurityContext garbageCert = good;
    garbageCert.certificate = QStringLiteral("%%%");
    StoredSecurityContext mismatched = good;
    mismatched.privateKey = other.privateKey;
    for (const auto& c : {garbageKey, garbageCert, mismatched}) {
        EXPECT_EQ(checkSecurityContext(c).check, IdentityCheck::unusable);
    }
}

TEST(IdentityTest, TextFormNeverShowsTheKey) {
    const StoredSecurityContext& identity = sharedIdentity();
    const QString text = toString(identity);
    EXPECT_EQ(text,
              QStringLiteral("StoredSecurityContext(certificateHash: %1)").arg(identity.certificateHash));
    QString debugText;
    QDebug(&debugText) << identity;
    EXPECT_FALSE(debugText.contains(identity.privateKey.left(32)));
    EXPECT_FALSE(debugText.contains(identity.certificate.left(32)));
    EXPECT_TRUE(debugText.contains(identity.certificateHash));
}
