#include "platform/heap_trimmer.h"

#include "async_test.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

long residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

} // namespace

// What a burst of connections leaves: large blocks, all freed, between small ones that live on
// (the records the burst brought), so free() alone gives nothing back.
TEST(HeapTrimmerTest, GivesTheFreedPagesOfABurstBackOnceQuiet) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs glibc's own allocator";
#else
    constexpr int kBlocks = 1024;
    constexpr std::size_t kBlock = 32 * 1024; // below the size that malloc maps on its own
    std::vector<void*> blocks;
    std::vector<void*> kept;
    blocks.reserve(kBlocks);
    kept.reserve(kBlocks);
    const long before = residentKib();
    for (int i = 0; i < kBlocks; ++i) {
        void* block = std::malloc(kBlock);
        std::memset(block, 0x5a, kBlock);
        blocks.push_back(block);
        kept.push_back(std::malloc(64));
    }
    const long peak = residentKib();
    for (void* block : blocks) {
        std::free(block);
    }
    const long held = residentKib();
    ASSERT_GT(held, 0);
    ASSERT_GE(HeapTrimmer::freeHeapBytes(), kBlocks * kBlock / 2);

    // A quiet period long enough that a loaded machine still reschedules within it.
    HeapTrimmer trimmer(500ms);
    HeapTrimmer tooLittle(500ms, std::size_t(1) << 40);
    trimmer.schedule();
    tooLittle.schedule();
    runLoopFor(10ms);
    trimmer.schedule(); // restarts the quiet period: still one trim
    ASSERT_TRUE(runLoopUntil([&] { return !trimmer.pending() && !tooLittle.pending(); }, 10s));
    EXPECT_EQ(trimmer.trims(), 1);
    EXPECT_EQ(tooLittle.trims(), 0);
    // 32 MiB were freed and still resident; most of it must have left the resident set.
    const long after = residentKib();
    EXPECT_GE(held - before, 24 * 1024) << "before " << before << ", peak " << peak << ", freed " << held;
    EXPECT_LT(after, before + 8 * 1024) << "before " << before << ", peak " << peak << ", freed " << held;
    for (void* small : kept) {
        std::free(small);
    }
#endif
}
