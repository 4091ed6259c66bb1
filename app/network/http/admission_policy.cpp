/*
 * Chooses whether a new connection gets in and which open one, if one must, gives way.
 * decideAdmission() works on a snapshot and closes nothing itself: it tries its rules in order and
 * returns at the first that applies. StalledAddresses is the separate memory of addresses, with
 * the time passed in by the caller. Both compare addresses through keyOf().
 */
#include "network/http/admission_policy.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace tavrimex {

namespace {

// An address as 16 bytes, IPv4 in its mapped form, so that both forms of one host compare equal.
using AddressKey = std::array<quint8, 16>;

AddressKey keyOf(const QHostAddress& address) {
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    AddressKey key;
    std::copy(std::begin(bytes.c), std::end(bytes.c), key.begin());
    return key;
}

// Connections held by the address of each entry of `open`, in its order. Runs for every
// connection attempt, refused ones included, so it stays well below the cost of accepting.
std::vector<int> countsByAddress(const std::vector<AddressKey>& keys) {
    // Sorting a copy lets each count come from a binary search instead of a full pass per
    // connection, while the result keeps the caller's order: keys A, B, A give 2, 1, 2.
    std::vector<AddressKey> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> counts;
    counts.reserve(keys.size());
    for (const AddressKey& key : keys) {
        const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), key);
        counts.push_back(int(last - first));
    }
    return counts;
}

} // namespace

// At least one entry must fit: with a capacity of 0, record() would look for the oldest entry of
// an empty map and erase its end iterator.
StalledAddresses::StalledAddresses(std::chrono::milliseconds memory, std::size_t capacity)
    : m_memory(memory), m_capacity(std::max<std::size_t>(capacity, 1)) {}

void StalledAddresses::record(const QHostAddress& address, TimePoint now) {
    // Expired entries go first, so a live one is pushed out only when the map is full of live
    // ones.
    for (auto it = m_lastStall.begin(); it != m_lastStall.end();) {
        it = now - it->second >= m_memory ? m_lastStall.erase(it) : std::next(it);
    }
    const Key key = keyOf(address);
    // An address already in the map only has its time renewed, so nothing needs to make room for
    // it.
    if (m_lastStall.size() >= m_capacity && m_lastStall.find(key) == m_lastStall.end()) {
        const auto oldest =
            std::min_element(m_lastStall.begin(), m_lastStall.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        m_lastStall.erase(oldest);
    }
    m_lastStall[key] = now;
}

bool StalledAddresses::contains(const QHostAddress& address, TimePoint now) const {
    const auto it = m_lastStall.find(keyOf(address));
    // Expiry is tested again here because old entries are removed only by record(). An entry
    // exactly `m_memory` old counts as forgotten, as it does there.
    return it != m_lastStall.end() && now - it->second < m_memory;
}

AdmissionDecision decideAdmission(std::span<const OpenConnection> open, const Newcomer& newcomer,
                                  const HttpServerLimits& limits) {
    // `keys`, and later `counts`, run parallel to `open`, so one index serves all three and can be
    // returned as `evict`.
    std::vector<AddressKey> keys;
    keys.reserve(open.size());
    for (const OpenConnection& c : open) {
        keys.push_back(keyOf(c.address));
    }
    const AddressKey newcomerKey = keyOf(newcomer.address);
    // Counts connections already open, without the newcomer. The cap therefore applies even while
    // the server has free places.
    const int own = int(std::count(keys.begin(), keys.end(), newcomerKey));
    if (own >= limits.maxConnectionsPerAddress) {
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (keys[i] == newcomerKey && open[i].phase == ConnectionPhase::idle &&
                open[i].age >= limits.evictionGrace) {
                return {true, i, "too many open connections from one address"};
            }
        }
        return {false, std::nullopt, "too many open connections from one address"};
    }
    if (int(open.size()) < limits.maxConnections) {
        return {true, std::nullopt, ""};
    }

    const std::vector<int> counts = countsByAddress(keys);
    // The heaviest address first; among its connections one not being served, then the oldest
    // (the list is oldest first, so the first found wins a tie).
    std::optional<std::size_t> fairShare;
    const auto ranksAbove = [&](std::size_t i, std::size_t j) {
        if (counts[i] != counts[j]) {
            return counts[i] > counts[j];
        }
        const bool iServed = open[i].phase == ConnectionPhase::busy;
        const bool jServed = open[j].phase == ConnectionPhase::busy;
        return !iServed && jServed;
    };
    for (std::size_t i = 0; i < open.size(); ++i) {
        // The gap of two makes the swap an improvement: 3 against 1 becomes 2 against 2. With a
        // gap of one, 2 against 1 would only turn into 1 against 2, and the loser could take the
        // place straight back.
        if (counts[i] >= own + 2 && (!fairShare || ranksAbove(i, *fairShare))) {
            fairShare = i;
        }
    }
    if (fairShare) {
        return {true, fairShare, "an address holds more than its share of connections"};
    }
    // Placed after the fair-share rule, so a remembered address can still win a place from one
    // that holds clearly more.
    if (newcomer.stalledAddress) {
        return {false, std::nullopt, "too many open connections, and the address left requests unfinished"};
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
        // No address is two or more ahead at this point, so `counts[i] > own` means exactly one
        // more. Addresses level with the newcomer are left alone.
        if (counts[i] > own && open[i].stalledAddress && open[i].phase != ConnectionPhase::busy) {
            return {true, i, "too many open connections; an address that left requests unfinished gives way"};
        }
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
        const OpenConnection& c = open[i];
        const bool unused = (c.phase == ConnectionPhase::idle && c.age >= limits.evictionGrace) ||
                            (c.phase == ConnectionPhase::reading && c.requestAge >= limits.stalledRequestAge);
        if (counts[i] > own && unused) {
            return {true, i, "too many open connections"};
        }
    }
    return {false, std::nullopt, "too many open connections"};
}

} // namespace tavrimex
