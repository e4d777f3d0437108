#pragma once

#include <QByteArray>
#include <QString>

namespace ks {

// The kind of a picture, told by its own leading bytes.
enum class ImageType { Jpeg, Png, Gif, Bmp, Webp, Other };

ImageType imageTypeOf(const QByteArray& bytes);

// The MIME type of a picture: "image/png", "image/gif", "image/webp" or "image/bmp" when its bytes
// say so, else "image/jpeg".
QString imageMime(const QByteArray& bytes);

} // namespace ks
