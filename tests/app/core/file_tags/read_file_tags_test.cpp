#include "app/core/file_tags/read_file_tags.h"

#include "tests/app/core/file_tags/file_tag_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

using app::FileTagReadOptions;
using app::FileTagsRead;
using filetagtest::range;
using filetagtest::rangesAsked;
using kstest::AudioFormat;
using kstest::TestHttpServer;

namespace {

FileTagReadOptions quick() {
    FileTagReadOptions options;
    options.headTimeoutMs = 300;
    options.chunkTimeoutMs = 300;
    options.retryPauseMs = 10;
    return options;
}

FileTagsRead readAt(TestHttpServer& server, const QString& pathAndQuery, FileTagReadOptions options = quick()) {
    QNetworkAccessManager client;
    return kstest::runTask(app::readFileTags(server.url(pathAndQuery), client, options), std::chrono::seconds(30));
}

QByteArray longSound(AudioFormat format, kstest::TagValues tags = {{"title", {"Long"}}, {"artist", {"Ann; Bo"}}}) {
    auto sound = kstest::soundOf(format, std::move(tags));
    sound.durationMs = 20'000;
    return filetagtest::bytesOfFixture(sound);
}

// Each format asks for the first 32 KiB and then only what its tags need: the last 160 bytes for
// the tags at the end, an APE tag before them, the box of an MP4 file's tags at its end.
TEST(ReadFileTags, asksOnlyForTheRangesEachFormatNeeds) {
    TestHttpServer server;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::function<QStringList(const QByteArray&)> expected;
    };
    const QByteArray mp3 = longSound(AudioFormat::Mp3) + filetagtest::id3v1("Long");
    const QByteArray plainMp3 = longSound(AudioFormat::Mp3, {});
    const QByteArray ape = filetagtest::apeTag({{"Title", "From APE"}, {"Artist", "Cy"}});
    const QByteArray mp3WithApe = plainMp3 + ape + filetagtest::id3v1("Old");
    const auto startAndTail = [](const QByteArray& file) {
        return QStringList{range(0, 32'768), range(file.size() - 160, file.size())};
    };
    const std::vector<Case> cases = {
        {"flac", longSound(AudioFormat::Flac), startAndTail},
        {"mp3", mp3, startAndTail},
        {"mp3-ape", mp3WithApe,
         [&](const QByteArray& file) {
             const qint64 tail = file.size() - 160;
             return QStringList{range(0, 32'768), range(tail, file.size()), range(tail - ape.size() + 32, tail)};
         }},
        {"m4a", longSound(AudioFormat::M4aAac),
         [](const QByteArray& file) {
             const qint64 moov = filetagtest::moovOffset(file);
             return QStringList{range(0, 32'768), range(moov - 8'192, std::min<qint64>(moov + 32'768, file.size()))};
         }},
        {"ogg", longSound(AudioFormat::OggVorbis), [](const QByteArray&) { return QStringList{range(0, 32'768)}; }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_GT(each.bytes.size(), 40'000);
        const QString path = QStringLiteral("/files/") + QString::fromLatin1(each.name);
        filetagtest::serve(server, path, each.bytes);
        const FileTagsRead read = readAt(server, path);
        ASSERT_FALSE(read.error) << read.error->toStdString();
        ASSERT_TRUE(read.tags);
        if (QByteArray(each.name) != "mp3-ape") {
            EXPECT_EQ(read.tags->artists, (QStringList{"Ann", "Bo"}));
        }
        EXPECT_EQ(rangesAsked(server, path), each.expected(each.bytes));
    }
}

// The Ogg reader hops from page header to page header before it reads the bodies, so a large
// cover spread over many pages is a run of misses just past each piece: the reads go on from the
// piece's end with growing chunks, well within the request limit, instead of one page a request.
TEST(ReadFileTags, readsOggFilesWithLargeCoversWithinTheRequestLimit) {
    TestHttpServer server;
    for (const AudioFormat format : {AudioFormat::OggVorbis, AudioFormat::Opus}) {
        for (const qint64 cover : {300'000, 2'000'000}) {
            auto sound = kstest::soundOf(format, {{"title", {"Covered"}}, {"artist", {"Ann; Bo"}}});
            sound.durationMs = 5'000;
            QByteArray picture(cover, 'p');
            picture.replace(0, 3, "\xff\xd8\xff");
            sound.picture = kstest::FixturePicture{picture, QStringLiteral("image/jpeg")};
            const QByteArray bytes = filetagtest::bytesOfFixture(sound);
            const QString path = QStringLiteral("/covered/%1/%2").arg(int(format)).arg(cover);
            SCOPED_TRACE(path.toStdString());
            filetagtest::serve(server, path, bytes);
            const FileTagsRead read = readAt(server, path);
            ASSERT_FALSE(read.error) << read.error->toStdString();
            ASSERT_TRUE(read.tags);
            EXPECT_EQ(read.tags->artists, (QStringList{"Ann", "Bo"}));
            EXPECT_LE(server.requestsFor(path).size(), 8);
        }
    }
}

// A cover is never fetched: once the header of its frame or block is in, its bytes are filled in,
// and the read goes on from the end of the picture with one chunk for what follows it (the next
// FLAC block, the rest of the ID3v2 tag), besides the first piece and the end of the file.
TEST(ReadFileTags, skipsTheBytesOfACoverAndReadsOnFromItsEnd) {
    TestHttpServer server;
    for (const AudioFormat format : {AudioFormat::Flac, AudioFormat::Mp3}) {
        auto sound = kstest::soundOf(format, {{"title", {"Covered"}}, {"artist", {"Ann; Bo"}}});
        sound.durationMs = 20'000;
        sound.lyrics = QStringLiteral("Words after the picture");
        QByteArray picture(300'000, 'p');
        picture.replace(0, 3, "\xff\xd8\xff");
        sound.picture = kstest::FixturePicture{picture, QStringLiteral("image/jpeg")};
        const QByteArray bytes = filetagtest::bytesOfFixture(sound);
        const QString path = QStringLiteral("/covered/%1").arg(int(format));
        SCOPED_TRACE(path.toStdString());
        filetagtest::serve(server, path, bytes);
        const FileTagsRead read = readAt(server, path);
        ASSERT_FALSE(read.error) << read.error->toStdString();
        ASSERT_TRUE(read.tags);
        EXPECT_EQ(read.tags->artists, (QStringList{"Ann", "Bo"}));
        EXPECT_EQ(read.tags->title, QStringLiteral("Covered"));

        const qint64 pictureEnd = bytes.indexOf(picture) + picture.size();
        ASSERT_GT(pictureEnd, 300'000);
        QStringList asked = rangesAsked(server, path);
        asked.sort();
        QStringList expected{range(0, 32'768), range(bytes.size() - 160, bytes.size()), range(pictureEnd, pictureEnd + 32'768)};
        expected.sort();
        EXPECT_EQ(asked, expected);
    }
}

// How answers the reader cannot use end a read: each with its fixed text.
TEST(ReadFileTags, answersItCannotUseEndTheReadWithTheirText) {
    TestHttpServer server;
    const QByteArray file = longSound(AudioFormat::Mp3);
    const auto partial = [file](const QByteArray& contentRange, qint64 from, qint64 length) {
        return [=](const TestHttpServer::Request&) {
            TestHttpServer::Reply reply = TestHttpServer::Reply::text(file.mid(from, length), "audio/mpeg");
            reply.status = 206;
            reply.headers.append({"Content-Range", contentRange});
            return reply;
        };
    };
    struct Case {
        const char* name;
        TestHttpServer::Handler handler;
        QString failure;
        int requests;
    };
    TestHttpServer::Reply whole = TestHttpServer::Reply::text(file, "audio/mpeg");
    whole.acceptRanges = false;
    TestHttpServer::Reply stalled = TestHttpServer::Reply::text(file, "audio/mpeg");
    stalled.delayMs = 2'000;
    TestHttpServer::Reply trickle = TestHttpServer::Reply::text(file, "audio/mpeg");
    trickle.bytesPerSecond = 600; // 30 bytes every 50 ms
    const std::vector<Case> cases = {
        {"whole file each time", [whole](const auto&) { return whole; }, "The server ignores Range", 2},
        {"total unknown", partial("bytes 0-32767/*", 0, 32'768), "No size in Content-Range", 1},
        {"no content range", partial("", 0, 32'768), "No size in Content-Range", 1},
        {"not satisfiable", [](const auto&) { return TestHttpServer::Reply::withStatus(416); }, "Range not satisfiable", 1},
        {"not found", [](const auto&) { return TestHttpServer::Reply::withStatus(404); }, "HTTP 404", 1},
        {"unavailable twice", [](const auto&) { return TestHttpServer::Reply::withStatus(503); }, "HTTP 503", 2},
        {"too many requests twice", [](const auto&) { return TestHttpServer::Reply::withStatus(429); }, "HTTP 429", 2},
        {"stalled head", [stalled](const auto&) { return stalled; }, "Timed out", 2},
        {"stalled body", [trickle](const auto&) { return trickle; }, "Timed out", 2},
        // Mended: the data must start where it was asked and end within it, else it is refused
        // (the length read would follow the server's start instead of what was asked).
        {"another start", partial(QByteArray("bytes 5-32772/") + QByteArray::number(file.size()), 5, 32'768),
         "The server answered another range", 1},
        {"longer range", partial(QByteArray("bytes 0-99999/") + QByteArray::number(file.size()), 0, 100'000),
         "The server answered another range", 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString path = QStringLiteral("/bad/") + QString::fromLatin1(each.name).replace(u' ', u'-');
        server.route("GET", path, each.handler);
        FileTagReadOptions options = quick();
        options.chunkTimeoutMs = 20;
        const FileTagsRead read = readAt(server, path, options);
        EXPECT_FALSE(read.tags);
        EXPECT_EQ(read.error.value_or(QString()), each.failure);
        EXPECT_EQ(server.requestsFor(path).size(), each.requests);
    }
}

TEST(ReadFileTags, retriesOnceAfterServerTroubleAndTakesAWholeFirstAnswer) {
    TestHttpServer server;
    const QByteArray small = filetagtest::bytesOfFixture(kstest::soundOf(AudioFormat::Flac, {{"title", {"Small"}}}));
    ASSERT_LT(small.size(), 32'768);

    filetagtest::serve(server, QStringLiteral("/retry"), small);
    server.failNext(QStringLiteral("/retry"), TestHttpServer::Reply::withStatus(503));
    FileTagsRead read = readAt(server, QStringLiteral("/retry"));
    ASSERT_TRUE(read.tags) << read.error.value_or(QString()).toStdString();
    EXPECT_EQ(read.tags->title, QStringLiteral("Small"));
    EXPECT_EQ(server.requestsFor(QStringLiteral("/retry")).size(), 2);

    TestHttpServer::Reply whole = TestHttpServer::Reply::text(small, "audio/flac");
    whole.acceptRanges = false;
    server.route("GET", QStringLiteral("/whole"), whole);
    read = readAt(server, QStringLiteral("/whole"));
    ASSERT_TRUE(read.tags);
    EXPECT_EQ(read.tags->title, QStringLiteral("Small"));

    server.route("GET", QStringLiteral("/dropped"), TestHttpServer::Reply::dropped());
    read = readAt(server, QStringLiteral("/dropped"));
    ASSERT_TRUE(read.error);
    EXPECT_TRUE(read.error->startsWith(QStringLiteral("Network: "))) << read.error->toStdString();
    EXPECT_GE(server.requestsFor(QStringLiteral("/dropped")).size(), 2); // the HTTP client may resend once itself
}

// An ID3v2 header of this size in front of an MP3 sound.
QByteArray withId3v2Size(qint64 tagSize, const QByteArray& rest) {
    QByteArray header("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7) header.append(char((tagSize >> shift) & 0x7f));
    QByteArray body(tagSize, '\0');
    body.replace(0, 4, "TIT2"); // a frame that claims the whole tag as its own
    return header + body + rest;
}

TEST(ReadFileTags, boundsTheRequestsAndTheBytesOfOneFile) {
    TestHttpServer server;
    const QByteArray sound = longSound(AudioFormat::Mp3, {});

    // A tag the reader needs whole before it can parse it: more than the 16 MiB allowed.
    filetagtest::serve(server, QStringLiteral("/huge"), withId3v2Size(20'000'000, sound));
    FileTagsRead read = readAt(server, QStringLiteral("/huge"));
    EXPECT_EQ(read.error, QStringLiteral("Needs more than 16 MB"));
    EXPECT_EQ(server.requestsFor(QStringLiteral("/huge")).size(), 1);

    // A server that answers only 100 bytes of every range asked.
    const QByteArray big = withId3v2Size(500'000, sound);
    server.route("GET", QStringLiteral("/stingy"), [big](const TestHttpServer::Request& request) {
        const QByteArray asked = request.header("Range").mid(6);
        const qint64 from = asked.split('-').first().toLongLong();
        auto reply = TestHttpServer::Reply::text(big.mid(from, 100), "audio/mpeg");
        reply.status = 206;
        reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(from + 99) +
                                                   '/' + QByteArray::number(big.size())});
        return reply;
    });
    read = readAt(server, QStringLiteral("/stingy"));
    EXPECT_EQ(read.error, QStringLiteral("Needs more than 10 requests"));
    EXPECT_EQ(server.requestsFor(QStringLiteral("/stingy")).size(), 10);
}

} // namespace
