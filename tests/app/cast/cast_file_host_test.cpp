// The file host on the loopback interface: the test's "speaker" is 127.0.0.2 and another
// computer 127.0.0.3, so that the host's one rule, answering the speaker alone, is checked with
// real connections.

#include "app/cast/cast_file_host.h"
#include "ks_core/base/clock.h"
#include "tests/app/cast/raw_http.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString speakerAddress = QStringLiteral("127.0.0.2");
const QString otherComputer = QStringLiteral("127.0.0.3");

// Writes a stand-in WAV for every conversion asked of it, or fails when told to.
class CountingConverter final : public app::CastConverter {
public:
    // The request is recorded before the failure is raised, so a failed conversion counts in asked
    // too. The failure test relies on this when it expects two entries after one failure and one
    // success. The folder of wavPath must exist already, since opening a file for writing creates
    // no folders.
    QCoro::Task<void> convert(QUrl source, QString wavPath, int rate) override {
        asked.append({source, rate});
        if (fails) throw ks::Error(QStringLiteral("could not decode (mpv error -13)"));
        QFile file(wavPath);
        if (!file.open(QIODevice::WriteOnly)) throw ks::Error(QStringLiteral("no file"));
        // Four bytes of marker, 40 zeros and 600 bytes of filler give 644 bytes. The header fields
        // are left at zero, so the tests can check how the file is served but not how it sounds.
        file.write(QByteArray("RIFF") + QByteArray(40, '\0') + QByteArray(600, 'w'));
        // This statement is what makes the function a coroutine. Without it the body would be a
        // plain function that ends without returning its Task.
        co_return;
    }
    // One entry for each call, in call order: the source and the sample rate the host asked for.
    QList<QPair<QUrl, int>> asked;
    bool fails = false;
};

// GoogleTest builds a new fixture object for each test, so the folder, the speaker's port and the
// converter's record start fresh and no count carries over from one test to the next.
class CastFileHostTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a usable
    // folder and a listening speaker.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Port 0 lets the system pick a free port, which open() then reads with serverPort(). The
        // listener has to be up before a host is opened, because opening fails when nothing
        // answers at the speaker's address and port.
        ASSERT_TRUE(speaker_.listen(QHostAddress(speakerAddress), 0)) << "127.0.0.2 is not usable here";
        // The folder is only named here, not created. It lies below dir_, so source files the
        // tests write straight into dir_, such as plain.wav, are not counted by convertedFiles().
        folder_ = dir_.filePath(QStringLiteral("kestrand-cast"));
    }

    // Runs the opening task to its end and returns the finished host. The ability can be replaced
    // for a speaker with other limits, while the converter, folder and speaker stay those of the
    // fixture.
    std::unique_ptr<app::CastFileHost> open(ks::CastAbility ability = flacAndWav()) {
        return kstest::runTask(app::CastFileHost::open(ability, converter_, folder_, speakerAddress,
                                                       speaker_.serverPort(), ks::Clock::system()));
    }

    // The x- spellings differ from the common audio/flac and audio/wav, so a test can tell that
    // the host announces a track under the speaker's own name for the type. 96000 and 24 are the
    // highest sample rate and bit depth.
    static ks::CastAbility flacAndWav() {
        return {QStringLiteral("audio/x-flac"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"), 96000, 24};
    }

    // Writes a file below dir_ and returns its full path; the bytes are flushed when the local
    // QFile is destroyed on return. EXPECT is used because the ASSERT macros work only in
    // functions that return void.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    // The bit depth is fixed at 24, the speaker's own limit, so only the rate or the channel count
    // can make a track from here need conversion.
    QString flac(const QString& name, int rate, int channels = 2) {
        kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Flac);
        sound.sampleRate = rate;
        sound.channels = channels;
        sound.bitsPerSample = 24;
        return kstest::AudioFixtures::make(dir_.path(), name, sound);
    }

    // The three seconds matter: a track that has to be converted is refused when it has no
    // duration. The title is built from the key, so key 1 gives "Song 1".
    static ks::CastItem itemOf(const QUrl& uri, const QString& key = QStringLiteral("1")) {
        ks::CastItem item;
        item.key = key;
        item.uri = uri;
        item.title = QStringLiteral("Song ") + key;
        item.duration = 3s;
        return item;
    }

    // Reads the folder afresh on each call. Only names ending in .wav count, and a folder that
    // does not exist yet gives an empty list.
    QStringList convertedFiles() const {
        return QDir(folder_).entryList({QStringLiteral("*.wav")}, QDir::Files);
    }

    // Members are destroyed in reverse order, so the directory, declared first, is removed after
    // the listener and the fixture's hold on the converter are gone.
    QTemporaryDir dir_;
    QTcpServer speaker_;
    QString folder_;
    // The same converter goes to each host that open() makes, so a test can switch fails or read
    // asked while a host is running.
    std::shared_ptr<CountingConverter> converter_ = std::make_shared<CountingConverter>();
};

