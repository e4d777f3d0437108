/*
 * Tells a picture's format from its leading bytes and turns that into a MIME type. Each test also
 * asks for more bytes than it compares, so a bare signature counts as Other.
 */
#include "ks_core/tags/image_type.h"

namespace ks {

ImageType imageTypeOf(const QByteArray& bytes) {
    if (bytes.size() > 4 && bytes.startsWith("\x89PNG")) return ImageType::Png;
    if (bytes.size() > 3 && bytes.startsWith("\xff\xd8\xff")) return ImageType::Jpeg;
    if (bytes.size() > 6 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))) return ImageType::Gif;
    // RIFF wraps other formats too, so the name after the four size bytes decides: a WAV file has
    // WAVE there and ends as Other.
    if (bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return ImageType::Webp;
    if (bytes.size() > 14 && bytes.startsWith("BM")) return ImageType::Bmp;
    return ImageType::Other;
}

QString imageMime(const QByteArray& bytes) {
    switch (imageTypeOf(bytes)) {
    case ImageType::Png: return QStringLiteral("image/png");
    case ImageType::Gif: return QStringLiteral("image/gif");
    case ImageType::Webp: return QStringLiteral("image/webp");
    case ImageType::Bmp: return QStringLiteral("image/bmp");
    case ImageType::Jpeg:
    case ImageType::Other: break;
    }
    return QStringLiteral("image/jpeg");
}

} // namespace ks
