#pragma once

#include "core/records/json_mapping.h"

#include <QDebug>
#include <QString>

namespace tavrimex {

// This installation's identity as stored: the bare base64 bodies of the PKCS#1 private key
// and of the DER certificate, and the certificate's fingerprint (lower-case hex SHA-1).
struct StoredSecurityContext {
    QString privateKey;
    QString certificate;
    QString certificateHash;

    bool operator==(const StoredSecurityContext&) const = default;
};

// "StoredSecurityContext(certificateHash: ...)": the private key and the certificate body
// are never part of a text form, so logging the record cannot leak the key.
QString toString(const StoredSecurityContext& context);
QDebug operator<<(QDebug debug, const StoredSecurityContext& context);

Json toJson(const StoredSecurityContext& context);
StoredSecurityContext storedSecurityContextFromJson(const Json& json);

} // namespace tavrimex
