#pragma once

#include <QTimer>

#include <chrono>
#include <cstddef>

namespace tavrimex {

// Hands the heap's free pages back to the system a moment after a burst of work has ended.
//
// A burst of TLS connections (a newcomer announcing itself to a link of a hundred peers, or a
// hundred peers answering one) needs tens of kilobytes per connection at once; once they are
// closed, almost all of it is free again, but glibc keeps the pages of free blocks that lie
// below blocks still in use, so the resident size stays at the burst's peak for the life of
// the process. schedule() after such work; once nothing has scheduled again for the quiet
// period, and when the heap holds at least the threshold of free memory, the free pages are
// given back (malloc_trim). Where the C library has no such call this does nothing.
class HeapTrimmer {
public:
    static constexpr std::chrono::milliseconds kQuiet{2000};
    static constexpr std::size_t kThreshold = 512 * 1024;

    explicit HeapTrimmer(std::chrono::milliseconds quiet = kQuiet, std::size_t threshold = kThreshold);
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // Work that held memory for a while has ended; each call restarts the quiet period.
    void schedule();
    bool pending() const { return m_timer.isActive(); }
    // How often free pages were given back (for tests and diagnostics).
    int trims() const { return m_trims; }

    // Free bytes that the heap keeps for later allocations; 0 where that is not known.
    static std::size_t freeHeapBytes();

private:
    void onQuietEnded();
    void trim();

    QTimer m_timer;
    std::chrono::milliseconds m_quiet;
    std::chrono::steady_clock::time_point m_lastScheduled;
    std::size_t m_threshold;
    int m_trims = 0;
};

} // namespace tavrimex
