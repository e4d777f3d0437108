// The loudness store: its file, its gathered saves, damaged files, album parts and filling tracks.

#include "app/playback/loudness_store.h"

#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The duration goes into the store's key, so a test finds a result again only by building the
// track with the same id and the same milliseconds. The default album "al1" ties the track to
// whatever a test stores with putAlbum under that id.
ks::Track trackOf(const QString& id, int ms, std::optional<QString> album = QStringLiteral("al1")) {
    ks::Track track;
    track.id = id;
    track.duration = std::chrono::milliseconds(ms);
    track.albumId = std::move(album);
    return track;
}

// Gives empty bytes when the file cannot be opened. Parsing those throws, so a missing file shows
// up as a failed test and not as an empty store.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The file is flushed and closed when the local QFile goes out of scope, so a store made after
// this call reads the whole text. The ASSERT leaves just this helper, not the test that called it.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class LoudnessStoreTest : public ::testing::Test {
protected:
    // The "support" folder does not exist in a new temporary directory. Tests that only save rely
    // on the store to make it, while tests that place a file there first make it themselves.
    QString path() const { return QDir(dir_.path()).filePath(QStringLiteral("support/loudness.json")); }
    QTemporaryDir dir_;
    kstest::FakeClock clock_;
};

TEST_F(LoudnessStoreTest, KeysByIdAndWholeMilliseconds) {
    ks::Track track = trackOf(QStringLiteral("f~1"), 0);
    // This is 183456.789 ms. The key cuts the fraction off and gives 183456, where rounding would
    // give 183457.
    track.duration = std::chrono::microseconds(183'456'789);
    EXPECT_EQ(app::LoudnessStore::keyOf(track), QStringLiteral("f~1|183456"));
    // A file whose length changed is another key: its old measurement no longer counts.
    app::LoudnessStore store;
    store.put(trackOf(QStringLiteral("f~1"), 1000), {-20.0, 0.5, 7});
    EXPECT_TRUE(store.has(trackOf(QStringLiteral("f~1"), 1000)));
    EXPECT_FALSE(store.has(trackOf(QStringLiteral("f~1"), 1001)));
    // The key differs by one millisecond and no album result was stored, so fill has nothing to
    // lay on the track and the gain stays empty.
    EXPECT_FALSE(store.fill(trackOf(QStringLiteral("f~1"), 1001)).gain);
}

TEST_F(LoudnessStoreTest, WritesOnceTwoSecondsAfterTheLastResult) {
    app::LoudnessStore store(path(), clock_);
    store.put(trackOf(QStringLiteral("t1"), 2000), {-11.4371, 0.98812, 1843});
    clock_.advance(1500);
    // An album result starts the two seconds again, just as a track result does. The put at 0 ms
    // alone would be due at 2000 ms; with this one at 1500 ms the save is due at 3500 ms, so at
    // 3499 ms there is still no file.
    store.putAlbum(QStringLiteral("al1"), {-12.0, 0.99, std::nullopt});
    clock_.advance(1999);
    EXPECT_FALSE(QFileInfo::exists(path()));
    clock_.advance(1);
    // The save stops being pending as soon as its timer fires, but the write itself ends later on
    // another thread. The file therefore has to be waited for with runUntil and cannot be expected
    // right after the clock step.
    EXPECT_FALSE(store.savePending());
    ASSERT_TRUE(kstest::runUntil([&] { return QFileInfo::exists(path()); }));
    // Values are stored with three decimals: -11.4371 becomes -11.437 and 0.98812 becomes 0.988. A
    // result without a block count is a row of two numbers, as for the album. Both sides are
    // parsed, so spacing and key order play no part here.
    EXPECT_EQ(nlohmann::json::parse(contentOf(path()).toStdString()),
              nlohmann::json::parse(R"({"v":1,"tracks":{"t1|2000":[-11.437,0.988,1843]},"albums":{"al1":[-12.0,0.99]}})"));
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".tmp")));
}

