#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

namespace app {

// The width and height that the header bytes of a PNG, GIF, WebP or JPEG file claim; none for
// other data or a header not yet whole. A claim only: the picture itself may say otherwise.
std::optional<QSize> imageSize(const QByteArray& bytes);

} // namespace app
