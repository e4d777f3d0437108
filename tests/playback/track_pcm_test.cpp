// The private decode of a track: sharing by URI, reference counts and file removal, windows read
// by time, decode failures and cut-off decodes, the per-process folder and its sweep, and the
// decoder's libmpv instance starting none of libmpv's own scripts.

#include "app/visualizer/analysis/track_pcm.h"

#include "app/visualizer/analysis/decode_folder.h"
#include "app/visualizer/analysis/pcm_decode.h"
#include "tests/playback/loudness_reference.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::DecodeFolder;
using app::TrackPcm;

// Each test must dispose every TrackPcm it starts, because TearDown waits for the worker count to
// return to its starting value. The count is static and shared by the whole process, so it is
// compared with the value from SetUp rather than with zero.
class TrackPcmTest : public ::testing::Test {
protected:
    void SetUp() override { workersBefore_ = TrackPcm::liveWorkers(); }
    void TearDown() override {
        // Workers end on their own time after the last dispose, so the count is polled. GoogleTest
        // runs TearDown before it destroys the fixture's members, which means the temporary
        // folders are still there while a worker finishes.
        EXPECT_TRUE(kstest::runUntil([&] { return TrackPcm::liveWorkers() == workersBefore_; })) << "a worker still runs";
    }

    // A stereo FLAC of a 997 Hz sine at -6 dBFS.
    QString sine(const QString& name, int ms) {
        kstest::FixtureSound audio;
        audio.durationMs = ms;
        audio.signal = kstest::sineSignal(997, -6);
        return kstest::AudioFixtures::make(dir_.path(), name, audio);
    }

    kstest::TempAppSupport folders_;
    QTemporaryDir dir_;
    int workersBefore_ = 0;
};

