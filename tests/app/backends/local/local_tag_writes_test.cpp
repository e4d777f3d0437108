/*
 * Edits tags through the local source while the move that puts the rewritten file in place is made
 * to fail, then checks both the library database and the file itself. An edit of a held file shows
 * in the library at once and is parked in the waiting_tags table until a retry round writes it.
 * The tests steer this through two shared fixture objects: `busy` decides which moves fail, and
 * `clock` moves only when told to, so a round comes due exactly when a test advances it. Written
 * tags are read back by an independent reader, not by the source under test.
 */
#include "tests/app/backends/local/local_writes_fixture.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using ks::MetadataField;

// The key is the format's own name, such as TIT2 in an MP3 or TITLE in a FLAC file. A missing or
// empty entry gives an empty string, so the comparison fails readably. The contains test must come
// first, because operator[] on a const json object has no defined result for an absent key.
std::string firstWrittenTag(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key) || all[key].empty()) return {};
    return all[key][0].get<std::string>();
}

// The source knows tracks by a prefixed id: row 7 of the tracks table is edited as "t7". Only the
// fields passed in are part of the edit.
ks::MetadataEdit trackEdit(qint64 trackId, ks::MetadataValues fields) {
    ks::MetadataEdit edit;
    edit.kind = ks::ItemKind::track;
    edit.ids = {QStringLiteral("t") + QString::number(trackId)};
    edit.fields = std::move(fields);
    return edit;
}

class LocalTagWritesTest : public kstest::LocalWritesTest {};

TEST_F(LocalTagWritesTest, aBusyFileWaitsInTheTableAndRetryRoundsComeAtGrowingPausesUntilItIsWritten) {
    open();
    const QString path = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"title", {"Old"}}})}}).front();
    const qint64 id = trackIdOf(path);

    busy.busy = true;
    runTask(source->updateMetadata(trackEdit(id, {{MetadataField::title, QString(QStringLiteral("New"))}})));
    // The library has the new value at once; the file waits.
    EXPECT_EQ(textAt(QStringLiteral("SELECT title FROM tracks WHERE id = ?"), id), QStringLiteral("New"));
    EXPECT_EQ(firstWrittenTag(kstest::readTagsIndependently(path), "TIT2"), "Old");
    EXPECT_EQ(source->waitingCount(), 1);
    ASSERT_TRUE(source->retryPending());
    EXPECT_EQ(source->retryDelayMs(), 120'000);

    // Each fruitless round doubles the pause, up to 30 minutes.
    for (const qint64 next : {240'000, 480'000, 960'000, 1'800'000, 1'800'000}) {
        // The due time is read before the clock moves. Advancing by one millisecond less and then
        // by the last one pins the round to its exact time.
        const qint64 due = source->retryDelayMs();
        const int movesBefore = busy.moves;
        clock.advance(due - 1);
        EXPECT_EQ(busy.moves, movesBefore) << "no round before its time";
        clock.advance(1);
        // Moves run on writer threads, so the count can rise before the round has ended. Waiting
        // for the next retry to be planned as well keeps the delay below from being read too
        // early.
        ASSERT_TRUE(runUntil([&] { return busy.moves > movesBefore && source->retryPending(); }));
        // From 120,000 ms the pauses run 240,000, 480,000 and 960,000; the next doubling would be
        // 1,920,000, so the limit of 1,800,000 holds, and holds again in the last round.
        EXPECT_EQ(source->retryDelayMs(), next);
    }

    busy.busy = false;
    clock.advance(source->retryDelayMs());
    ASSERT_TRUE(runUntil([&] { return source->waitingCount() == 0; }));
    EXPECT_EQ(firstWrittenTag(kstest::readTagsIndependently(path), "TIT2"), "New");
    EXPECT_FALSE(source->retryPending());
    // Success also resets the pause, so a later busy file starts again at two minutes and not at
    // the limit.
    EXPECT_EQ(source->retryDelayMs(), 120'000);
    // The written file's size and time are stored, so the next scan does not read it again.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    auto stamp = source->db().db().prepare(QStringLiteral("SELECT mtime, size FROM tracks WHERE id = ?"));
    stamp.bindAll(id);
    ASSERT_TRUE(stamp.step());
    // The stored time is in whole milliseconds: 5 s and 250,000,000 ns would be 5250.
    EXPECT_EQ(stamp.int64(0), qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000);
    EXPECT_EQ(stamp.int64(1), qint64(status.st_size));
}

TEST_F(LocalTagWritesTest, twoEditsOfABusyFileMakeOneRowWithTheSecondLaidOverTheFirstAndItSurvivesARestart) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"Old"}}, {"album", {"Al"}}})}}).front();
    const qint64 id = trackIdOf(path);

    busy.busy = true;
    runTask(source->updateMetadata(trackEdit(id, {{MetadataField::title, QString(QStringLiteral("First"))},
                                                  {MetadataField::album, QString(QStringLiteral("Kept album"))}})));
    // This edit names only the title. The album of the first edit must survive the merge, while
    // the title is replaced.
    runTask(source->updateMetadata(trackEdit(id, {{MetadataField::title, QString(QStringLiteral("Second"))}})));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM waiting_tags")), 1);
    const auto parked = source->waitingFor(id);
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->title, QStringLiteral("Second"));
    EXPECT_EQ(parked->album, QStringLiteral("Kept album"));

    // A new start finds the waiting change and tries 3 s after it resumed.
    close();
    // The database lies in the test's temporary folder, which outlives the source, so the new
    // source opens the same library. The file is still busy at this point.
    open();
    runTask(source->resume(), std::chrono::seconds(30));
    EXPECT_EQ(source->waitingCount(), 1);
    busy.busy = false;
    clock.advance(3000);
    ASSERT_TRUE(runUntil([&] { return source->waitingCount() == 0; }));
    const nlohmann::json tags = kstest::readTagsIndependently(path);
    EXPECT_EQ(firstWrittenTag(tags, "TITLE"), "Second");
    EXPECT_EQ(firstWrittenTag(tags, "ALBUM"), "Kept album");
}

