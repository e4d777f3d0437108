/*
 * Checks how picture sizes are read from file headers and how pictures are downloaded and probed
 * over HTTP. The helpers build small files, some real and some with forged headers, which go
 * straight to the size reader or are served by a local test server. The fixture joins that server,
 * an HTTP client and the fetcher under test. Besides the results, the tests look at the requests
 * the server saw and at whether its oversized bodies were sent in full, which shows when a
 * transfer was broken off.
 */
#include "app/artwork/image_size.h"
#include "tests/app/artwork/artwork_services_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace kstest {
namespace {

// Returns the bytes Qt's own encoder writes for a plain one-colour picture. A failed write is
// reported with EXPECT, because the ASSERT macros return without a value and cannot be used in a
// function that returns one.
QByteArray encoded(int width, int height, const char* format) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return bytes;
}

// Writes the lowest byte first: 640 is 0x0280, so a length of 2 gives 0x80, 0x02. Bytes of the
// value beyond the length are dropped.
QByteArray littleEndian(quint32 value, int length) {
    QByteArray bytes;
    for (int i = 0; i < length; ++i) bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

// Puts the payload at offset 20, after the 12-byte RIFF header and the chunk's name and length.
// The two lengths, 100 and 50, are fixed and not worked out from the payload, so this suits header
// reading, not decoding. The zeros at the end keep the data from stopping right after the payload.
QByteArray webp(const char* chunk, const QByteArray& payload) {
    QByteArray bytes = "RIFF" + littleEndian(100, 4) + "WEBP" + QByteArray(chunk) + littleEndian(50, 4) + payload;
    bytes.append(QByteArray(40, '\0'));
    return bytes;
}

// The bitwise form of the CRC-32 that PNG uses. The mask 0 - (crc & 1) is all ones when the lowest
// bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header says it is `width` by `height`, its checksum made to fit.
QByteArray pngClaiming(quint32 width, quint32 height) {
    // After the 8-byte signature come the header chunk's length, its type at 12, the width at 16
    // and the height at 20. The checksum at 29 covers the type and 13 data bytes, 17 in all, so it
    // must be computed after both numbers are written. Otherwise a decoder could reject the file
    // for its checksum and not for its size.
    QByteArray bytes = encoded(8, 8, "png");
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    qToBigEndian(crc32Of(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

TEST(ImageSize, ReadsTheHeadersOfTheFourFormats) {
    // The length 26 is given because the text holds zero bytes, at which a plain C string would
    // end. The frame stores height before width: 0x012C is 300 and 0x0258 is 600, hence the
    // expected 600 by 300.
    QByteArray jpeg("\xFF\xD8\xFF\xFF\xE0\x00\x04\x01\x02\xFF\xD0\xFF\xC4\x00\x03\x00\xFF\xC2\x00\x11\x08\x01\x2C\x02\x58\x03", 26);
    jpeg.append(QByteArray(20, '\0'));
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QSize> size;
    };
    // A PNG needs its first 24 bytes, so 23 give no size. The lossy WebP sets the two top bits
    // above its 14-bit width, and they must be masked off to get 640. The other two WebP forms
    // store each side less one: 799 and 599 packed into 14 bits each, 1919 and 1079 in three bytes
    // each.
    const QList<Case> cases{
        {"png", encoded(300, 200, "png"), QSize(300, 200)},
        {"png header alone", encoded(300, 200, "png").left(24), QSize(300, 200)},
        {"png cut short", encoded(300, 200, "png").left(23), std::nullopt},
        {"gif", QByteArray("GIF89a\x40\x01\xF0\x00", 10), QSize(320, 240)},
        {"webp lossy", webp("VP8 ", QByteArray(6, '\0') + littleEndian(0xC000 | 640, 2) + littleEndian(480, 2)), QSize(640, 480)},
        {"webp lossless", webp("VP8L", QByteArray(1, '\x2f') + littleEndian((799) | (599u << 14), 4)), QSize(800, 600)},
        {"webp extended", webp("VP8X", QByteArray(4, '\0') + littleEndian(1919, 3) + littleEndian(1079, 3)), QSize(1920, 1080)},
        {"webp of another chunk", webp("ALPH", QByteArray(10, '\0')), std::nullopt},
        {"jpeg past fill bytes, segments and markers without a length", jpeg, QSize(600, 300)},
        {"jpeg as written", encoded(123, 45, "jpeg"), QSize(123, 45)},
        {"jpeg without a frame", QByteArray("\xFF\xD8\xFF\xE0\x00\x10", 6) + QByteArray(20, '\0'), std::nullopt},
        {"html", "<!DOCTYPE html><html><body>not a picture</body></html>", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(app::imageSize(c.bytes), c.size) << c.what;
}

class PictureFetchTest : public ::testing::Test {
protected:
    app::PictureFetch& pictures() { return *fetch_; }

    // Carries no width or height, so asking for its size has to go to the server.
    ks::ArtworkCandidate candidate(const QString& path) {
        return ks::ArtworkCandidate{"Apple Music", server.url(path), server.url(path), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt};
    }

    TestHttpServer server;
    app::ArtworkHttp http;
    // Built from http, so it must be declared after it: members are made in this order and
    // destroyed in reverse, the fetcher first.
    std::unique_ptr<app::PictureFetch> fetch_ =
        std::make_unique<app::PictureFetch>(http, app::HttpHeaders{{"User-Agent", "Kestrand/dev ( x )"}});
};

TEST_F(PictureFetchTest, ALargePictureIsShrunkToThreeThousandOnItsLongerSide) {
    server.route("GET", "/tall.png", TestHttpServer::Reply::text(encoded(2000, 3500, "png"), "image/png"));
    const QByteArray small = encoded(3000, 3000, "jpeg");
    server.route("GET", "/square.jpg", TestHttpServer::Reply::text(small, "image/jpeg"));
    // The longer side goes from 3500 to 3000, so the width becomes 2000 * 3000 / 3500, about 1714;
    // one pixel either way is allowed for rounding. The PNG comes back as JPEG.
    const QByteArray tall = runTask(pictures().download(candidate("/tall.png")), std::chrono::seconds(60));
    EXPECT_TRUE(tall.startsWith("\xFF\xD8"));
    const QImage shrunk = QImage::fromData(tall);
    EXPECT_EQ(shrunk.height(), 3000);
    EXPECT_NEAR(shrunk.width(), 1714, 1);
    // Exactly 3000 is still within the limit, so the very bytes of the server come back, not
    // encoded again.
    EXPECT_EQ(runTask(pictures().download(candidate("/square.jpg")), std::chrono::seconds(60)), small);
    EXPECT_EQ(server.requests().first().header("User-Agent"), "Kestrand/dev ( x )");
}

TEST_F(PictureFetchTest, WhatIsNotAPictureOrTooLargeIsRefused) {
    server.route("GET", "/missing.jpg", TestHttpServer::Reply::withStatus(404));
    server.route("GET", "/page.jpg", TestHttpServer::Reply::text("<html><body>Sign in</body></html>", "text/html"));
    // A header that claims a small picture over what is no picture at all.
    server.route("GET", "/claims.png", TestHttpServer::Reply::text(encoded(100, 100, "png").left(40) + QByteArray(500, 'x'), "image/png"));
    // A header whose picture would need gigabytes.
    server.route("GET", "/huge.png", TestHttpServer::Reply::text(pngClaiming(30'000, 30'000), "image/png"));
    // A valid PNG start followed by 80 MB of filler. The download has to give up before the end,
    // which the last check sees as a sending that was not whole.
    TestHttpServer::Reply endless = TestHttpServer::Reply::text(encoded(16, 16, "png").left(32), "image/png");
    endless.madeUpBytes = qint64(80) << 20;
    server.route("GET", "/endless.png", endless);
    const QList<std::pair<QString, QString>> cases{
        {"/missing.jpg", "The image could not be downloaded (404)."},
        {"/page.jpg", "That image could not be read."},
        {"/claims.png", "That image could not be read."},
        {"/huge.png", "That image could not be read."},
        {"/endless.png", "That image could not be read."},
    };
    for (const auto& [path, message] : cases)
        EXPECT_EQ(failureOf(pictures().download(candidate(path)), std::chrono::seconds(60)), message) << path.toStdString();
    const QList<TestHttpServer::MadeUpSending> sent = server.madeUpSendings();
    ASSERT_EQ(sent.size(), 1);
    // The server may notice the broken connection only after the caller has its failure, so the
    // end of the sending is waited for before it is judged.
    EXPECT_TRUE(runUntil([&] { return server.madeUpSendings().first().ended; }));
    EXPECT_FALSE(server.madeUpSendings().first().whole);
}

TEST_F(PictureFetchTest, AProbeReadsOnlyTheStartOfAFileAndStopsAtItsHeader) {
    // A server that ignores the range and sends the whole file.
    TestHttpServer::Reply whole = TestHttpServer::Reply::text(encoded(640, 480, "jpeg"), "image/jpeg");
    whole.acceptRanges = false;
    server.route("GET", "/photo.jpg", whole);
    // A frame header behind 16 MB of something else: looked for only in the first 262,144 bytes.
    TestHttpServer::Reply behind = TestHttpServer::Reply::text(QByteArray("\xFF\xD8\xFF\xE1\xFF\xFF", 6), "image/jpeg");
    behind.acceptRanges = false;
    behind.madeUpBytes = qint64(16) << 20;
    server.route("GET", "/behind.jpg", behind);
    TestHttpServer::Reply gone = TestHttpServer::Reply::withStatus(404);
    gone.madeUpBytes = qint64(16) << 20;
    server.route("GET", "/gone.jpg", gone);
    EXPECT_EQ(runTask(pictures().probe(server.url("/photo.jpg"))), QSize(640, 480));
    // The range is inclusive, so 0-262143 asks for 262,144 bytes.
    EXPECT_EQ(server.requestsFor("/photo.jpg").first().header("Range"), "bytes=0-262143");
    EXPECT_EQ(runTask(pictures().probe(server.url("/behind.jpg"))), std::nullopt);
    EXPECT_EQ(runTask(pictures().probe(server.url("/gone.jpg"))), std::nullopt);
    ASSERT_TRUE(runUntil([this] {
        const auto sent = server.madeUpSendings();
        // Just the two routes with made-up bytes are listed here. Neither 16 MB body may go out
        // whole: the first is cut at the probe's limit, the second because a 404 has no picture to
        // read.
        return sent.size() == 2 && sent.at(0).ended && sent.at(1).ended;
    }));
    for (const TestHttpServer::MadeUpSending& sending : server.madeUpSendings()) EXPECT_FALSE(sending.whole);
}

TEST_F(PictureFetchTest, AtMostThreeProbesRunAndSizesAreKeptPerAddress) {
    TestHttpServer::Reply slow = TestHttpServer::Reply::text(encoded(10, 10, "png"), "image/png");
    slow.delayMs = 400;
    for (const char* path : {"/1.png", "/2.png", "/3.png", "/4.png"}) server.route("GET", path, slow);
    std::vector<QCoro::Task<std::optional<QSize>>> probes;
    for (const char* path : {"/1.png", "/2.png", "/3.png", "/4.png"}) probes.push_back(pictures().sizeOf(candidate(path)));
    // The probes are already running before anyone awaits them, so three requests arrive here
    // without a runTask.
    ASSERT_TRUE(runUntil([this] { return server.requests().size() == 3; }));
    // A condition that is never true simply lets the loop run for 200 ms. That gives a fourth
    // request time to show up wrongly, while the 400 ms delay still holds back the first answers.
    runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(server.requests().size(), 3) << "the fourth waits for one of the first three";
    for (QCoro::Task<std::optional<QSize>>& probe : probes) EXPECT_EQ(runTask(std::move(probe)), QSize(10, 10));
    EXPECT_EQ(server.requests().size(), 4);
    // Asked again, and a candidate that carries its size: no request.
    EXPECT_EQ(runTask(pictures().sizeOf(candidate("/1.png"))), QSize(10, 10));
    // No route exists for /5.png; the size must come from the candidate, and the request count
    // stays at 4.
    ks::ArtworkCandidate sized = candidate("/5.png");
    sized.width = 1200;
    sized.height = 800;
    EXPECT_EQ(runTask(pictures().sizeOf(sized)), QSize(1200, 800));
    EXPECT_EQ(server.requests().size(), 4);
}

} // namespace
} // namespace kstest
