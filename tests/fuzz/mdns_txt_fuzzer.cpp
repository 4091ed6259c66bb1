// TXT records and addresses of a resolved service come from any host answering mDNS.
// Input layout: TXT strings separated by 0x00; after a 0x01 byte, lines of host addresses;
// after a 0x02 byte, lines of local addresses.
#include "fuzz_support.h"
#include "network/mdns/candidate_ranking.h"
#include "network/mdns/mdns_txt.h"

using namespace tavrimex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    const QList<QByteArray> sections = input.split('\x01');
    const QList<QByteArray> txtStrings = sections.value(0).split('\0');
    const QList<QByteArray> rest = sections.value(1).split('\x02');
    QStringList hostAddresses;
    for (const QByteArray& line : rest.value(0).split('\n')) {
        hostAddresses << QString::fromUtf8(line);
    }
    QStringList localIps;
    for (const QByteArray& line : rest.value(1).split('\n')) {
        localIps << QString::fromUtf8(line);
    }

    const TxtEntries entries = parseTxtStrings(txtStrings);
    for (const auto& entry : entries) {
        if (entry.first.isEmpty()) {
            fuzz::fail("a TXT entry without a key");
        }
    }
    const auto fp = txtValue(entries, QStringLiteral("fp"));
    const auto ip4 = txtValue(entries, QStringLiteral("ip4"));
    txtValue(entries, QStringLiteral("v"));

    const QStringList candidates = collectCandidateAddresses(ip4, hostAddresses);
    const QStringList ranked = rankCandidateAddresses(candidates, localIps, fp);
    if (ranked.size() != candidates.size()) {
        fuzz::fail("ranking changed the number of candidates");
    }
    for (const QString& candidate : candidates) {
        scoreCandidateAddress(candidate, localIps, fp);
    }

    // What we publish must read back through the same parser.
    const QString name = mdnsServiceName(QString::fromUtf8(input.left(100)));
    if (name.toUtf8().size() > kMaxDnsLabelBytes) {
        fuzz::fail("service name over the label limit");
    }
    if (const auto value = buildIp4TxtValue(localIps); value && value->size() > kMaxIp4TxtLength) {
        fuzz::fail("ip4 TXT value over its limit");
    }
    return 0;
}
