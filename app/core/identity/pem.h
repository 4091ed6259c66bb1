#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tavrimex {

// A key or certificate text that cannot be decoded or used.
class IdentityError : public std::runtime_error {
public:
    explicit IdentityError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The bare base64 body of a PEM text: marker lines, empty lines and line breaks (LF or
// CR LF) removed. A bare body passes through unchanged.
QString pemBody(const QString& pem);

// Consecutive pieces of n characters, the last holding the rest; an empty text gives none.
QStringList splitIntoChunks(const QString& text, int n);

// PEM rebuilt from a stored body: 64-character lines, CR LF between the certificate's
// lines and LF between the key's, LF around them, no line break after the end line.
QString certificateToPem(const QString& body);
QString privateKeyToPem(const QString& body);

// The DER bytes of a certificate given as PEM text or bare body. Throws IdentityError on
// text that is not base64.
QByteArray certificateDer(const QString& pemOrBody);

// Lower-case hex SHA-1 of the certificate's DER bytes (40 characters). Throws IdentityError
// on text that is not base64.
QString certificateFingerprint(const QString& pemOrBody);

// A fingerprint from outside (a peer, a file, the user) in the one form it has by
// definition: lower-case hex, surrounding blanks removed. Exact and case-free comparisons
// then agree.
QString normalizeFingerprint(const QString& fingerprint);

} // namespace tavrimex
