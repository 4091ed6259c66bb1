/*
 * Converts between PEM text and its bare base64 body, and derives the certificate's fingerprint.
 * pemBody strips the frame and framed puts one back; certificateDer accepts either form because it
 * runs pemBody first, and certificateFingerprint hashes the bytes it returns.
 */
#include "core/identity/pem.h"

#include <QCryptographicHash>

namespace tavrimex {

namespace {

constexpr int kPemLineLength = 64;

QString framed(const QString& label, const QString& body, const QString& separator) {
    return QStringLiteral("-----BEGIN %1-----\n").arg(label) +
           splitIntoChunks(body, kPemLineLength).join(separator) +
           QStringLiteral("\n-----END %1-----").arg(label);
}

} // namespace

QString pemBody(const QString& pem) {
    QString text = pem;
    // A carriage return left at a line end would get into the body and fail the strict decoding in
    // certificateDer.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString body;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QStringLiteral("-----"))) {
            continue;
        }
        body += line;
    }
    return body;
}

QStringList splitIntoChunks(const QString& text, int n) {
    QStringList pieces;
    // With a step of zero or less the loop below would never end.
    if (n <= 0) {
        if (!text.isEmpty()) {
            pieces.push_back(text);
        }
        return pieces;
    }
    for (qsizetype start = 0; start < text.size(); start += n) {
        pieces.push_back(text.mid(start, n));
    }
    return pieces;
}

QString certificateToPem(const QString& body) {
    return framed(QStringLiteral("CERTIFICATE"), body, QStringLiteral("\r\n"));
}

QString privateKeyToPem(const QString& body) {
    return framed(QStringLiteral("RSA PRIVATE KEY"), body, QStringLiteral("\n"));
}

QByteArray certificateDer(const QString& pemOrBody) {
    const QString body = pemBody(pemOrBody);
    // Foreign characters are an error here instead of being skipped. An empty text decodes to no
    // bytes without an error, hence the second test.
    const auto decoded =
        QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        throw IdentityError(QStringLiteral("the certificate is not valid base64"));
    }
    return decoded.decoded;
}

QString certificateFingerprint(const QString& pemOrBody) {
    return QString::fromLatin1(
        QCryptographicHash::hash(certificateDer(pemOrBody), QCryptographicHash::Sha1).toHex());
}

QString normalizeFingerprint(const QString& fingerprint) {
    // Only case and outer blanks change: " AB:CD " becomes "ab:cd".
    return fingerprint.trimmed().toLower();
}

} // namespace tavrimex