TEST_F(LoudnessStoreTest, WithoutAFileNothingIsWritten) {
    app::LoudnessStore store(std::nullopt, clock_);
    store.put(trackOf(QStringLiteral("t1"), 2000), {-11.0, 0.9, 10});
    // Without a path a new result must not even arm the save timer, and the explicit save below
    // has to finish without creating anything.
    EXPECT_EQ(clock_.activeTimerCount(), 0);
    kstest::runTask(store.save());
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(LoudnessStoreTest, RoundTripKeepsSilenceRowsAndOrder) {
    {
        // The inner scope destroys this store before the next one loads, so what the second store
        // knows can come only from the file.
        app::LoudnessStore store(path(), clock_);
        // Silence has no loudness value. It is still a result and must come back as one, with null
        // in the first place of its row; otherwise it would look like a track that was not
        // measured.
        store.put(trackOf(QStringLiteral("b"), 1000), {std::nullopt, 0.0, 0});
        store.put(trackOf(QStringLiteral("a"), 1000), {-9.5, 1.0, 3});
        kstest::runTask(store.save());
    }
    // The bytes are compared here, not the parsed values, because a parsed object would hide the
    // order. "b" was put first and must stand before "a", and the empty album map is still
    // written.
    EXPECT_EQ(contentOf(path()), QByteArray(R"({"v":1,"tracks":{"b|1000":[null,0.0,0],"a|1000":[-9.5,1.0,3]},"albums":{}})"));
    app::LoudnessStore again(path(), clock_);
    kstest::runTask(again.load());
    EXPECT_EQ(again.trackResult(trackOf(QStringLiteral("b"), 1000)), (app::MeasuredLoudness{std::nullopt, 0.0, 0}));
    EXPECT_EQ(again.trackResult(trackOf(QStringLiteral("a"), 1000)), (app::MeasuredLoudness{-9.5, 1.0, 3}));
}

TEST_F(LoudnessStoreTest, DamagedEntriesAreSkipped) {
    // QFile does not create missing folders, so the folder has to exist before the file is
    // written.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // The rows are wrong in one way each: a text where a number belongs, too few or too many
    // values, a block count that is not whole, or an object in place of an array. The albums are
    // an array instead of an object, which must not keep the good tracks from being read. A null
    // block count is valid and means that none is known.
    writeText(path(), R"({"v":1,"tracks":{
        "good|1":[-10,0.5,4], "textPeak|1":[-10,"loud",4], "short|1":[-10], "long|1":[-10,0.5,4,5],
        "textLufs|1":["x",0.5], "realBlocks|1":[-10,0.5,4.5], "nullBlocks|1":[-10,0.5,null], "notArray|1":{}},
        "albums":[1,2]})");
    app::LoudnessStore store(path(), clock_);
    store.put(trackOf(QStringLiteral("good"), 1), {-30.0, 0.1, 1}); // already in memory: kept
    kstest::runTask(store.load());
    // The file says -10 for the same key. Loading adds what is missing and does not overwrite a
    // result that was put before the load ended.
    EXPECT_EQ(store.trackResult(trackOf(QStringLiteral("good"), 1)), (app::MeasuredLoudness{-30.0, 0.1, 1}));
    for (const char* skipped : {"textPeak", "short", "long", "textLufs", "realBlocks", "notArray"})
        EXPECT_FALSE(store.has(trackOf(QString::fromLatin1(skipped), 1))) << skipped;
    EXPECT_EQ(store.trackResult(trackOf(QStringLiteral("nullBlocks"), 1)), (app::MeasuredLoudness{-10.0, 0.5, std::nullopt}));
}

