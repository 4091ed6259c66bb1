/*
 * Gives OpenSSL handles a single owner, so that they are freed on every way out of a scope, a
 * thrown exception included. Pass get() to calls that only use a handle and release() to calls
 * that take it over.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace tavrimex::openssl {

// OpenSSL objects owned through their own free functions.
struct BioFree {
    // Frees a whole chain of BIOs, where BIO_free would free one.
    void operator()(BIO* p) const { BIO_free_all(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct X509NameFree {
    void operator()(X509_NAME* p) const { X509_NAME_free(p); }
};
struct X509NameEntryFree {
    void operator()(X509_NAME_ENTRY* p) const { X509_NAME_ENTRY_free(p); }
};

using BioPtr = std::unique_ptr<BIO, BioFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using X509NamePtr = std::unique_ptr<X509_NAME, X509NameFree>;
using X509NameEntryPtr = std::unique_ptr<X509_NAME_ENTRY, X509NameEntryFree>;

} // namespace tavrimex::openssl