// A write is one move and six quick retries inside the tag writer: seven moves per try.
constexpr int movesPerTry = 7;

class LetGoTest : public kstest::LocalWritesTest {
protected:
    // Edits the title of the playing file while the first `busyMoves` moves fail.
    void editWhilePlaying(int busyMoves) {
        open();
        path = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"title", {"Old"}}})}}).front();
        const qint64 id = trackIdOf(path);
        // Stands in for the player: it notes which file it was asked to release, then runs the
        // writer's action to its end before answering. It has to be set before the edit starts.
        source->playerLetGo = [this](QString file, std::function<QCoro::Task<void>()> action) -> QCoro::Task<bool> {
            letGoOf.append(file);
            co_await action();
            co_return true;
        };
        // Reset so that the move counts in the tests cover this edit alone.
        busy.moves = 0;
        busy.busyMoves = busyMoves;
        // The pauses between tries run on the fake clock, which does not move by itself, so a
        // plain runTask would not get past them.
        runAdvancing(source->updateMetadata(trackEdit(id, {{MetadataField::title, QString(QStringLiteral("New"))}})),
                     app::LocalBackend::letGoPauseMs);
    }

    QString path;
    QStringList letGoOf;
};

TEST_F(LetGoTest, theFileThePlayerHoldsIsWrittenOnceThePlayerLetsGo) {
    // 21 failing moves use up three whole tries: the first write and two after the player let go.
    // The 22nd move, the first of the fourth try, succeeds.
    editWhilePlaying(movesPerTry * 3);
    // One entry means the player was asked once for the whole run of tries, not once per try.
    EXPECT_EQ(letGoOf, QStringList{path});
    EXPECT_EQ(firstWrittenTag(kstest::readTagsIndependently(path), "TIT2"), "New");
    EXPECT_EQ(source->waitingCount(), 0);
    EXPECT_EQ(busy.moves, movesPerTry * 3 + 1);
}

TEST_F(LetGoTest, aFileStillHeldAfterTenTriesWaitsForARetryRound) {
    // 700 failing moves are far more than the 77 that eleven tries make, so the file stays held to
    // the end.
    editWhilePlaying(movesPerTry * 100);
    EXPECT_EQ(letGoOf, QStringList{path});
    EXPECT_EQ(firstWrittenTag(kstest::readTagsIndependently(path), "TIT2"), "Old");
    EXPECT_EQ(source->waitingCount(), 1);
    EXPECT_TRUE(source->retryPending());
    // The first write and ten tries after the player let go.
    EXPECT_EQ(busy.moves, movesPerTry * 11);
}

TEST_F(LocalTagWritesTest, aReadOnlyFileFailsTheEditAndNothingWaits) {
    open();
    const QString path = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"title", {"Old"}}})}}).front();
    const qint64 id = trackIdOf(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    busy.busy = true; // a read-only file refuses the move: it is not merely held
    // The simulated failure is the same one that parks an edit in the other tests. The missing
    // write permission alone makes it reach the caller as an exception.
    EXPECT_THROW(runTask(source->updateMetadata(trackEdit(id, {{MetadataField::title, QString(QStringLiteral("New"))}}))),
                 ks::ReplaceFailure);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM waiting_tags")), 0);
    EXPECT_FALSE(source->retryPending());
}

TEST_F(LocalTagWritesTest, aWaitingChangeThatCanNoLongerBeWrittenIsReportedAndKept) {
    open();
    const QString path = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"title", {"Old"}}})}}).front();
    const qint64 id = trackIdOf(path);
    busy.busy = true;
    runTask(source->updateMetadata(trackEdit(id, {{MetadataField::title, QString(QStringLiteral("New"))}})));
    ASSERT_EQ(source->waitingCount(), 1);

    // The file is gone: the write fails for another reason than a program holding it.
    QFile::remove(path);
    // Lifted so that the missing file, and not the simulated hold, is what makes the next round
    // fail.
    busy.busy = false;
    clock.advance(120'000);
    // The error is filed under the music folder's id, not under the track.
    ASSERT_TRUE(runUntil([&] { return source->errors().contains(folderId()); }));
    EXPECT_EQ(source->waitingCount(), 1);
    EXPECT_TRUE(source->retryPending());
    EXPECT_FALSE(source->errors().value(folderId()).isEmpty());
}

} // namespace
