/*
 * Gathers the IPv4 addresses of a resolved peer and orders them by how likely they are to be
 * reachable from here. collectCandidateAddresses filters and deduplicates, and
 * rankCandidateAddresses scores each entry through scoreCandidateAddress and sorts by the result.
 * The results depend on the arguments, with no shared state.
 */
#include "network/mdns/candidate_ranking.h"

#include "network/discovery/ipv4_address.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavrimex {

namespace {

// The index of the first local address that shares the masked bits, or -1.
int firstMatch(quint32 candidate, const QStringList& localIps, quint32 mask) {
    for (int j = 0; j < localIps.size(); ++j) {
        const auto local = parseIpv4(localIps[j]);
        // A local entry that does not parse is passed over but still counts in the index.
        if (local && (*local & mask) == (candidate & mask)) {
            return j;
        }
    }
    return -1;
}

} // namespace

int scoreCandidateAddress(const QString& address, const QStringList& localIps,
                          const std::optional<QString>& knownIp) {
    if (knownIp && address == *knownIp) {
        return 1000;
    }
    if (const auto value = parseIpv4(address)) {
        if (const int j = firstMatch(*value, localIps, 0xFFFFFF00u); j >= 0) {
            return 900 - j;
        }
        if (const int j = firstMatch(*value, localIps, 0xFFFF0000u); j >= 0) {
            return 700 - j;
        }
    }
    if (isPrivateIpv4(address)) {
        return 300;
    }
    if (isLinkLocalIpv4Text(address)) {
        return 100;
    }
    return 0;
}

QStringList collectCandidateAddresses(const std::optional<QString>& ip4Txt,
                                      const QStringList& hostAddresses) {
    QStringList collected;
    auto add = [&](const QString& address) {
        if (isIpv4Text(address) && !collected.contains(address)) {
            collected.append(address);
        }
    };
    if (ip4Txt) {
        for (const auto& piece : ip4Txt->split(u',')) {
            add(piece.trimmed());
        }
    }
    for (const auto& address : hostAddresses) {
        add(address);
    }
    return collected;
}

QStringList rankCandidateAddresses(const QStringList& candidates, const QStringList& localIps,
                                   const std::optional<QString>& knownIp) {
    std::vector<std::pair<int, QString>> scored;
    for (const auto& candidate : candidates) {
        scored.emplace_back(scoreCandidateAddress(candidate, localIps, knownIp), candidate);
    }
    // Stability lets the order of the candidates passed in decide between equal scores.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList ranked;
    for (const auto& entry : scored) {
        ranked.append(entry.second);
    }
    return ranked;
}

} // namespace tavrimex
