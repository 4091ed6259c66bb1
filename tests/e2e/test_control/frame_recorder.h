#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <vector>

class QQuickWindow;

namespace tavrimex::test_control {

// What one recording saw: the time between each two swapped frames, in order.
struct FrameTimes {
    std::vector<double> intervalsMs;
    bool renderThread = false; // the frames were swapped on a render thread of their own
};

// Takes the moment of every frame a Quick window swaps while it records, for the frame-time
// benchmarks (the test build and the benchmarks' own QML runner; the shipped app has none).
// Frames are swapped on the render thread when the renderer has one, so the moments go into
// a preallocated array that only that thread writes while recording is on.
class FrameRecorder final : public QObject {
    Q_OBJECT
public:
    // Owned by the window: frames stop coming with it.
    explicit FrameRecorder(QQuickWindow& window);

    // Starts a recording afresh.
    void start();
    // Ends the recording; also when none runs (then nothing was seen).
    FrameTimes stop();

private:
    void onFrameSwapped();

    // Half a minute at 60 frames a second and then some; frames past it are not recorded.
    static constexpr int kCapacity = 4096;

    std::vector<std::int64_t> m_stampsNs;
    std::atomic<int> m_count{0};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_sawRenderThread{false};
};

} // namespace tavrimex::test_control
