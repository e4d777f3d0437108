/*
 * Checks that imageMime names a picture's type from its leading bytes, and that it falls back to
 * image/jpeg for bytes it does not know.
 */
#include "ks_core/tags/image_type.h"

#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {

// Qt itself writes this small picture, so the BMP header is a real one.
QByteArray encoded(const char* format) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(ImageMime, isToldByThePicturesOwnLeadingBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString mime;
    };
    // RIFF alone names a container; WEBP at offset 8 makes it a picture. Four bytes of the
    // eight-byte PNG signature are not enough for image/png.
    const QList<Case> cases{
        {"png", kstest::AudioFixtures::pngPicture(), QStringLiteral("image/png")},
        {"jpeg", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10), QStringLiteral("image/jpeg")},
        {"gif", QByteArray("GIF89a\x04\x00\x04\x00\x80\x00\x00", 13), QStringLiteral("image/gif")},
        {"webp", QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16), QStringLiteral("image/webp")},
        {"bmp", encoded("BMP"), QStringLiteral("image/bmp")},
        {"unknown bytes", QByteArray("not a picture"), QStringLiteral("image/jpeg")},
        {"the PNG mark alone", QByteArray("\x89PNG"), QStringLiteral("image/jpeg")},
        {"nothing", QByteArray(), QStringLiteral("image/jpeg")},
    };
    for (const auto& c : cases) EXPECT_EQ(ks::imageMime(c.bytes), c.mime) << c.name;
}

} // namespace