TEST_F(LoudnessStoreTest, AFileThatIsNotJsonGivesAnEmptyStoreAndALine) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    writeText(path(), "{not json");
    // The capture has to exist before the load, since that is when the line is logged.
    kstest::LogCapture log;
    app::LoudnessStore store(path(), clock_);
    kstest::runTask(store.load());
    EXPECT_TRUE(log.contains(QStringLiteral("loudness store: ")));
    EXPECT_FALSE(store.has(trackOf(QStringLiteral("good"), 1)));
    // The next save writes a clean file.
    store.put(trackOf(QStringLiteral("t"), 1), {-10.0, 0.5, 4});
    // A failed load must not block later saves. If the old text were still in place, the parse
    // below would throw.
    kstest::runTask(store.save());
    EXPECT_NO_THROW(nlohmann::json::parse(contentOf(path()).toStdString()));
}

TEST_F(LoudnessStoreTest, AFailedSaveIsALineAndKeepsTheMemory) {
    // The folder of the file is a file, so the folder cannot be made.
    writeText(QDir(dir_.path()).filePath(QStringLiteral("support")), "in the way");
    kstest::LogCapture log;
    app::LoudnessStore store(path(), clock_);
    store.put(trackOf(QStringLiteral("t"), 1), {-10.0, 0.5, 4});
    // Two seconds after the single put the timed save starts by itself. Its failure is found off
    // this thread, so the log line is waited for.
    clock_.advance(2000);
    EXPECT_TRUE(kstest::runUntil([&] { return log.contains(QStringLiteral("loudness store: ")); }));
    EXPECT_TRUE(store.has(trackOf(QStringLiteral("t"), 1)));
}

TEST_F(LoudnessStoreTest, ALargeStoreIsWrittenOffTheUiThreadAndTheNewestSaveWins) {
    // The row count makes building and writing the file take long enough that it cannot be over by
    // the time save() returns.
    constexpr int rows = 50'000;
    app::LoudnessStore store(path(), clock_);
    for (int i = 0; i < rows; ++i)
        store.put(trackOf(QStringLiteral("t%1").arg(i), 1000 + i), {-10.0 - i % 7, 0.5, i});
    store.putAlbum(QStringLiteral("al1"), {-12.0, 0.9, std::nullopt});

    // The first save hands its work over and gives the UI thread back at once.
    QCoro::Task<void> first = store.save();
    // A task that is ready here would have run to its end inside the call, without giving the
    // thread back.
    EXPECT_FALSE(first.isReady()) << "the file was built and written on the UI thread";
    // A result that arrives meanwhile is in the file at the end, whichever write ends last.
    store.put(trackOf(QStringLiteral("late"), 1), {-8.0, 1.0, 2});
    // The second save starts while the first has not been awaited, so both can be under way
    // together. The file must end with the content of the second, which includes "late".
    QCoro::Task<void> second = store.save();
    kstest::runTask(std::move(first), std::chrono::seconds(60));
    kstest::runTask(std::move(second), std::chrono::seconds(60));

    app::LoudnessStore again(path(), clock_);
    kstest::runTask(again.load(), std::chrono::seconds(60));
    // The samples are the first rows, the middle and the last. For i = 25000 the remainder by 7 is
    // 3, so -13.0 is expected; for i = 49999 it is 5, so -15.0.
    for (int i : {0, 1, rows / 2, rows - 1})
        EXPECT_EQ(again.trackResult(trackOf(QStringLiteral("t%1").arg(i), 1000 + i)),
                  (app::MeasuredLoudness{-10.0 - i % 7, 0.5, i}))
            << i;
    EXPECT_EQ(again.trackResult(trackOf(QStringLiteral("late"), 1)), (app::MeasuredLoudness{-8.0, 1.0, 2}));
    EXPECT_EQ(again.albumResult(QStringLiteral("al1")), (app::MeasuredLoudness{-12.0, 0.9, std::nullopt}));
    // The rows keep the order they were measured in.
    const QByteArray content = contentOf(path());
    // The quotes belong to the search text, so that a key is matched whole and not as a piece of a
    // longer one.
    EXPECT_LT(content.indexOf("\"t0|1000\""), content.indexOf("\"t1|1001\""));
    EXPECT_LT(content.indexOf("\"t49999|50999\""), content.indexOf("\"late|1\""));
}

