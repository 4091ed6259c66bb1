/*
 * Copies images into heap buffers and counts the buffers and their bytes until Qt frees them
 * through release(). The two atomics use relaxed order because they are mere statistics that guard
 * no other data; a reader may see one updated before the other.
 */
#include "ui/shared/provided_images.h"

#include <QColorSpace>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tavrimex {

namespace {

std::atomic<qint64> g_count{0};
std::atomic<qint64> g_bytes{0};

// Passed to QImage with the buffer; runs once the image's last copy is destroyed.
struct Buffer {
    uchar* pixels;
    qint64 bytes;
};

void release(void* info) {
    auto* buffer = static_cast<Buffer*>(info);
    g_bytes.fetch_sub(buffer->bytes, std::memory_order_relaxed);
    g_count.fetch_sub(1, std::memory_order_relaxed);
    std::free(buffer->pixels);
    delete buffer;
}

} // namespace

ProvidedImages providedImagesAlive() {
    return {g_count.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

QImage countedProvidedImage(const QImage& image) {
    if (image.isNull()) {
        return image;
    }
    const qint64 bytes = image.sizeInBytes();
    auto* pixels = static_cast<uchar*>(std::malloc(size_t(bytes)));
    if (!pixels) {
        // When the allocation fails, the original goes out uncounted, so the caller still has a
        // picture.
        return image;
    }
    std::memcpy(pixels, image.constBits(), size_t(bytes));
    auto* buffer = new Buffer{pixels, bytes};
    g_count.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(bytes, std::memory_order_relaxed);
    QImage counted(pixels, image.width(), image.height(), image.bytesPerLine(), image.format(), release,
                   buffer);
    // A QImage built over a raw buffer starts with a pixel ratio of 1 and no colour space, so both
    // are carried over.
    counted.setDevicePixelRatio(image.devicePixelRatio());
    counted.setColorSpace(image.colorSpace());
    return counted;
}

} // namespace tavrimex