// The pattern repeats every 251 bytes, not at a round number, so a body cut at the wrong offset is
// noticed unless it is off by a multiple of 251. Byte 500 is 249 and byte 900 is 147, for example.
QByteArray thousandBytes() {
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) bytes.append(char(i % 251));
    return bytes;
}

} // namespace

TEST_F(CastFileHostTest, TheSpeakerGetsRangesOfAPublishedFileAndEveryOtherRequestIsRefused) {
    const QByteArray bytes = thousandBytes();
    // The first two bytes are the frame sync that marks an MP3 without a tag. The length 4 has to
    // be given, because the last byte is zero and a plain string would end before it. Skipping
    // four bytes of the pattern keeps the file at exactly 1000 bytes.
    const QString mp3 = file(QStringLiteral("song.mp3"), QByteArray("\xFF\xFB\x90\x00", 4) + bytes.mid(4));
    std::unique_ptr<app::CastFileHost> host = open();
    const ks::CastLoad load = kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(mp3))));
    EXPECT_EQ(load.contentType, QStringLiteral("audio/mpeg"));
    EXPECT_TRUE(load.url.path().endsWith(QLatin1String("/track.mp3")));
    // The path has the form /token/track.mp3. Split at the slashes, field 0 is the empty text
    // before the first slash and field 1 is the token.
    const QString token = load.url.path().section(QLatin1Char('/'), 1, 1);
    EXPECT_EQ(token.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());

    // For an unsatisfiable range the length is 0, so the refusal must come without a body. An
    // empty contentRange means that the header is missing or empty.
    struct Case {
        QByteArray range;
        int status;
        QByteArray contentRange;
        qint64 length;
    };
    // With 1000 bytes the last valid position is 999. A suffix of 100 starts at 900, and a suffix
    // of 5000 is cut to the whole file but still answered as a part. A start at 1000 lies just
    // past the end and gives 416. Two ranges in one header are not served as parts: the whole file
    // goes out with 200.
    const Case cases[] = {
        {"bytes=0-", 206, "bytes 0-999/1000", 1000},
        {"bytes=-100", 206, "bytes 900-999/1000", 100},
        {"bytes=-5000", 206, "bytes 0-999/1000", 1000},
        {"bytes=500-99999", 206, "bytes 500-999/1000", 500},
        {"bytes=1000-", 416, "bytes */1000", 0},
        {"bytes=0-1,5-6", 200, "", 1000},
        {"", 200, "", 1000},
    };
    const QByteArray served = QByteArray("\xFF\xFB\x90\x00", 4) + bytes.mid(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const kstest::RawAnswer answer = kstest::askHost(speakerAddress, load.url, "GET", c.range);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.headers.value("content-range"), c.contentRange);
        EXPECT_EQ(answer.body.size(), c.length);
        if (c.status == 206) {
            // Dropping the six characters of "bytes " and cutting at the dash leaves the start:
            // "bytes 900-999/1000" gives 900, so the body must equal the 100 bytes from there.
            const qint64 start = c.contentRange.mid(6).split('-').value(0).toLongLong();
            EXPECT_EQ(answer.body, served.mid(start, c.length));
            EXPECT_EQ(answer.headers.value("content-length"), QByteArray::number(c.length));
        }
        if (c.status != 416) {
            EXPECT_EQ(answer.headers.value("content-type"), "audio/mpeg");
            EXPECT_EQ(answer.headers.value("accept-ranges"), "bytes");
            EXPECT_EQ(answer.headers.value("transfermode.dlna.org"), "Streaming");
            EXPECT_EQ(answer.headers.value("contentfeatures.dlna.org"),
                      "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000");
        }
    }
    // Header names go out in lower case.
    const QList<QByteArray> lines = kstest::askHost(speakerAddress, load.url).headerBlock.split('\n');
    // Makes sure there are header lines for the loop below to check, so that it cannot pass on an
    // empty answer.
    ASSERT_GT(lines.size(), 4);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray name = lines[i].left(lines[i].indexOf(':'));
        EXPECT_EQ(name, name.toLower());
    }

    // Any name after the token is the same file; HEAD has the headers alone.
    QUrl anyName = load.url;
    anyName.setPath(QLatin1Char('/') + token + QStringLiteral("/anything"));
    EXPECT_EQ(kstest::askHost(speakerAddress, anyName).body, served);
    const kstest::RawAnswer head = kstest::askHost(speakerAddress, load.url, "HEAD");
    EXPECT_EQ(head.status, 200);
    // HEAD announces the size that GET would send, although no body follows.
    EXPECT_EQ(head.headers.value("content-length"), "1000");
    EXPECT_TRUE(head.body.isEmpty());

    // Another computer, this computer itself, another token, another method, no token: 404.
    EXPECT_EQ(kstest::askHost(otherComputer, load.url).status, 404);
    EXPECT_EQ(kstest::askHost(QStringLiteral("127.0.0.1"), load.url).status, 404);
    EXPECT_TRUE(kstest::askHost(otherComputer, load.url).body.isEmpty());
    QUrl unknown = load.url;
    // This token has the right length and alphabet, so the refusal has to come from its not being
    // published rather than from its form.
    unknown.setPath(QStringLiteral("/0123456789abcdef0123456789abcdef/track.mp3"));
    EXPECT_EQ(kstest::askHost(speakerAddress, unknown).status, 404);
    EXPECT_EQ(kstest::askHost(speakerAddress, load.url, "POST").status, 404);
    QUrl root = load.url;
    root.setPath(QStringLiteral("/"));
    EXPECT_EQ(kstest::askHost(speakerAddress, root).status, 404);
    QUrl climb = load.url;
    // With the dots resolved this would be the valid path of the track, so a 404 shows that such a
    // path is not tidied up into a published one.
    climb.setPath(QStringLiteral("/../") + token + QStringLiteral("/track.mp3"));
    EXPECT_EQ(kstest::askHost(speakerAddress, climb).status, 404);

    kstest::runTask(host->close());
    // Status 0 means here that no answer came at all, unlike the 404 of a refusal. The request is
    // repeated until that happens, so the port need not be shut at the very moment close() ends.
    EXPECT_TRUE(kstest::runUntil([&] { return kstest::askHost(speakerAddress, load.url).status == 0; }))
        << "the host still serves after it closed";
}

