// Conversions for speakers through libmpv: real files made by the fixtures, decoded by a private
// libmpv into a 24-bit WAV that the file host serves.

#include "app/cast/cast_file_host.h"
#include "app/cast/mpv_cast_converter.h"
#include "ks_core/base/clock.h"
#include "aulo_mevik/aulo_mevik.h"
#include "tests/app/cast/raw_http.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Each test gets its own temporary directory. Sources go into its root and conversions into the
// subfolder, so a listing of the subfolder shows what a conversion left and no input file. A
// failed ASSERT in SetUp keeps the test body from running.
class MpvCastConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        aulo::AuloMevik::registerWith();
        folder_ = dir_.filePath(QStringLiteral("converted"));
        ASSERT_TRUE(QDir().mkpath(folder_));
    }

    // Starts from the format's own sound and overrides rate, channels, depth and length, so what
    // is not set here stays as the fixtures have it. The caller puts the extension into the name.
    QString source(const QString& name, int rate, int channels, int durationMs = 1500,
                   kstest::AudioFormat format = kstest::AudioFormat::Flac) {
        kstest::FixtureSound sound = kstest::soundOf(format);
        sound.sampleRate = rate;
        sound.channels = channels;
        sound.bitsPerSample = 24;
        sound.durationMs = durationMs;
        return kstest::AudioFixtures::make(dir_.path(), name, sound);
    }

    // QDir::Hidden matters: without it a leftover whose name starts with a dot would not be
    // listed, and the checks for an empty folder would pass over it.
    QStringList leftInFolder() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
    QString folder_;
};

// The fields of a plain 44-byte WAV header. The zero and empty defaults match none of the expected
// values, so a header that was not read fails the checks.
struct WavHeader {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    quint16 format = 0, channels = 0, frameBytes = 0, bits = 0;
};

// Reads at fixed offsets, which fits a 16-byte fmt chunk with the data chunk right behind it: 12 +
// 8 + 16 = 36. A chunk in between would put other bytes at 36, and the check for "data" would
// fail.
WavHeader headerOf(const QByteArray& bytes) {
    WavHeader h;
    // The last field is read from bytes 40 to 43, so 44 bytes is the least that can be read
    // without running past the end.
    if (bytes.size() < 44) return h;
    const char* b = bytes.constData();
    h.riff = bytes.left(4);
    h.riffSize = qFromLittleEndian<quint32>(b + 4);
    h.wave = bytes.mid(8, 4);
    h.fmt = bytes.mid(12, 4);
    h.fmtSize = qFromLittleEndian<quint32>(b + 16);
    h.format = qFromLittleEndian<quint16>(b + 20);
    h.channels = qFromLittleEndian<quint16>(b + 22);
    h.rate = qFromLittleEndian<quint32>(b + 24);
    h.byteRate = qFromLittleEndian<quint32>(b + 28);
    h.frameBytes = qFromLittleEndian<quint16>(b + 32);
    h.bits = qFromLittleEndian<quint16>(b + 34);
    h.data = bytes.mid(36, 4);
    h.dataSize = qFromLittleEndian<quint32>(b + 40);
    return h;
}

} // namespace

