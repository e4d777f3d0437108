/*
 * Merges albums, rates tracks, reports playback and lets tag writes wait, then checks the outcome
 * in the returned value, the database rows and the tags read back from the files. The tests call
 * open() first, let addMusic() put the files in place, and look up row ids by path. Ids passed to
 * the source carry a letter before the row number, which is added for calls and stripped for SQL.
 * The fixture's busy and clock members steer whether a file can be replaced and when a retry comes
 * due.
 */
#include "tests/app/backends/local/local_writes_fixture.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;

// A missing key and an empty list both give an empty string. The contains() check has to come
// first, because operator[] on a const json must not be asked for an absent key.
std::string firstTag(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key) || all[key].empty()) return {};
    return all[key][0].get<std::string>();
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LocalMergeTest : public kstest::LocalWritesTest {
protected:
    // Gives the id in the form mergeAlbums takes: album row 12 is b12. The path must already be
    // indexed, since the query result is dereferenced. Ask again after a merge, because the track
    // may then be on another album.
    QString albumOf(const QString& path) {
        return QStringLiteral("b") + *textAt(QStringLiteral("SELECT album_id FROM tracks WHERE id = ?"), trackIdOf(path));
    }
};

TEST_F(LocalMergeTest, mergedTracksBecomeOneVariousArtistsAlbumAndFilesThatCannotHoldTagsMergeInTheLibraryOnly) {
    open();
    const QStringList paths =
        addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"album", {"Hits"}}, {"albumartist", {"Ann"}}})},
                  {"B/1.flac", soundOf(AudioFormat::Flac, {{"album", {"Hits!"}}, {"albumartist", {"Bo"}}})},
                  {"B/2.wav", soundOf(AudioFormat::Wav, {{"album", {"Hits!"}}, {"albumartist", {"Bo"}}})}});
    const QString target = albumOf(paths[0]);
    const QString other = albumOf(paths[1]);
    ASSERT_NE(target, other);
    // Puts a summary on the target row that no file holds, so finding it on the merged album shows
    // that it was carried over from the row. mid(1) strips the letter: b12 becomes 12.
    source->db().db().run(QStringLiteral("UPDATE albums SET summary = 'Kept', rating = 8 WHERE id = ?"),
                          target.mid(1).toLongLong());
    const QByteArray wavBefore = bytesOf(paths[2]);

    const ks::AlbumMerge merge = runTask(source->mergeAlbums(target, {other}));
    EXPECT_EQ(merge.notWritten, 0);
    EXPECT_EQ(merge.libraryOnly, 1);
    EXPECT_FALSE(merge.firstFailure);
    for (const QString& path : paths.mid(0, 2)) {
        const nlohmann::json tags = kstest::readTagsIndependently(path);
        EXPECT_EQ(firstTag(tags, "ALBUM"), "Hits");
        EXPECT_EQ(firstTag(tags, "ALBUMARTIST"), "Various Artists");
        EXPECT_EQ(firstTag(tags, "COMPILATION"), "1");
    }
    EXPECT_EQ(bytesOf(paths[2]), wavBefore);
    // Every track is on the album the answer names, which took over the target's summary and rating.
    for (const QString& path : paths) EXPECT_EQ(albumOf(path), merge.mergedId);
    const qint64 merged = merge.mergedId.mid(1).toLongLong();
    EXPECT_EQ(textAt(QStringLiteral("SELECT title FROM albums WHERE id = ?"), merged), QStringLiteral("Hits"));
    EXPECT_EQ(textAt(QStringLiteral("SELECT artist_name FROM albums WHERE id = ?"), merged), QStringLiteral("Various Artists"));
    EXPECT_EQ(textAt(QStringLiteral("SELECT summary FROM albums WHERE id = ?"), merged), QStringLiteral("Kept"));
}

TEST_F(LocalMergeTest, aFileThatCannotBeWrittenStaysOnItsAlbumAndFailsTheMergeWhenItIsTheOnlyTrack) {
    open();
    const QStringList paths = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"album", {"One"}}, {"albumartist", {"Ann"}}})},
                                        {"B/1.mp3", soundOf(AudioFormat::Mp3, {{"album", {"Two"}}, {"albumartist", {"Bo"}}})}});
    const QString first = albumOf(paths[0]);
    const QString second = albumOf(paths[1]);
    QFile::setPermissions(paths[1], QFileDevice::ReadOwner);
    // Read-only permission and the hold together make replacing this file fail outright; a file
    // that is merely busy would leave its change waiting for a retry.
    busy.hold(paths[1]);

    const ks::AlbumMerge merge = runTask(source->mergeAlbums(first, {second}));
    EXPECT_EQ(merge.notWritten, 1);
    EXPECT_EQ(merge.libraryOnly, 0);
    EXPECT_TRUE(merge.firstFailure);
    EXPECT_EQ(firstTag(kstest::readTagsIndependently(paths[0]), "TPE2"), "Various Artists");
    EXPECT_EQ(firstTag(kstest::readTagsIndependently(paths[1]), "TPE2"), "Bo");
    EXPECT_NE(albumOf(paths[1]), merge.mergedId);

    // The unwritable track alone: nothing could be merged, and the merge says why.
    EXPECT_THROW(runTask(source->mergeAlbums(albumOf(paths[1]), {})), ks::ReplaceFailure);
    EXPECT_THROW(runTask(source->mergeAlbums(QStringLiteral("b99999"), {})), ks::Error);
}

