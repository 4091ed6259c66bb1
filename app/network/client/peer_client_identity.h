#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace tavrimex {

// The key and certificate this installation presents when a peer's server asks for a
// client certificate.
struct PeerClientIdentity {
    QSslKey privateKey;
    QSslCertificate certificate;
};

} // namespace tavrimex
