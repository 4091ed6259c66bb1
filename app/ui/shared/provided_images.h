#pragma once

#include <QImage>

namespace tavrimex {

// What the app's image providers made and is still alive somewhere (Qt Quick's pixmap store,
// an item, a texture waiting for its upload): the providers keep no cache of their own, so
// this is what the toolkit holds of theirs. Counted from any thread.
struct ProvidedImages {
    qint64 count = 0;
    qint64 bytes = 0;
};
ProvidedImages providedImagesAlive();

// The image as a provider hands it out: the same pixels in a buffer of their own, counted
// until the last copy of the image goes. A null image stays null.
QImage countedProvidedImage(const QImage& image);

} // namespace tavrimex
