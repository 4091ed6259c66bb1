#include "platform/heap_trimmer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrimex {

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds quiet, std::size_t threshold) : m_threshold(threshold) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(quiet);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { trim(); });
}

void HeapTrimmer::schedule() {
    m_timer.start();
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
