#pragma once

#include "core/identity/pem.h"
#include "core/identity/stored_security_context.h"

#include <QString>

namespace tavrimex {

class PersistenceService;

// Lifetime of a new certificate, from the moment it is made.
inline constexpr int kCertificateValidityDays = 15330;
inline constexpr int kRsaKeyBits = 2048;

// Makes a new identity: a 2048-bit RSA key (exponent 65537, from OpenSSL's CSPRNG seeded by
// the system), a self-signed X.509 v3 certificate with serial 1, subject = issuer =
// CN=commonName with empty O, OU, L, ST and C, valid from now for 15330 days, no
// extensions, signed with SHA-256 with RSA. Throws IdentityError when OpenSSL fails.
StoredSecurityContext createSecurityIdentity(const QString& commonName);

// Outcome of checking a stored identity.
enum class IdentityCheck {
    usable,           // key and certificate parse, belong together, fingerprint matches
    fingerprintFixed, // usable, but the stored fingerprint was wrong; `context` holds the right one
    unusable,         // the key or certificate cannot be parsed or do not belong together
};

struct IdentityCheckResult {
    IdentityCheck check = IdentityCheck::unusable;
    StoredSecurityContext context;
    QString problem; // why it is unusable or was fixed
};

// Parses the stored key and certificate, tests that the key is the certificate's, and
// recomputes the fingerprint from the certificate's bytes.
IdentityCheckResult checkSecurityContext(const StoredSecurityContext& context);

// The stored identity ("key", "cert", "fingerprint"). Throws IdentityError when one is absent.
StoredSecurityContext loadSecurityContext(const PersistenceService& persistence);

} // namespace tavrimex