TEST_F(MpvCastConverterTest, HighRateFlacAndMonoWavReachTheSpeakerAsStereo24BitWavAtARateItTakes) {
    QTcpServer speaker;
    // Port 0 lets the system pick a free port. The server has to listen before the host is opened,
    // because serverPort() is passed on there.
    ASSERT_TRUE(speaker.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const ks::CastAbility ability{QStringLiteral("audio/flac"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"),
                                  96000, 24};
    std::unique_ptr<app::CastFileHost> host =
        kstest::runTask(app::CastFileHost::open(ability, std::make_shared<app::MpvCastConverter>(), folder_,
                                                QStringLiteral("127.0.0.2"), speaker.serverPort(), ks::Clock::system()));
    struct Case {
        int rate;
        int channels;
        quint32 wavRate;
        kstest::AudioFormat format;
    };
    // A WAV source is no FLAC or MP3: it is converted whatever its rate, at 48 kHz when it has no
    // multiple of 44.1 kHz.
    const Case cases[] = {{192000, 2, 48000, kstest::AudioFormat::Flac},
                          {96000, 1, 48000, kstest::AudioFormat::Wav},
                          {176400, 2, 44100, kstest::AudioFormat::Flac}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ks::CastItem item;
        item.key = QString::number(c.rate);
        // Rate and channels are part of the name, which gives each case its own source file in the
        // shared directory.
        item.uri = QUrl::fromLocalFile(source(QStringLiteral("s%1-%2").arg(c.rate).arg(c.channels) + kstest::extensionOf(c.format),
                                              c.rate, c.channels, 1500, c.format));
        item.duration = 1500ms;
        const ks::CastLoad load = kstest::runTask(host->prepare(item), 60s);
        EXPECT_EQ(load.contentType, QStringLiteral("audio/wav"));
        const kstest::RawAnswer answer = kstest::askHost(QStringLiteral("127.0.0.2"), load.url);
        // ASSERT, because the header checks mean nothing on an error answer. A status of 0 means
        // that no answer came.
        ASSERT_EQ(answer.status, 200);
        const WavHeader h = headerOf(answer.body);
        EXPECT_EQ(h.riff, "RIFF");
        EXPECT_EQ(h.wave, "WAVE");
        EXPECT_EQ(h.fmt, "fmt ");
        // A 16-byte fmt chunk with format 1 is plain integer PCM.
        EXPECT_EQ(h.fmtSize, 16u);
        EXPECT_EQ(h.format, 1);
        EXPECT_EQ(h.channels, 2);
        EXPECT_EQ(h.rate, c.wavRate);
        // One frame is 2 channels of 3 bytes, so 6 bytes. At 48000 Hz that makes 288000 bytes a
        // second, at 44100 Hz 264600.
        EXPECT_EQ(h.byteRate, c.wavRate * 6);
        EXPECT_EQ(h.frameBytes, 6);
        EXPECT_EQ(h.bits, 24);
        EXPECT_EQ(h.data, "data");
        // Both sizes must match the finished file. With exactly 1.5 s at 48 kHz the data is 432000
        // bytes, the body 432044, and the RIFF size 432036, since it leaves out its own first 8
        // bytes.
        EXPECT_EQ(h.dataSize + 44, quint32(answer.body.size()));
        EXPECT_EQ(h.riffSize, h.dataSize + 36);
        // 1.5 s of sound, give or take the decoder's edges.
        EXPECT_NEAR(double(h.dataSize) / h.byteRate, 1.5, 0.1);
        // Not silence: the sine is there in both channels.
        qint32 loudest = 0;
        // Walks whole frames behind the header; the bound keeps an incomplete last frame from
        // being read.
        for (qsizetype at = 44; at + 6 <= answer.body.size(); at += 6) {
            const auto* s = reinterpret_cast<const unsigned char*>(answer.body.constData() + at);
            // The three bytes go into the upper part of 32 bits, so that the sample's sign bit
            // becomes the sign of the qint32, and the shift back by 8 spreads it. FF FF FF becomes
            // 0xFFFFFF00, which is -256, and then -1; without the detour it would read as
            // 16777215.
            const qint32 left = qint32(quint32(s[0]) << 8 | quint32(s[1]) << 16 | quint32(s[2]) << 24) >> 8;
            const qint32 right = qint32(quint32(s[3]) << 8 | quint32(s[4]) << 16 | quint32(s[5]) << 24) >> 8;
            loudest = std::max({loudest, std::abs(left), std::abs(right)});
        }
        // 65536 is 1/128 of the 24-bit full scale of 8388608, about -42 dB: well above rounding
        // noise.
        EXPECT_GT(loudest, 1 << 16);
    }
    // Looked at before close(), while converted files may still be there: whatever is in the
    // folder must carry the final extension. After close() the folder must be empty.
    for (const QString& name : leftInFolder()) EXPECT_TRUE(name.endsWith(QLatin1String(".wav"))) << name.toStdString();
    kstest::runTask(host->close());
    EXPECT_TRUE(leftInFolder().isEmpty());
}

TEST_F(MpvCastConverterTest, AnInputThatCannotBeDecodedFailsWithLibmpvsCodeAndLeavesNoFiles) {
    const QString junk = dir_.filePath(QStringLiteral("junk.flac"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 25 bytes written 2000 times make 50000 bytes of text behind a .flac name. The close() below
    // flushes them before the converter opens the file by its path.
    for (int i = 0; i < 2000; ++i) file.write("this is not audio at all ");
    file.close();
    app::MpvCastConverter converter;
    const QString wav = QDir(folder_).filePath(QStringLiteral("1-x.wav"));
    // The converter is called without a host, so no host's close() can tidy up: the empty folder
    // checked below is the converter's own doing.
    const QString failure = kstest::failureOf(converter.convert(QUrl::fromLocalFile(junk), wav, 48000), 60s);
    EXPECT_TRUE(failure.startsWith(QLatin1String("could not decode (mpv error "))) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QLatin1Char(')')));
    EXPECT_TRUE(leftInFolder().isEmpty()) << leftInFolder().join(QLatin1Char(' ')).toStdString();
}

TEST_F(MpvCastConverterTest, AnEndlessStreamIsRefusedOrCappedAndAConversionPastItsTimeIsStopped) {
    // A radio station: MP3 frames over HTTP without a length, for as long as anyone listens.
    QFile mp3(source(QStringLiteral("radio.mp3"), 44100, 2, 2000, kstest::AudioFormat::Mp3));
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    QByteArray frames = mp3.readAll();
    // An ID3v2 tag gives its size in four bytes of 7 bits each, not counting its 10-byte header.
    // Sizes 00 00 02 01 mean 2 * 128 + 1 = 257, so 267 bytes are cut. Left in, the tag would come
    // again with each repeat of the block.
    if (frames.startsWith("ID3") && frames.size() > 10) {
        const auto* b = reinterpret_cast<const unsigned char*>(frames.constData());
        frames = frames.mid(((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]) + 10);
    }
    QTcpServer station;
    ASSERT_TRUE(station.listen(QHostAddress::LocalHost, 0));
    // Counts the MP3 bytes queued over all connections, including those still waiting in a
    // socket's buffer.
    qint64 sent = 0;
    QObject::connect(&station, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* listener = station.nextPendingConnection()) {
            listener->write("HTTP/1.1 200 OK\r\ncontent-type: audio/mpeg\r\nconnection: close\r\n\r\n");
            // write() just queues, so without the limit of 256 KiB this loop would not end. Each
            // bytesWritten calls it again to fill the queue up, and that keeps the stream going as
            // long as the listener reads.
            const auto more = [listener, &frames, &sent] {
                while (listener->bytesToWrite() < 256 * 1024) {
                    listener->write(frames);
                    sent += frames.size();
                }
            };
            QObject::connect(listener, &QTcpSocket::bytesWritten, listener, more);
            QObject::connect(listener, &QTcpSocket::disconnected, listener, &QObject::deleteLater);
            more();
        }
    });
    app::MpvCastConverter converter;
    const QString wav = QDir(folder_).filePath(QStringLiteral("2-x.wav"));
    QUrl radio(QStringLiteral("http://127.0.0.1/live"));
    radio.setPort(station.serverPort());
    const QString endless = kstest::failureOf(converter.convert(radio, wav, 48000), 120s);
    // Either ending passes, the refusal or the cap; the test does not fix which one libmpv's view
    // of the stream leads to.
    EXPECT_TRUE(endless == QLatin1String("This is a stream without an end: it cannot be converted for the speaker.") ||
                endless == QLatin1String("The conversion for the speaker ran past the track's length."))
        << endless.toStdString();
    // At most the track's length and the slack went to the disk, nowhere near an endless amount.
    EXPECT_LT(sent, 64 * 1024 * 1024);
    EXPECT_TRUE(leftInFolder().isEmpty());

    // One millisecond is far too short for a 4-second file, so the time limit ends this
    // conversion. It can reuse the same output path because the run before left nothing there.
    app::MpvCastConverter hurried(app::MpvCastConverter::Limits{1ms});
    const QString slow = kstest::failureOf(
        hurried.convert(QUrl::fromLocalFile(source(QStringLiteral("long.flac"), 44100, 2, 4000)), wav, 44100), 60s);
    EXPECT_TRUE(slow.startsWith(QLatin1String("The conversion for the speaker took longer than"))) << slow.toStdString();
    EXPECT_TRUE(leftInFolder().isEmpty());
}

TEST_F(MpvCastConverterTest, WithoutThePlaybackLibraryNothingIsConverted) {
    // libmpv() hands out a reference to a function shared by the whole process. The copy is put
    // back below, or later tests in this process would get the throwing one.
    std::function<QString()> before = app::MpvCastConverter::libmpv();
    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void, which does not fit std::function<QString()>.
    app::MpvCastConverter::libmpv() = [] () -> QString { throw ks::Error(QStringLiteral("No libmpv here.")); };
    app::MpvCastConverter converter;
    // EXPECT and not ASSERT, so that a mismatch still reaches the line that restores the function.
    EXPECT_EQ(kstest::failureOf(converter.convert(QUrl::fromLocalFile(source(QStringLiteral("x.flac"), 44100, 2)),
                                                  QDir(folder_).filePath(QStringLiteral("3-x.wav")), 44100)),
              QStringLiteral("No libmpv here."));
    app::MpvCastConverter::libmpv() = before;
    EXPECT_TRUE(leftInFolder().isEmpty());
}
