// One received UDP announcement, for each kind a listener sees often.
#include "network/discovery/multicast_announcement.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tavrimex;

// The receiver's own id, handed to each parse; kPeer differs from it, so a datagram built with
// kPeer comes from another device.
const QString kOwn = QStringLiteral("00112233445566778899aabbccddeeff00112233");
const QString kPeer = QStringLiteral("fedcba9876543210fedcba9876543210fedcba98");

void BM_AnnouncementParseEndpoint(benchmark::State& state) {
    // Built outside the loop, so only the parse is timed.
    const QByteArray datagram = buildAnnouncement(kPeer, 41285);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseAnnouncement(datagram, kOwn));
    }
}
BENCHMARK(BM_AnnouncementParseEndpoint);

// The sender is the receiver itself, as when a listener hears its own multicast.
void BM_AnnouncementParseOwn(benchmark::State& state) {
    const QByteArray datagram = buildAnnouncement(kOwn, 41285);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseAnnouncement(datagram, kOwn));
    }
}
BENCHMARK(BM_AnnouncementParseOwn);

void BM_AnnouncementParseExit(benchmark::State& state) {
    // No port is given; sender and receiver match the endpoint run, so the two times compare
    // directly.
    const QByteArray datagram = buildAnnouncement(kPeer, std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseAnnouncement(datagram, kOwn));
    }
}
BENCHMARK(BM_AnnouncementParseExit);

void BM_AnnouncementBuild(benchmark::State& state) {
    for (auto _ : state) {
        // The build is inside the loop here and is what gets timed.
        benchmark::DoNotOptimize(buildAnnouncement(kPeer, 41285));
    }
}
BENCHMARK(BM_AnnouncementBuild);

} // namespace
