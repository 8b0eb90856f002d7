#pragma once
// Moving pixels between our Image and QImage (both RGBA, premultiplied).
#include <QImage>

#include <cstring>
#include <vector>

#include "platform/image.h"

namespace pawlane {

// Borrows the pixels; callers keep `image` alive while the QImage is used.
inline QImage wrap(const Image& image) {
    return QImage(image.data(), image.width(), image.height(), image.width() * 4,
                  QImage::Format_RGBA8888_Premultiplied);
}

// Copies a QImage already in Format_RGBA8888_Premultiplied.
inline Image imageFrom(const QImage& q) {
    std::vector<std::uint8_t> bytes(std::size_t(q.width()) * q.height() * 4);
    for (int y = 0; y < q.height(); ++y)
        std::memcpy(bytes.data() + std::size_t(y) * q.width() * 4, q.constScanLine(y), std::size_t(q.width()) * 4);
    return Image(q.width(), q.height(), std::move(bytes));
}

}  // namespace pawlane
