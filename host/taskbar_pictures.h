#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace host {

// The byte count of a width × height picture of 4 bytes a pixel; none when a side is not
// positive or larger than maxSide, so that the count never overflows.
std::optional<qsizetype> pictureByteCount(qint64 width, qint64 height, qint64 maxSide);

// The bytes with the first and third byte of every 4-byte pixel swapped (RGBA to BGRA and back).
QByteArray swapRedAndBlue(QByteArray pixels);

// A picture of RGBA bytes, rows top-down; the bytes must hold exactly width × height pixels.
QImage pictureFromRgba(const QByteArray& rgba, int width, int height);

// The same picture with every pixel fully opaque.
QImage opaque(QImage picture);

// The size that fits art into a thumbnail of at most maxWidth × maxHeight, keeping its shape
// (each side rounded, at least 1).
QSize thumbnailSize(QSize art, int maxWidth, int maxHeight);

} // namespace host
