/*
 * Turns raw RGBA bytes into QImage pictures and works out the byte counts and sizes for them.
 * Nothing is kept between calls, and pictureFromRgba relies on swapRedAndBlue for its byte order.
 */
#include "host/taskbar_pictures.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace host {

std::optional<qsizetype> pictureByteCount(qint64 width, qint64 height, qint64 maxSide) {
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) return std::nullopt;
    qint64 count = 0;
    if (__builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, qint64(4), &count) ||
        count > std::numeric_limits<qsizetype>::max())
        return std::nullopt;
    return qsizetype(count);
}

QByteArray swapRedAndBlue(QByteArray pixels) {
    char* data = pixels.data();
    // The bound i + 3 leaves an incomplete last pixel as it is.
    for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) std::swap(data[i], data[i + 2]);
    return pixels;
}

QImage pictureFromRgba(const QByteArray& rgba, int width, int height) {
    // Format_ARGB32 keeps each pixel as one 32-bit word, which in memory on this byte order is
    // blue, green, red, alpha: the BGRA of the swapped bytes.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const QByteArray bgra = swapRedAndBlue(rgba);
    // This QImage only borrows the bytes of bgra, so copy() is needed for the picture to outlive
    // the local array.
    return QImage(reinterpret_cast<const uchar*>(bgra.constData()), width, height, width * 4, QImage::Format_ARGB32).copy();
}

QImage opaque(QImage picture) {
    // The cast to QRgb below needs exactly 32 bits a pixel.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000u;
    }
    return picture;
}

QSize thumbnailSize(QSize art, int maxWidth, int maxHeight) {
    const double scale = std::min(double(maxWidth) / art.width(), double(maxHeight) / art.height());
    const int width = int(scale * art.width() + 0.5);
    const int height = int(scale * art.height() + 0.5);
    // Rounding can give 0 for very flat art: 1000 × 1 into 100 × 100 has scale 0.1, height
    // int(0.6) = 0, raised to 1.
    return QSize(std::min(maxWidth, std::max(width, 1)), std::min(maxHeight, std::max(height, 1)));
}

} // namespace host