TEST_F(CastFileHostTest, TheFirstRequestOfTheSpeakerCountsAsReachedAndOthersDoNot) {
    const QString mp3 = file(QStringLiteral("a.mp3"), QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(100, 'a'));
    std::unique_ptr<app::CastFileHost> host = open();
    const ks::CastLoad load = kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(mp3))));
    // Nothing has asked for the track yet: preparing it, and the host's own connection to the
    // speaker on opening, must not count as the speaker having reached the host.
    EXPECT_FALSE(kstest::runTask(host->reached(300)));
    kstest::askHost(otherComputer, load.url);
    // The request from the other computer got its 404 but must leave the state as it was.
    EXPECT_FALSE(kstest::runTask(host->reached(300)));
    kstest::askHost(speakerAddress, load.url);
    EXPECT_TRUE(kstest::runTask(host->reached(5000)));
    // A wait of 0 leaves no time for a new request, so the true answer has to come from the one
    // already seen.
    EXPECT_TRUE(kstest::runTask(host->reached(0)));
    kstest::runTask(host->close());
}

TEST_F(CastFileHostTest, PicturesAreServedByTheirKindWithoutDlnaHeaders) {
    // The extension is in capitals on purpose: the picture must still go out as image/png.
    const QString png = file(QStringLiteral("cover.PNG"), kstest::AudioFixtures::pngPicture());
    const QString mp3 = file(QStringLiteral("b.mp3"), QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(10, 'b'));
    std::unique_ptr<app::CastFileHost> host = open();
    ks::CastItem item = itemOf(QUrl::fromLocalFile(mp3));
    item.art = QUrl::fromLocalFile(png);
    const ks::CastLoad load = kstest::runTask(host->prepare(item));
    // The address is optional and is dereferenced below, so the test stops here if the host gave
    // none.
    ASSERT_TRUE(load.artUrl);
    EXPECT_TRUE(load.artUrl->path().endsWith(QLatin1String("/art")));
    const kstest::RawAnswer art = kstest::askHost(speakerAddress, *load.artUrl);
    EXPECT_EQ(art.status, 200);
    EXPECT_EQ(art.headers.value("content-type"), "image/png");
    EXPECT_FALSE(art.headers.contains("transfermode.dlna.org"));
    EXPECT_EQ(art.body, kstest::AudioFixtures::pngPicture());
    kstest::runTask(host->close());
}

