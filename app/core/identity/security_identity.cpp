/*
 * Makes, checks and loads the RSA key and self-signed certificate that identify this installation.
 * createSecurityIdentity returns both as bare bodies together with the fingerprint,
 * checkSecurityContext decodes such a set and compares its parts, and loadSecurityContext only
 * fetches the three texts. Failures raised through ensure are IdentityErrors, which
 * checkSecurityContext turns into a result instead of passing them on. Neither creating nor
 * checking writes to the store; saving the returned context is up to the caller.
 */
#include "core/identity/security_identity.h"

#include "core/identity/openssl_ptr.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/store_keys.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <array>

namespace tavrimex {

using namespace openssl;

namespace {

// Reports the earliest error in OpenSSL's queue and drops the rest, so that a later failure is not
// described by a stale entry. A code of 0 means that the queue was empty.
QString opensslError(const char* step) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return QStringLiteral("%1 failed").arg(QString::fromLatin1(step));
    }
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(step), QString::fromLatin1(text.data()));
}

void ensure(bool ok, const char* step) {
    if (!ok) {
        throw IdentityError(opensslError(step));
    }
}

QString bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer and has no terminating zero, so the size is passed and
    // the text copied.
    return QString::fromLatin1(data, qsizetype(size));
}

// Name attributes as UTF8String, written directly so that the empty texts are kept as
// they are (the string table would refuse an empty country code).
void addNameEntry(X509_NAME* name, int nid, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    X509NameEntryPtr entry(X509_NAME_ENTRY_create_by_NID(
        nullptr, nid, V_ASN1_UTF8STRING, reinterpret_cast<const unsigned char*>(utf8.constData()),
        int(utf8.size())));
    ensure(entry != nullptr, "X509_NAME_ENTRY_create_by_NID");
    // -1 appends at the end. The name takes a copy, so entry still frees its own object.
    ensure(X509_NAME_add_entry(name, entry.get(), -1, 0) == 1, "X509_NAME_add_entry");
}

// Never ask for a pass phrase: the stored key is not encrypted, and nothing may prompt on a
// console from inside the app.
int noPassphrase(char*, int, int, void*) {
    return 0;
}

PkeyPtr parsePrivateKey(const QString& body) {
    const QByteArray pem = privateKeyToPem(body).toLatin1();
    // The BIO reads from pem without copying it; pem is declared first and so outlives it.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    ensure(bio != nullptr, "BIO_new_mem_buf");
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    ensure(key != nullptr, "reading the private key");
    // privateKeyToPem puts the RSA label on whatever body it gets, so the type is checked on the
    // decoded key.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        throw IdentityError(QStringLiteral("the private key is not an RSA key"));
    }
    return key;
}

X509Ptr parseCertificate(const QString& body) {
    const QByteArray der = certificateDer(body);
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves the pointer it is given past what it read, hence a separate cursor.
    X509Ptr cert(d2i_X509(nullptr, &cursor, long(der.size())));
    ensure(cert != nullptr, "reading the certificate");
    return cert;
}

} // namespace

StoredSecurityContext createSecurityIdentity(const QString& commonName) {
    PkeyPtr key(EVP_RSA_gen(kRsaKeyBits)); // public exponent 65537
    ensure(key != nullptr, "EVP_RSA_gen");

    X509Ptr cert(X509_new());
    ensure(cert != nullptr, "X509_new");
    ensure(X509_set_version(cert.get(), X509_VERSION_3) == 1, "X509_set_version");
    ensure(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "ASN1_INTEGER_set");

    X509NamePtr name(X509_NAME_new());
    ensure(name != nullptr, "X509_NAME_new");
    addNameEntry(name.get(), NID_commonName, commonName);
    addNameEntry(name.get(), NID_organizationName, QString());
    addNameEntry(name.get(), NID_organizationalUnitName, QString());
    addNameEntry(name.get(), NID_localityName, QString());
    addNameEntry(name.get(), NID_stateOrProvinceName, QString());
    addNameEntry(name.get(), NID_countryName, QString());
    // The same name as subject and issuer marks the certificate as self-issued. Both calls copy
    // it, so it can serve twice and is still freed here.
    ensure(X509_set_subject_name(cert.get(), name.get()) == 1, "X509_set_subject_name");
    ensure(X509_set_issuer_name(cert.get(), name.get()) == 1, "X509_set_issuer_name");

    ensure(X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) != nullptr, "X509_gmtime_adj");
    ensure(X509_time_adj_ex(X509_getm_notAfter(cert.get()), kCertificateValidityDays, 0, nullptr) != nullptr,
           "X509_time_adj_ex");
    ensure(X509_set_pubkey(cert.get(), key.get()) == 1, "X509_set_pubkey");
    // Signing comes last because the signature covers the fields set above; after a later change
    // it would not verify. X509_sign returns the signature's length, so success is a value above
    // 0, not exactly 1.
    ensure(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "X509_sign");

    BioPtr certBio(BIO_new(BIO_s_mem()));
    ensure(certBio != nullptr && PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "PEM_write_bio_X509");
    // The traditional form of an RSA key is PKCS#1 ("RSA PRIVATE KEY").
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    ensure(keyBio != nullptr && PEM_write_bio_PrivateKey_traditional(keyBio.get(), key.get(), nullptr,
                                                                     nullptr, 0, nullptr, nullptr) == 1,
           "PEM_write_bio_PrivateKey_traditional");

    const QString certPem = bioText(certBio.get());
    StoredSecurityContext context;
    context.privateKey = pemBody(bioText(keyBio.get()));
    context.certificate = pemBody(certPem);
    context.certificateHash = certificateFingerprint(certPem);
    return context;
}

IdentityCheckResult checkSecurityContext(const StoredSecurityContext& context) {
    IdentityCheckResult result;
    result.context = context;
    try {
        PkeyPtr key = parsePrivateKey(context.privateKey);
        X509Ptr cert = parseCertificate(context.certificate);
        if (X509_check_private_key(cert.get(), key.get()) != 1) {
            // A mismatch leaves entries in OpenSSL's queue; without clearing, they could turn up
            // in the message of a later failure.
            ERR_clear_error();
            result.problem = QStringLiteral("the private key does not belong to the certificate");
            return result;
        }
        const QString computed = certificateFingerprint(context.certificate);
        // The comparison is exact: a stored hash in upper case counts as different and is replaced
        // by the lower-case one, in the returned copy only.
        if (computed != context.certificateHash) {
            result.check = IdentityCheck::fingerprintFixed;
            result.context.certificateHash = computed;
            result.problem = QStringLiteral("the stored fingerprint does not match the certificate");
            return result;
        }
        result.check = IdentityCheck::usable;
        return result;
    } catch (const IdentityError& e) {
        result.problem = QString::fromUtf8(e.what());
        return result;
    }
}

StoredSecurityContext loadSecurityContext(const PersistenceService& persistence) {
    using namespace store_keys;
    const SettingsStore& store = persistence.store();
    const auto key = store.getString(QString::fromLatin1(kPrivateKey));
    const auto cert = store.getString(QString::fromLatin1(kCertificate));
    const auto fingerprint = store.getString(QString::fromLatin1(kFingerprint));
    // One missing text is enough to refuse the set. Whether the three fit together is
    // checkSecurityContext's question.
    if (!key || !cert || !fingerprint) {
        throw IdentityError(QStringLiteral("the settings store holds no complete identity"));
    }
    // Filled by position: the order must follow the fields of StoredSecurityContext, and swapped
    // texts would still compile.
    return {*key, *cert, *fingerprint};
}

} // namespace tavrimex