TEST_F(LoudnessStoreTest, PartsOfAnAlbum) {
    app::LoudnessStore store;
    ks::Track tagged = trackOf(QStringLiteral("tagged"), 200'000);
    tagged.gain = -6.0;
    store.put(tagged, {-30.0, 0.3, 99}); // a tag gain wins over a measurement
    const auto taggedPart = store.partOf(tagged);
    ASSERT_TRUE(taggedPart);
    // The loudness is worked back from the tag against a reference of -18: -18 - (-6) = -12. The
    // measured -30 is not used.
    EXPECT_DOUBLE_EQ(taggedPart->lufs, -12.0);
    // With a tag gain the weight comes from the length, one for each 100 ms: 200000 / 100 = 2000.
    // The measured count of 99 is left aside along with the measured loudness.
    EXPECT_DOUBLE_EQ(taggedPart->weight, 2000.0);
    EXPECT_EQ(taggedPart->peak, 0.3); // no tag peak: the measured one

    const ks::Track measured = trackOf(QStringLiteral("measured"), 180'000);
    store.put(measured, {-14.0, 0.7, 1700});
    const auto measuredPart = store.partOf(measured);
    ASSERT_TRUE(measuredPart);
    EXPECT_DOUBLE_EQ(measuredPart->lufs, -14.0);
    // A measured part weighs as much as its block count, 1700, and not the 1800 that its length of
    // 180000 ms would give.
    EXPECT_DOUBLE_EQ(measuredPart->weight, 1700.0);

    const ks::Track silent = trackOf(QStringLiteral("silent"), 1000);
    store.put(silent, {std::nullopt, 0.0, 0});
    // A silent track has no loudness to add to an album, so it gives no part, just like a track
    // without a result. Callers cannot tell the two apart by partOf alone.
    EXPECT_FALSE(store.partOf(silent));
    EXPECT_FALSE(store.partOf(trackOf(QStringLiteral("unknown"), 1000)));
}

TEST_F(LoudnessStoreTest, FillLaysMeasurementsUnderTheTags) {
    app::LoudnessStore store;
    const ks::Track bare = trackOf(QStringLiteral("bare"), 1000);
    store.put(bare, {-23.0, 0.4, 10});
    store.putAlbum(QStringLiteral("al1"), {-20.0, 0.8, std::nullopt});
    const ks::Track filled = store.fill(bare);
    // Gains lead to the reference of -18: the track needs -18 - (-23) = 5 and the album -18 -
    // (-20) = 2. Peaks are passed on as they were measured.
    EXPECT_DOUBLE_EQ(*filled.gain, 5.0);
    EXPECT_DOUBLE_EQ(*filled.peak, 0.4);
    EXPECT_DOUBLE_EQ(*filled.albumGain, 2.0);
    EXPECT_DOUBLE_EQ(*filled.albumPeak, 0.8);

    ks::Track tagged = bare;
    tagged.gain = -3.0;
    tagged.albumPeak = 0.95;
    const ks::Track kept = store.fill(tagged);
    EXPECT_DOUBLE_EQ(*kept.gain, -3.0);
    // A gain tag keeps the measured peak out, so a tag gain is not paired with a peak from another
    // origin. This differs from partOf, which does take the measured peak beside a tag gain.
    EXPECT_FALSE(kept.peak);
    // Track and album values are filled apart from each other. An album peak tag does not keep the
    // measured album gain out.
    EXPECT_DOUBLE_EQ(*kept.albumGain, 2.0);
    EXPECT_DOUBLE_EQ(*kept.albumPeak, 0.95);

    ks::Track peakOnly = bare;
    peakOnly.peak = 0.6;
    EXPECT_DOUBLE_EQ(*store.fill(peakOnly).peak, 0.6); // a peak tag stays beside a measured gain
}

} // namespace