TEST_F(CastFileHostTest, AMediaServersTrackIsRelayedWithTheSpeakersRangeAndSniffedByRangedReads) {
    kstest::TestHttpServer server;
    // 48000 Hz in stereo is within the speaker's limits, so the track is relayed unchanged and its
    // bytes can be compared with the source.
    const QString source = flac(QStringLiteral("remote.flac"), 48000);
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    kstest::TestHttpServer::Reply reply;
    reply.body = bytes;
    // The media server says audio/flac while the speaker's name for the type is audio/x-flac. The
    // checks below expect the speaker's name both in the load and in the relayed answer.
    reply.contentType = "audio/flac";
    server.route("GET", QStringLiteral("/stream/7"), reply);
    std::unique_ptr<app::CastFileHost> host = open();
    // The key in the query belongs to the media server. The address handed to the speaker must not
    // contain it, while the host has to keep sending it upstream, as the last check of this test
    // confirms.
    const ks::CastLoad load = kstest::runTask(host->prepare(itemOf(server.url(QStringLiteral("/stream/7?api_key=secret")))));
    EXPECT_EQ(load.contentType, QStringLiteral("audio/x-flac"));
    EXPECT_FALSE(load.url.toString().contains(QLatin1String("secret")));
    // This has to run before the speaker asks for anything: up to here the recorded requests come
    // from prepare() alone, and the later request for the whole track carries no range of its own.
    for (const kstest::TestHttpServer::Request& request : server.requestsFor(QStringLiteral("/stream/7")))
        EXPECT_TRUE(request.header("range").startsWith("bytes=")) << "the head was read whole";

    const kstest::RawAnswer part = kstest::askHost(speakerAddress, load.url, "GET", "bytes=100-199");
    // Both ends of a range are included, so 100-199 is 100 bytes.
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, bytes.mid(100, 100));
    EXPECT_EQ(part.headers.value("content-type"), "audio/x-flac");
    EXPECT_EQ(part.headers.value("content-range"),
              "bytes 100-199/" + QByteArray::number(bytes.size()));
    EXPECT_EQ(part.headers.value("transfermode.dlna.org"), "Streaming");
    const kstest::RawAnswer whole = kstest::askHost(speakerAddress, load.url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/stream/7")).last().query.queryItemValue(QStringLiteral("api_key")),
              QStringLiteral("secret"));
    kstest::runTask(host->close());
}

