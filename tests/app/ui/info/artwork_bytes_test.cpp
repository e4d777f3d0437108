/*
 * Checks the step that turns raw bytes into artwork that can be stored: JPEG and PNG pass through
 * untouched, other readable pictures are encoded again as JPEG, and the rest fails with "Not an
 * image". The inputs are small pictures encoded on the spot, bare signatures, and a made-up header
 * that claims a huge size. failureOfBytes() runs the task and returns its error text for the
 * refused ones.
 */
#include "app/ui/info/artwork_bytes.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

namespace {

using app::artworkBytes;
using app::ArtworkBytes;

// The default size is the one the test expects to read back after a picture was turned into JPEG.
QByteArray encoded(const char* format, QSize size = {40, 30}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    EXPECT_TRUE(writer.write(picture)) << format << writer.errorString().toStdString();
    return bytes;
}

// The header of a 24-bit BMP that claims the size and holds no pixels.
QByteArray claimedBmp(qint32 width, qint32 height) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The numbers are written
    // little-endian, as the format demands, at fixed offsets: width at 18, height at 22, bits per
    // pixel at 28.
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes;
}

QString failureOfBytes(const QByteArray& bytes) { return kstest::failureOf(artworkBytes(bytes)); }

TEST(ArtworkBytesTest, jpegAndPngStayByteForByteAndOtherPicturesBecomeJpeg) {
    const QByteArray jpeg = encoded("jpeg");
    const QByteArray png = encoded("png");
    EXPECT_EQ(kstest::runTask(artworkBytes(jpeg)), jpeg);
    EXPECT_EQ(kstest::runTask(artworkBytes(png)), png);

    for (const char* format : {"webp", "bmp"}) {
        const QByteArray made = kstest::runTask(artworkBytes(encoded(format)));
        EXPECT_TRUE(ArtworkBytes::isJpeg(made)) << format;
        // QBuffer takes a pointer to a non-const array. It is opened for reading only, so made is
        // not changed.
        QBuffer buffer(const_cast<QByteArray*>(&made));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << format;
        EXPECT_EQ(reader.size(), QSize(40, 30)) << format;
    }
}

TEST(ArtworkBytesTest, shortSignaturesGoToTheDecoderAndWhatItCannotReadIsNotAnImage) {
    EXPECT_FALSE(ArtworkBytes::isJpeg(QByteArrayLiteral("\xFF\xD8\xFF")));
    EXPECT_TRUE(ArtworkBytes::isJpeg(QByteArrayLiteral("\xFF\xD8\xFF\xE0")));
    // The eight signature bytes alone are not enough; one byte more, as in the next line, makes it
    // a PNG. The literal keeps its embedded zero because its length comes from the array and not
    // from a terminator.
    EXPECT_FALSE(ArtworkBytes::isPng(QByteArrayLiteral("\x89PNG\r\n\x1A\n")));
    EXPECT_TRUE(ArtworkBytes::isPng(QByteArrayLiteral("\x89PNG\r\n\x1A\n\0")));

    EXPECT_EQ(failureOfBytes(QByteArrayLiteral("\xFF\xD8\xFF")), QStringLiteral("Not an image"));
    EXPECT_EQ(failureOfBytes(QByteArrayLiteral("\x89PNG\r\n\x1A\n")), QStringLiteral("Not an image"));
    EXPECT_EQ(failureOfBytes(QByteArrayLiteral("just some text, no picture")), QStringLiteral("Not an image"));
    EXPECT_EQ(failureOfBytes(QByteArray()), QStringLiteral("Not an image"));
}

TEST(ArtworkBytesTest, aPictureThatWouldTakeMoreThanTheAllocationLimitIsNotDecoded) {
    // 60000 × 60000 at four bytes a pixel is far over the limit; the header alone claims it.
    EXPECT_EQ(failureOfBytes(claimedBmp(60000, 60000)), QStringLiteral("Not an image"));
}

} // namespace
