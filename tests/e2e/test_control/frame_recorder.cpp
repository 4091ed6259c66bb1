/*
 * Stamps swapped frames into a fixed array and turns the stamps into intervals when the recording
 * ends. onFrameSwapped runs on whichever thread swaps, while start and stop steer it through
 * atomics; m_count says how many stamps are ready to read.
 */
#include "frame_recorder.h"

#include <QQuickWindow>
#include <QThread>

#include <chrono>

namespace tavrimex::test_control {

namespace {

std::int64_t nowNs() {
    // The steady clock does not jump when the system time is set, so differences between stamps
    // hold.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

FrameRecorder::FrameRecorder(QQuickWindow& window) : QObject(&window), m_stampsNs(kCapacity, 0) {
    // Direct: the moment is the swap's, not that of a queued delivery to the GUI thread.
    connect(&window, &QQuickWindow::frameSwapped, this, &FrameRecorder::onFrameSwapped, Qt::DirectConnection);
}

void FrameRecorder::start() {
    m_recording.store(false, std::memory_order_release);
    m_count.store(0, std::memory_order_release);
    m_sawRenderThread.store(false, std::memory_order_relaxed);
    m_recording.store(true, std::memory_order_release);
}

FrameTimes FrameRecorder::stop() {
    m_recording.store(false, std::memory_order_release);
    const int count = m_count.load(std::memory_order_acquire);
    FrameTimes out;
    out.renderThread = m_sawRenderThread.load(std::memory_order_relaxed);
    // Starts at 1 because an interval needs two stamps: 0, 16600000 and 33200000 ns give two
    // intervals of 16.6 ms, and a single frame gives none.
    for (int i = 1; i < count; ++i) {
        out.intervalsMs.push_back(double(m_stampsNs[i] - m_stampsNs[i - 1]) / 1e6);
    }
    return out;
}

void FrameRecorder::onFrameSwapped() {
    if (!m_recording.load(std::memory_order_acquire)) {
        return;
    }
    const int i = m_count.load(std::memory_order_relaxed);
    if (i >= kCapacity) {
        return;
    }
    m_stampsNs[i] = nowNs();
    if (QThread::currentThread() != thread()) {
        m_sawRenderThread.store(true, std::memory_order_relaxed);
    }
    // Raised after the stamp is written; the release pairs with the acquire in stop, so a counted
    // slot is seen filled.
    m_count.store(i + 1, std::memory_order_release);
}

} // namespace tavrimex::test_control