TEST_F(CastFileHostTest, TracksTheSpeakerCannotTakeAreConvertedOnceAtTheRateItTakesAndTheOldestFilesGo) {
    std::unique_ptr<app::CastFileHost> host = open();
    struct Case {
        int rate;
        int channels;
        int converted; // 0: unchanged
    };
    // 96000 is exactly at the limit and passes. 192000 and 176400 are above it and go down to a
    // quarter, 48000 and 44100. The six-channel track is converted for its channels alone and
    // keeps its rate of 44100. 88200 passes unchanged.
    const Case cases[] = {{96000, 2, 0}, {192000, 2, 48000}, {176400, 2, 44100}, {44100, 6, 44100}, {88200, 2, 0}};
    int conversions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const QString path = flac(QStringLiteral("%1-%2.flac").arg(c.rate).arg(c.channels), c.rate, c.channels);
        const ks::CastLoad load = kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(path))));
        if (c.converted == 0) {
            EXPECT_EQ(load.contentType, QStringLiteral("audio/x-flac"));
            EXPECT_TRUE(load.url.path().endsWith(QLatin1String("/track.flac")));
            continue;
        }
        ++conversions;
        EXPECT_EQ(load.contentType, QStringLiteral("audio/x-wav"));
        EXPECT_TRUE(load.url.path().endsWith(QLatin1String("/track.wav")));
        // Checked with ASSERT because last() may not be called on an empty list. The count also
        // shows that the unchanged tracks never reached the converter.
        ASSERT_EQ(converter_->asked.size(), conversions);
        EXPECT_EQ(converter_->asked.last().second, c.converted);
        EXPECT_EQ(kstest::askHost(speakerAddress, load.url).headers.value("content-type"), "audio/x-wav");
    }

    // The same track three times is converted once, with a fresh token each time.
    const QString again = flac(QStringLiteral("192000-2.flac"), 192000);
    // The loop has already converted a track of this name, so even this first call reuses the
    // finished WAV and the converter's count stays at 3.
    const ks::CastLoad first = kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(again))));
    const ks::CastLoad second = kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(again))));
    EXPECT_EQ(converter_->asked.size(), 3);
    EXPECT_NE(first.url, second.url);
    // One file each for the 192000, the 176400 and the six-channel track; preparing a track again
    // adds none.
    EXPECT_EQ(convertedFiles().size(), 3);

    // A fourth, fifth and sixth converted track delete the oldest converted files.
    const QStringList before = convertedFiles();
    // Each round uses a new file name, so each needs a conversion of its own: three more on top of
    // the three present, of which only the newest three may remain.
    for (int i = 0; i < 3; ++i) {
        const QString path = flac(QStringLiteral("hi%1.flac").arg(i), 192000);
        kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(path))));
    }
    // Polled, so the old files may disappear a little after prepare() has returned.
    ASSERT_TRUE(kstest::runUntil([&] { return convertedFiles().size() == 3; }));
    for (const QString& gone : before) EXPECT_FALSE(convertedFiles().contains(gone)) << gone.toStdString();
    // The process id at the front of the name tells sweep() which run a file belongs to, so that
    // it spares those of a process still running.
    for (const QString& name : convertedFiles())
        EXPECT_TRUE(name.startsWith(QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')));

    // Closing deletes every converted file.
    kstest::runTask(host->close());
    // Checked without waiting: the files must be gone by the time the task of close() ends.
    EXPECT_TRUE(convertedFiles().isEmpty());
}

TEST_F(CastFileHostTest, AFailedConversionIsForgottenAndAStreamWithoutALengthIsNotConvertedAtAll) {
    std::unique_ptr<app::CastFileHost> host = open();
    // A RIFF head is not among the formats recognised for unchanged playing, so even a WAV goes
    // through the converter.
    const QString wav = file(QStringLiteral("plain.wav"), QByteArray("RIFF") + QByteArray(100, '\0'));
    converter_->fails = true;
    // The converter's own message has to reach the caller word for word.
    EXPECT_EQ(kstest::failureOf(host->prepare(itemOf(QUrl::fromLocalFile(wav)))), QStringLiteral("could not decode (mpv error -13)"));
    converter_->fails = false;
    kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(wav))));
    // One failed and one successful call. Had the failure been remembered, the second prepare()
    // would have failed too or left the count at 1.
    EXPECT_EQ(converter_->asked.size(), 2);

    ks::CastItem radio = itemOf(QUrl::fromLocalFile(wav), QStringLiteral("9"));
    radio.title = QStringLiteral("Night Radio");
    radio.duration.reset();
    // The refusal comes before the converter is asked, so the count stays at 2, although the same
    // file was converted a moment ago for an item with a length.
    EXPECT_EQ(kstest::failureOf(host->prepare(radio)),
              QStringLiteral("Night Radio has no length, so it cannot be converted for the speaker."));
    EXPECT_EQ(converter_->asked.size(), 2);

    // This speaker has a FLAC type but none for MP3 or WAV, so there is no format left to convert
    // to.
    std::unique_ptr<app::CastFileHost> noWav =
        open(ks::CastAbility{QStringLiteral("audio/flac"), std::nullopt, std::nullopt, 48000, 24});
    EXPECT_EQ(kstest::failureOf(noWav->prepare(itemOf(QUrl::fromLocalFile(wav)))),
              QStringLiteral("This speaker takes no WAV to convert to"));
    kstest::runTask(noWav->close());
    kstest::runTask(host->close());
}

