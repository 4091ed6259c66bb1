#include "platform/heap_trimmer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrimex {

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds quiet, std::size_t threshold)
    : m_quiet(quiet), m_threshold(threshold) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { onQuietEnded(); });
}

void HeapTrimmer::schedule() {
    // Called at the end of every burst, up to once per connection: the running timer is left
    // as it is (a restart takes it out of the event loop's list and puts it back) and, when it
    // fires, waits for what is left of the quiet period since this call.
    m_lastScheduled = std::chrono::steady_clock::now();
    if (!m_timer.isActive()) {
        m_timer.start(m_quiet);
    }
}

void HeapTrimmer::onQuietEnded() {
    const auto quietUntil = m_lastScheduled + m_quiet;
    const auto now = std::chrono::steady_clock::now();
    if (now < quietUntil) {
        m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(quietUntil - now));
        return;
    }
    trim();
}

std::size_t HeapTrimmer::freeHeapBytes() {
#if defined(__GLIBC__)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

void HeapTrimmer::trim() {
#if defined(__GLIBC__)
    // Below the threshold the pages are not worth a walk over the heap.
    if (freeHeapBytes() >= m_threshold) {
        malloc_trim(0);
        ++m_trims;
    }
#endif
}

} // namespace tavrimex