TEST_F(TrackPcmTest, OneInstancePerUriCountedByReferences) {
    const QString file = sine(QStringLiteral("shared.flac"), 1000);
    const std::shared_ptr<TrackPcm> first = TrackPcm::start(file);
    const std::shared_ptr<TrackPcm> second = TrackPcm::start(file);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->references(), 2);
    ASSERT_TRUE(kstest::runTask(first->ready(20'000), std::chrono::seconds(30)));
    // One second is 44,100 frames of two 16-bit samples, so 176,400 bytes. An exact size shows
    // that the file has no header and that the end of the decode was not lost.
    EXPECT_EQ(QFileInfo(first->path()).size(), 44100 * 4) << "the whole second, 4 bytes a frame";
    EXPECT_TRUE(first->path().startsWith(DecodeFolder::ofThisProcess() + QLatin1Char('/')));

    // Two starts need two disposes: this one takes the count from 2 to 1, and the file has to stay
    // for the other holder.
    first->dispose();
    EXPECT_FALSE(first->released());
    EXPECT_TRUE(QFileInfo::exists(first->path()));
    second->dispose();
    EXPECT_TRUE(first->released());
    EXPECT_TRUE(kstest::runUntil([&] { return !QFileInfo::exists(first->path()); })) << "the worker deletes the file";
    first->dispose(); // a released instance ignores more
    EXPECT_EQ(first->references(), 0);
    // Half a second of stereo is 22,050 frames, or 44,100 floats. The window keeps its full length
    // even when there is nothing left to read.
    EXPECT_EQ(first->read(0.0, 0.5), std::vector<float>(44100, 0.0f)) << "a released instance reads zeros";

    // The test still holds the first instance, so its address cannot be reused and the pointer
    // comparison is meaningful. The new path matters too: a late deletion by the old worker could
    // not hit the new decode.
    const std::shared_ptr<TrackPcm> again = TrackPcm::start(file);
    EXPECT_NE(again, first);
    EXPECT_NE(again->path(), first->path());
    again->dispose();
}

TEST_F(TrackPcmTest, ReadsWindowsByTime) {
    const QString file = sine(QStringLiteral("window.flac"), 2000);
    const std::shared_ptr<TrackPcm> pcm = TrackPcm::start(file);
    ASSERT_TRUE(kstest::runTask(pcm->ready(20'000), std::chrono::seconds(30)));
    const QString reference = dir_.filePath(QStringLiteral("window.pcm"));
    kstest::decodeToPcm(file, reference);
    QFile raw(reference);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The pointer looks into the array's own buffer, so bytes has to stay alive and unchanged for
    // as long as samples is read.
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());

    // A window of no length or of negative length gives no samples at all, unlike a valid window
    // outside the track, which gives zeros.
    EXPECT_TRUE(pcm->read(1.0, 1.0).empty());
    EXPECT_TRUE(pcm->read(1.0, 0.5).empty());
    EXPECT_EQ(pcm->read(-1.0, -0.5), std::vector<float>(44100, 0.0f));

    // The window straddles the start: one second is 88,200 floats, of which the first 44,100 lie
    // before time 0 and the rest begin at the first decoded sample. Dividing by 32768 maps 16-bit
    // values to -1 up to just under 1.
    const std::vector<float> around = pcm->read(-0.5, 0.5);
    ASSERT_EQ(around.size(), 88200u);
    for (size_t i = 0; i < 44100; ++i) ASSERT_EQ(around[i], 0.0f) << i;
    for (size_t i = 0; i < 44100; ++i) ASSERT_FLOAT_EQ(around[44100 + i], samples[i] / 32768.0f) << i;

    // 1.5 s to 2.5 s: half a second decoded, then zeros past the end.
    const std::vector<float> past = pcm->read(1.5, 2.5);
    ASSERT_EQ(past.size(), 88200u);
    // 1.5 s is frame 66,150, and with two interleaved channels that is sample 132,300. The two
    // seconds hold 176,400 samples, so 44,100 remain before the zeros begin.
    const size_t from = size_t(2 * 66150);
    for (size_t i = 0; i < 44100; ++i) ASSERT_FLOAT_EQ(past[i], samples[from + i] / 32768.0f) << i;
    for (size_t i = 44100; i < 88200; ++i) ASSERT_EQ(past[i], 0.0f) << i;
    pcm->dispose();
}

// Every track is decoded again for the meters, the loudness and the equalizer: a script of
// libmpv's own in each decode costs a thread, a Lua state and (the console) a subtitle renderer.
// A script that runs answers a message sent to it by name; with none, the message has nowhere to go.
TEST_F(TrackPcmTest, TheDecoderStartsNoneOfLibmpvsOwnScripts) {
    const QString file = sine(QStringLiteral("scripts.flac"), 1000);
    mpv_handle* handle = nullptr;
    app::startPcmDecode(handle, file, dir_.filePath(QStringLiteral("scripts.pcm")), "44100", "stereo");
    ASSERT_NE(handle, nullptr);
    for (const char* script : {"console", "stats", "auto_profiles", "osc", "ytdl_hook"}) {
        const char* message[] = {"script-message-to", script, "ping", nullptr};
        // mpv_command returns a negative error code when the command fails, so each name in the
        // list must be refused. The instance has to be running at this point, which is why the
        // messages go out before finishPcmDecode.
        EXPECT_LT(mpv_command(handle, message), 0) << script << " runs in the decoder";
    }
    app::finishPcmDecode(handle);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(TrackPcmTest, AFileThatCannotBeDecodedIsNotReady) {
    const QString file = dir_.filePath(QStringLiteral("not audio.flac"));
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    // The capture has to exist before start, since the worker may log its failure at any moment
    // after that.
    kstest::LogCapture log;
    const std::shared_ptr<TrackPcm> pcm = TrackPcm::start(file);
    EXPECT_FALSE(kstest::runTask(pcm->ready(20'000), std::chrono::seconds(30)));
    EXPECT_TRUE(log.contains(QStringLiteral("track pcm: "))) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pcm->read(0.0, 0.1), std::vector<float>(8820, 0.0f));
    pcm->dispose();
}

TEST_F(TrackPcmTest, ADecodeCutOffByAFullDiskIsNotReady) {
    // The fixture is written before the limit begins, so that only the decode can run into it.
    const QString file = sine(QStringLiteral("cut.flac"), 5000);
    kstest::LogCapture log;
    std::shared_ptr<TrackPcm> pcm;
    {
        // 300 kB of the 882 kB the five seconds take.
        kstest::FileSizeLimit full(300'000);
        // Without a limit in force the decode would run to its end, and the checks below would say
        // nothing about a full disk. 300,000 bytes are about 1.7 s at 176,400 bytes a second.
        ASSERT_TRUE(full.active());
        pcm = TrackPcm::start(file);
        EXPECT_FALSE(kstest::runTask(pcm->ready(20'000), std::chrono::seconds(30)))
            << "a third of the track counted as the whole";
    }
    EXPECT_TRUE(log.contains(QStringLiteral("track pcm: the decode stopped at"))) << log.lines().join(u'\n').toStdString();
    pcm->dispose();
    EXPECT_TRUE(kstest::runUntil([&] { return !QFileInfo::exists(pcm->path()); }));

    // Without the limit the same file decodes whole.
    const std::shared_ptr<TrackPcm> again = TrackPcm::start(file);
    EXPECT_TRUE(kstest::runTask(again->ready(20'000), std::chrono::seconds(30)));
    EXPECT_EQ(QFileInfo(again->path()).size(), 5 * 44100 * 4);
    again->dispose();
}

TEST_F(TrackPcmTest, ReleasedBeforeTheEndIsNotReadyAndLeavesNoFile) {
    const QString file = sine(QStringLiteral("early.flac"), 3000);
    const std::shared_ptr<TrackPcm> pcm = TrackPcm::start(file);
    pcm->dispose();
    EXPECT_FALSE(kstest::runTask(pcm->ready(20'000)));
    // The worker must be gone before the file is looked for. An earlier look could come before the
    // worker had created the file, and would pass even if one were left behind later.
    EXPECT_TRUE(kstest::runUntil([&] { return TrackPcm::liveWorkers() == workersBefore_; }));
    EXPECT_FALSE(QFileInfo::exists(pcm->path()));
}

TEST_F(TrackPcmTest, TheFoldersArePrivateToTheUserAndTheProcess) {
    const QString file = sine(QStringLiteral("private.flac"), 200);
    const std::shared_ptr<TrackPcm> pcm = TrackPcm::start(file);
    ASSERT_TRUE(kstest::runTask(pcm->ready(20'000), std::chrono::seconds(30)));
    // On disk in the cache folder, not in the runtime folder, which is held in memory.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    EXPECT_TRUE(pcm->path().startsWith(cache + QLatin1Char('/'))) << pcm->path().toStdString();
    EXPECT_FALSE(pcm->path().startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& folder : {DecodeFolder::root(), DecodeFolder::ofThisProcess()}) {
        const QFileInfo info(folder);
        EXPECT_TRUE(info.isDir() && !info.isSymLink()) << folder.toStdString();
        // On Unix, Qt reports the current user's rights in the User bits as well as the owner's in
        // the Owner bits. The User bits are masked out, so that any right for the group or for
        // others still makes the comparison fail.
        EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), ownerOnly)
            << folder.toStdString();
    }
    EXPECT_EQ(QFileInfo(DecodeFolder::ofThisProcess()).fileName(), QString::number(QCoreApplication::applicationPid()));
    pcm->dispose();
}

TEST_F(TrackPcmTest, TheSweepRemovesOnlyFoldersOfEndedProcesses) {
    QProcess live;
    live.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(live.waitForStarted(10'000));

    // Each planted folder holds a file, so the sweep has to remove a folder with contents. The
    // QFile closes as the lambda returns, which puts the bytes on disk before the sweep runs.
    auto plant = [](const QString& name) {
        const QString folder = QDir(DecodeFolder::root()).filePath(name);
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("1-1.pcm")));
        file.open(QIODevice::WriteOnly);
        file.write("pcm");
        return folder;
    };
    // A dead process's id: one far above any pid this system hands out.
    const QString deadFolder = plant(QStringLiteral("2147483600"));
    const QString liveFolder = plant(QString::number(live.processId()));
    const QString otherFolder = plant(QStringLiteral("not-a-process"));
    // This is the folder the process itself decodes into, so the end of the test removes only the
    // planted file and leaves the folder.
    const QString ownFolder = plant(QString::number(QCoreApplication::applicationPid()));

    DecodeFolder::sweep();
    EXPECT_FALSE(QFileInfo::exists(deadFolder));
    EXPECT_TRUE(QFileInfo::exists(liveFolder + QStringLiteral("/1-1.pcm"))) << "a running process keeps its files";
    EXPECT_TRUE(QFileInfo::exists(ownFolder + QStringLiteral("/1-1.pcm")));
    EXPECT_TRUE(QFileInfo::exists(otherFolder));

    live.kill();
    // Waiting also reaps the child. Until then a killed process keeps its id as a zombie and could
    // still look alive to the second sweep.
    live.waitForFinished(5'000);
    DecodeFolder::sweep();
    EXPECT_FALSE(QFileInfo::exists(liveFolder)) << "once it has ended, its folder goes";
    QDir(otherFolder).removeRecursively();
    QFile::remove(ownFolder + QStringLiteral("/1-1.pcm"));
}

} // namespace
