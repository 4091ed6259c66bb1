// UDP announcements come from anyone on the LAN. Parsing never throws, and what it accepts
// is consistent: an endpoint has a port in 1..65535, and a built announcement reads back.
#include "fuzz_support.h"
#include "network/discovery/multicast_announcement.h"

using namespace tavrimex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray datagram = fuzz::bytesOf(data, size);
    const QString own = QStringLiteral("00112233445566778899aabbccddeeff00112233");
    const ParsedAnnouncement parsed = parseAnnouncement(datagram, own);
    if (parsed.kind == ParsedAnnouncement::Kind::endpoint) {
        if (parsed.port < 1 || parsed.port > 65535) {
            fuzz::fail("endpoint with a port outside 1..65535");
        }
        if (parsed.fingerprint == own) {
            fuzz::fail("our own announcement was taken as a peer");
        }
        const ParsedAnnouncement again =
            parseAnnouncement(buildAnnouncement(parsed.fingerprint, parsed.port), own);
        if (again.kind != ParsedAnnouncement::Kind::endpoint || again.port != parsed.port ||
            again.fingerprint != parsed.fingerprint) {
            fuzz::fail("a rebuilt announcement reads differently");
        }
    }
    return 0;
}