TEST_F(LocalMergeTest, ratingsAreWholeNumbersFromOneToTenAndZeroClearsThem) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"T"}}})}}).front();
    const qint64 id = trackIdOf(path);
    const QString key = QStringLiteral("t") + QString::number(id);
    struct Case {
        double asked;
        double stored;
    };
    // 7.4 goes down to 7, 5.5 goes up to 6, and 12 is cut to 10. A positive value does not round
    // down to a clear, so 0.3 becomes 1, while 0 and -1 both clear the rating.
    for (const Case c : {Case{7.4, 7}, Case{0.3, 1}, Case{12, 10}, Case{5.5, 6}, Case{0, 0}, Case{-1, 0}}) {
        EXPECT_EQ(runTask(source->setRating(key, c.asked)), c.stored) << c.asked;
        const auto stored = textAt(QStringLiteral("SELECT rating FROM tracks WHERE id = ?"), id);
        // A cleared rating reads back as no value, not as 0. A kept one is compared as text with
        // one decimal, so 7 must read 7.0.
        if (c.stored == 0) {
            EXPECT_FALSE(stored) << c.asked;
        } else {
            EXPECT_EQ(stored, QString::number(c.stored, 'f', 1)) << c.asked;
        }
    }
    try {
        runTask(source->setRating(QStringLiteral("p1"), 5));
        ADD_FAILURE() << "a playlist was rated";
    } catch (const ks::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot rate p1"));
    }
}

TEST_F(LocalMergeTest, aPlayCountsOnceAtNinetyPercentUntilTheTrackIsStopped) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"T"}}})}}).front();
    const qint64 id = trackIdOf(path);
    ks::Track track;
    track.id = QStringLiteral("t") + QString::number(id);
    track.duration = std::chrono::milliseconds(100'000);
    ks::Track unknownLength = track;
    unknownLength.duration = {};
    const auto count = [&] {
        return textAt(QStringLiteral("SELECT play_count FROM tracks WHERE id = ?"), id)->toLongLong();
    };
    using State = ks::PlaybackState;
    struct Step {
        const ks::Track* track;
        State state;
        qint64 atMs;
        qint64 count;
    };
    // The steps share one count, so their order matters. Without a duration, 99,000 ms counts
    // nothing. At 89,000 of 100,000 ms the count is still 0, at 90,000 it becomes 1. The pause and
    // the stop add nothing, but the stop ends this play, so the report at 91,000 counts a second
    // one.
    const std::vector<Step> steps{
        {&unknownLength, State::playing, 99'000, 0}, {&track, State::playing, 89'000, 0},
        {&track, State::playing, 90'000, 1},         {&track, State::paused, 95'000, 1},
        {&track, State::stopped, 95'000, 1},         {&track, State::playing, 91'000, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        runTask(source->reportPlayback(*step.track, step.state, std::chrono::milliseconds(step.atMs)));
        EXPECT_EQ(count(), step.count) << "step " << i;
    }
    EXPECT_EQ(textAt(QStringLiteral("SELECT last_played FROM tracks WHERE id = ?"), id)->toLongLong(), clock.nowMs());
}

TEST_F(LocalMergeTest, retryRoundsLeaveTheLoadedFileAloneAndComeThreeSecondsAfterItStops) {
    open();
    const QString path = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"title", {"Old"}}})}}).front();
    const qint64 id = trackIdOf(path);
    ks::Track track;
    track.id = QStringLiteral("t") + QString::number(id);
    track.duration = std::chrono::milliseconds(100'000);
    runTask(source->reportPlayback(track, ks::PlaybackState::playing, {}));

    busy.busy = true;
    ks::MetadataEdit edit;
    edit.ids = {track.id};
    edit.fields = {{ks::MetadataField::title, QString(QStringLiteral("New"))}};
    runTask(source->updateMetadata(edit));
    ASSERT_EQ(source->waitingCount(), 1);
    busy.busy = false;
    // Taken after the edit, so its own attempts are left out, and after busy is cleared, so the
    // track being loaded is what remains to keep the file from being moved.
    const int moves = busy.moves;
    clock.advance(120'000);
    // The delay reaching 240,000 ms is the sign that a round has run; without waiting for it, an
    // unchanged move count would prove nothing.
    ASSERT_TRUE(runUntil([&] { return source->retryDelayMs() == 240'000; }));
    EXPECT_EQ(busy.moves, moves) << "the loaded file was not touched";

    runTask(source->reportPlayback(track, ks::PlaybackState::stopped, {}));
    clock.advance(3000);
    ASSERT_TRUE(runUntil([&] { return source->waitingCount() == 0; }));
    EXPECT_EQ(firstTag(kstest::readTagsIndependently(path), "TIT2"), "New");
}

} // namespace