TEST_F(CastFileHostTest, OnlyTheEightNewestTokensOutOfUseStayServed) {
    const QString mp3 = file(QStringLiteral("c.mp3"), QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(10, 'c'));
    std::unique_ptr<app::CastFileHost> host = open();
    QList<ks::CastLoad> loads;
    // The same file each time, yet each call publishes it under a new token, so 20 addresses exist
    // before the first keepOnly().
    for (int i = 0; i < 20; ++i) loads.append(kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(mp3)))));
    // An empty list says that no load is in use. Of the 20, the newest eight stay: loads[12] to
    // loads[19].
    host->keepOnly({});
    EXPECT_EQ(host->servedTokens().size(), 8);
    // loads[11] is the newest one to be dropped and loads[12] the oldest one kept, so these checks
    // pin the limit from both sides.
    EXPECT_TRUE(kstest::runUntil([&] { return kstest::askHost(speakerAddress, loads[11].url).status == 404; }));
    EXPECT_EQ(kstest::askHost(speakerAddress, loads[0].url).status, 404);
    EXPECT_EQ(kstest::askHost(speakerAddress, loads[12].url).status, 200);
    // Loads in use are kept, however old.
    const ks::CastLoad fresh = kstest::runTask(host->prepare(itemOf(QUrl::fromLocalFile(mp3))));
    host->keepOnly({loads[12], fresh});
    // The two loads in use do not count towards the eight: loads[13] to loads[19] are seven out of
    // use, and seven and two make nine. Counting all nine against the limit would have dropped
    // loads[12], the oldest.
    EXPECT_EQ(host->servedTokens().size(), 9);
    EXPECT_EQ(kstest::askHost(speakerAddress, loads[12].url).status, 200);
    kstest::runTask(host->close());
}

TEST_F(CastFileHostTest, AnAddressNothingListensOnFailsToOpenAndLeftOversOfEndedRunsAreSwept) {
    // A port without a listener refuses the connection, so open() has to fail instead of returning
    // a host that no speaker can reach.
    const quint16 closed = kstest::closedLoopbackPort();
    const QString failure = kstest::failureOf(app::CastFileHost::open(flacAndWav(), converter_, folder_,
                                                                      QStringLiteral("127.0.0.1"), closed,
                                                                      ks::Clock::system()));
    EXPECT_TRUE(failure.startsWith(QLatin1String("Could not connect to the speaker from"))) << failure.toStdString();

    // Creates the folder for the files below; mkpath also succeeds when it exists already.
    ASSERT_TRUE(QDir().mkpath(folder_));
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    // A process id that cannot run: above the kernel's limit.
    const QString dead = QStringLiteral("%1/99999999-%2.wav").arg(folder_, token);
    const QString deadPcm = dead + QStringLiteral(".pcm");
    // Same form as the dead file's name but with the id of this test process, which is certainly
    // running.
    const QString mine = QStringLiteral("%1/%2-%3.wav").arg(folder_).arg(QCoreApplication::applicationPid()).arg(token);
    const QString other = folder_ + QStringLiteral("/notes.txt");
    // file() puts the name it gets below dir_, so the full paths are first made relative to it,
    // such as kestrand-cast/notes.txt.
    for (const QString& path : {dead, deadPcm, mine, other}) file(QDir(dir_.path()).relativeFilePath(path), "x");
    app::CastFileHost::sweep(folder_);
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_FALSE(QFile::exists(deadPcm));
    EXPECT_TRUE(QFile::exists(mine));
    // A name without a process id and token is not one of the host's files and has to survive the
    // sweep.
    EXPECT_TRUE(QFile::exists(other));
}
