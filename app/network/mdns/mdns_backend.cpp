/*
 * Converts error messages for std::runtime_error and defines the virtual destructors of the mDNS
 * interfaces.
 */
#include "network/mdns/mdns_backend.h"

namespace tavrimex {

MdnsError::MdnsError(const QString& message) : std::runtime_error(message.toStdString()) {}

MdnsBroadcast::~MdnsBroadcast() = default;
MdnsDiscovery::~MdnsDiscovery() = default;
MdnsBackend::~MdnsBackend() = default;

} // namespace tavrimex
