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

// Each format asks for the first 32 KiB together with the last 160 bytes, and then only what its
// tags need: the last 160 bytes again when the server sent the whole file instead of both ranges,
// an APE tag before them, the box of an MP4 file's tags at its end.
TEST(ReadFileTags, asksOnlyForTheRangesEachFormatNeeds) {
    TestHttpServer server;
    struct Case {
        const char* name;
        QByteArray bytes;
        // The ranges asked of a server that takes several ranges at once, and of one that does not.
        std::function<QStringList(const QByteArray&, bool)> expected;
    };
    const QByteArray mp3 = longSound(AudioFormat::Mp3) + filetagtest::id3v1("Long");
    const QByteArray plainMp3 = longSound(AudioFormat::Mp3, {});
    const QByteArray ape = filetagtest::apeTag({{"Title", "From APE"}, {"Artist", "Cy"}});
    const QByteArray mp3WithApe = plainMp3 + ape + filetagtest::id3v1("Old");
    const auto startAndTail = [](const QByteArray& file, bool several) {
        return several ? QStringList{filetagtest::headAndTail()}
                       : QStringList{filetagtest::headAndTail(), range(file.size() - 160, file.size())};
    };
    const std::vector<Case> cases = {
        {"flac", longSound(AudioFormat::Flac), startAndTail},
        {"mp3", mp3, startAndTail},
        {"mp3-ape", mp3WithApe,
         [&](const QByteArray& file, bool several) {
             const qint64 tail = file.size() - 160;
             return startAndTail(file, several) << range(tail - ape.size() + 32, tail);
         }},
        {"m4a", longSound(AudioFormat::M4aAac),
         [](const QByteArray& file, bool) {
             const qint64 moov = filetagtest::moovOffset(file);
             return QStringList{filetagtest::headAndTail(), range(moov - 8'192, std::min<qint64>(moov + 32'768, file.size()))};
         }},
        {"ogg", longSound(AudioFormat::OggVorbis), [](const QByteArray&, bool) { return QStringList{filetagtest::headAndTail()}; }},
    };
    for (const bool several : {false, true}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.name) + (several ? ", several ranges" : ", one range"));
            ASSERT_GT(each.bytes.size(), 40'000);
            const QString path = QStringLiteral("/files/%1/%2").arg(several).arg(QString::fromLatin1(each.name));
            filetagtest::serve(server, path, each.bytes, several);
            const FileTagsRead read = readAt(server, path);
            ASSERT_FALSE(read.error) << read.error->toStdString();
            ASSERT_TRUE(read.tags);
            if (QByteArray(each.name) != "mp3-ape") {
                EXPECT_EQ(read.tags->artists, (QStringList{"Ann", "Bo"}));
            } else {
                EXPECT_EQ(read.tags->title, QStringLiteral("From APE"));
            }
            EXPECT_EQ(rangesAsked(server, path), each.expected(each.bytes, several));
        }
    }
}

// The answers a server may give to the first 32 KiB and the tail asked at once: both ranges in
// one "multipart/byteranges" body; one range over a whole small file; only the first range; or a
// body of several ranges that cannot be used, after which the first range is asked alone. Each is
// read within the bytes asked for.
TEST(ReadFileTags, takesTheFirstRangeAndTheTailHoweverTheServerSendsThem) {
    TestHttpServer server;
    const QByteArray mp3 = longSound(AudioFormat::Mp3) + filetagtest::id3v1("Long");
    const QByteArray small = filetagtest::bytesOfFixture(kstest::soundOf(AudioFormat::Flac, {{"title", {"Small"}}}));
    ASSERT_LT(small.size(), 32'768);
    const auto answer = [](const QByteArray& body, const QByteArray& type, const QByteArray& contentRange) {
        return [=](const TestHttpServer::Request&) {
            TestHttpServer::Reply reply = TestHttpServer::Reply::text(body, type);
            reply.status = 206;
            reply.acceptRanges = false;
            if (!contentRange.isEmpty()) reply.headers.append({"Content-Range", contentRange});
            return reply;
        };
    };
    const QByteArray size = QByteArray::number(mp3.size());
    const QByteArray tail = mp3.right(160);
    const QByteArray head = mp3.left(32'768);
    const auto part = [&](qint64 from, const QByteArray& bytes) {
        return "--B\r\nContent-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(from + bytes.size() - 1) +
               '/' + size + "\r\n\r\n" + bytes + "\r\n";
    };
    struct Case {
        const char* name;
        TestHttpServer::Handler handler;
        QString title;
        QStringList asked;
    };
    const std::vector<Case> cases = {
        {"both parts", answer(part(0, head) + part(mp3.size() - 160, tail) + "--B--\r\n", "multipart/byteranges; boundary=B", {}),
         "Long", {filetagtest::headAndTail()}},
        {"quoted boundary, tail first",
         answer(part(mp3.size() - 160, tail) + part(0, head) + "--B--\r\n", "multipart/byteranges; boundary=\"B\"", {}), "Long",
         {filetagtest::headAndTail()}},
        {"whole small file as one range",
         answer(small, "audio/flac", "bytes 0-" + QByteArray::number(small.size() - 1) + '/' + QByteArray::number(small.size())),
         "Small", {filetagtest::headAndTail()}},
        {"a part cut short", answer(part(0, head).left(20'000), "multipart/byteranges; boundary=B", {}), "Long",
         {filetagtest::headAndTail(), range(0, 32'768), range(mp3.size() - 160, mp3.size())}},
        {"a part outside what was asked", answer(part(100'000, head) + "--B--\r\n", "multipart/byteranges; boundary=B", {}),
         "Long", {filetagtest::headAndTail(), range(0, 32'768), range(mp3.size() - 160, mp3.size())}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString path = QStringLiteral("/answers/") + QString::fromLatin1(each.name).replace(u' ', u'-');
        // Later requests ask for one range each and get it.
        filetagtest::serve(server, path, each.title == u"Small" ? small : mp3);
        server.failNext(path, each.handler({}));
        const FileTagsRead read = readAt(server, path);
        ASSERT_TRUE(read.tags) << read.error.value_or(QString()).toStdString();
        EXPECT_EQ(read.tags->title, each.title);
        EXPECT_EQ(rangesAsked(server, path), each.asked);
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
        QStringList expected{filetagtest::headAndTail(), range(bytes.size() - 160, bytes.size()), range(pictureEnd, pictureEnd + 32'768)};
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
