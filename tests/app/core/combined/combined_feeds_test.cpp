/*
 * Runs the combined library over two fake sources and checks its radios, random draws, recent
 * lists, favourites and gone-track answers. The tests fill the fakes' track and album lists, run a
 * combined call to its end with runTask, then compare the ids it answers and, where the asking
 * matters, the calls the fakes recorded. Answers carry a source tag ("s~" for the server, "f~" for
 * the folders), while recorded calls hold the source's own ids, so both directions of the
 * translation show. Recorded calls pile up during a test, which is why some steps clear them
 * first.
 */
#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using kstest::FakeBackend;
using kstest::failureOf;
using kstest::idsOf;
using kstest::lib;
using kstest::runTask;
using kstest::trackIn;

namespace {

// Tracks "<prefix>1" .. "<prefix>n" in the source's first library, with the genre and artist given.
void addTracks(FakeBackend& source, const QString& prefix, int count, const QString& genre = {},
               const QString& artistId = {}) {
    // Appends without clearing, so repeated calls add up. A count of 0 adds nothing, which the
    // random draws use for an empty source.
    for (int i = 1; i <= count; ++i) {
        ks::Track track = trackIn(prefix + QString::number(i), prefix + QString::number(i), source.libraryList[0]);
        if (!genre.isEmpty()) track.genres = {genre};
        if (!artistId.isEmpty()) track.artistId = artistId;
        source.allTracks.append(track);
    }
}

// Without a time the album's date stays unset; a time below 0, such as -5, is a date just before
// 1970.
ks::Album addedAt(const QString& id, const ks::Library& library, std::optional<qint64> ms) {
    ks::Album album = kstest::albumIn(id, id, library);
    if (ms) album.added = ks::timeFromEpochMs(*ms);
    return album;
}

// The artist side as far as a radio of a made-up artist needs it: the artist's tracks.
class TracksOfArtist final : public app::CombinedArtists {
public:
    // Answered for whatever artist id is asked, so a test picks the radio's seed candidates by
    // filling this list first.
    QList<ks::Track> tracks;
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter) override { co_return QList<ks::Artist>{}; }
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter) override { co_return QList<ks::Artist>{}; }
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString, ks::Library) override { co_return std::nullopt; }
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString) override { co_return tracks; }
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString) override { co_return QList<ks::Album>{}; }
    QCoro::Task<QList<ks::Album>> appearsOn(QString) override { co_return QList<ks::Album>{}; }
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString) override { co_return ks::CreditedAlbums{}; }
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter) override { co_return QList<ks::Artist>{}; }
};

class Feeds : public testing::Test {
protected:
    Feeds() {
        // A second library beside home-lib, so a test can turn one off and leave the source with
        // the other.
        home->libraryList.append(lib(QStringLiteral("books")));
        combined.setSources(folders.get(), {{QStringLiteral("s"), home.get()}});
        auto part = std::make_unique<TracksOfArtist>();
        // Taken before the move, which leaves the unique_ptr empty; from then on this is only a
        // view of a part owned elsewhere.
        artistTracks = part.get();
        combined.setArtistsPart(std::move(part));
    }

    // The fakes are declared before the combined backend because it gets plain pointers to them:
    // members are destroyed in reverse order, so the fakes outlive it.
    std::unique_ptr<FakeBackend> home = kstest::sourceWithLibrary(QStringLiteral("home"), QStringLiteral("Home"));
    std::unique_ptr<FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    FakeBackend opened{QStringLiteral("opened"), QStringLiteral("Opened")};
    CombinedBackend combined{&opened};
    TracksOfArtist* artistTracks = nullptr;
};

} // namespace

TEST_F(Feeds, genreRadiosAskEverySourceForAHundredAndLeaveTurnedOffLibrariesOut) {
    addTracks(*home, QStringLiteral("h"), 2, QStringLiteral("Jazz"));
    // The book matches the genre too, so only the turned-off library can keep it out of the radio.
    ks::Track book = trackIn(QStringLiteral("hb"), QStringLiteral("hb"), home->libraryList[1]);
    book.genres = {QStringLiteral("Jazz")};
    home->allTracks.append(book);
    addTracks(*folders, QStringLiteral("f"), 1, QStringLiteral("Jazz"));
    combined.setOffLibraries({QStringLiteral("s~books")});
    const QList<ks::Track> radio = runTask(combined.radioTracks(ks::RadioSeed::genre(QStringLiteral("Jazz")), std::nullopt, 100));
    // The answers are joined source by source; interleaving would have given h1, f1, h2.
    EXPECT_EQ(idsOf(radio), (QStringList{QStringLiteral("s~h1"), QStringLiteral("s~h2"), QStringLiteral("f~f1")}));
    // The recorded fields are kind, seed, scope and count. With books off the scope narrows to
    // home-lib, and the source is asked for the full 100, not for a share.
    EXPECT_EQ(home->callsTo(QStringLiteral("radioTracks")), QStringList{QStringLiteral("genre, Jazz, home-lib, 100")});
}

TEST_F(Feeds, aRadioOfOneItemGoesToItsSourceInItsOwnTerms) {
    addTracks(*home, QStringLiteral("h"), 3, {}, QStringLiteral("r1"));
    ks::RadioSeed seed{.kind = ks::RadioKind::artist, .id = QStringLiteral("s~r1"), .title = QStringLiteral("Ann"),
                       .thumb = QStringLiteral("s~th"), .artistId = QStringLiteral("s~r1")};
    // The seed goes out as r1 and the tracks come back tagged again, h1 as s~h1.
    EXPECT_EQ(idsOf(runTask(combined.radioTracks(seed, std::nullopt, 100))),
              (QStringList{QStringLiteral("s~h1"), QStringLiteral("s~h2"), QStringLiteral("s~h3")}));
    EXPECT_EQ(home->callsTo(QStringLiteral("radioTracks")), QStringList{QStringLiteral("artist, r1, all, 100")});

    struct Empty {
        const char* why;
        QString id;
        ks::LibraryFilter scope;
    };
    // Each of these ends in an empty list, not in a failure, and without any source being asked.
    // In the last one the id is good, but the scope holds only the folders' library while the
    // artist belongs to the server.
    const std::vector<Empty> empties{
        {"no tag", QStringLiteral("r1"), std::nullopt},
        {"an opened file", QStringLiteral("o~t1"), std::nullopt},
        {"a server not connected", QStringLiteral("s2~r1"), std::nullopt},
        {"a scope without the source", QStringLiteral("s~r1"), QSet<QString>{QStringLiteral("f~fold-lib")}},
    };
    // The radio asked above is still recorded and would break the check for no calls below.
    home->clearCalls();
    for (const Empty& e : empties) {
        SCOPED_TRACE(e.why);
        seed.id = e.id;
        EXPECT_TRUE(runTask(combined.radioTracks(seed, e.scope, 100)).isEmpty());
    }
    EXPECT_TRUE(home->calls().isEmpty());
    EXPECT_TRUE(opened.calls().isEmpty());
    // A radio of one item has one source to answer it, so that source's failure reaches the caller
    // in its own words. A random draw across sources drops the failing share instead.
    home->failOn(QStringLiteral("radioTracks"), QStringLiteral("Home said 500."));
    seed.id = QStringLiteral("s~r1");
    EXPECT_EQ(failureOf(combined.radioTracks(seed, std::nullopt, 100)), QStringLiteral("Home said 500."));
}

// The artist's id exists only on the combined side, so the server is asked for radios of single
// tracks taken from the artists part. Two tracks give two seeds, a1 and b1. Seven give the ones at
// positions 0, 2 and 4, which are a1, c1 and a3, so the seeds are spread out and not simply the
// first three.
TEST_F(Feeds, aMadeUpArtistsRadioSeedsFromUpToThreeOfItsTracksAndInterleaves) {
    // Each seed track's radio plays the tracks of its artist: a1.., b1.., c1.. on the server.
    addTracks(*home, QStringLiteral("a"), 60, {}, QStringLiteral("ra"));
    addTracks(*home, QStringLiteral("b"), 60, {}, QStringLiteral("rb"));
    // Only two tracks, so this answer runs out early and the interleaving has to go on without it.
    addTracks(*home, QStringLiteral("c"), 2, {}, QStringLiteral("rc"));
    const auto artistTrack = [](const QString& id, const QString& artistId) {
        // These tracks come from the artists part, so their ids, library and artist carry the
        // source tag, unlike the ones on the fake server.
        ks::Track track = trackIn(id, id, lib(QStringLiteral("s~home-lib")));
        track.artistId = artistId;
        return track;
    };
    const ks::RadioSeed seed{.kind = ks::RadioKind::artist, .id = QStringLiteral("s~@split:home-lib:ann")};

    struct Case {
        int tracks;
        QStringList seeds; // the seed track ids asked of the server, in order
    };
    for (const Case& c : {Case{2, {QStringLiteral("a1"), QStringLiteral("b1")}},
                          Case{7, {QStringLiteral("a1"), QStringLiteral("c1"), QStringLiteral("a3")}}}) {
        SCOPED_TRACE(c.tracks);
        artistTracks->tracks.clear();
        const QStringList all{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1"), QStringLiteral("b2"),
                              QStringLiteral("a3"), QStringLiteral("b3"), QStringLiteral("c2")};
        for (int i = 0; i < c.tracks; ++i) {
            const QString id = all[i];
            // The first letter names the artist: b2 becomes track s~b2 of artist s~rb, matching
            // the rb tracks on the server.
            artistTracks->tracks.append(artistTrack(QStringLiteral("s~") + id, QStringLiteral("s~r") + id.left(1)));
        }
        home->clearCalls();
        const QList<ks::Track> radio = runTask(combined.radioTracks(seed, std::nullopt, 100));
        QStringList asked;
        // The second field of a recorded call is the seed's id, as in "track, a1, ...".
        for (const QString& call : home->callsTo(QStringLiteral("radioTracks"))) asked.append(call.section(QStringLiteral(", "), 1, 1));
        EXPECT_EQ(asked, c.seeds);
        // At most 100, never a track twice, the first of each answer first.
        EXPECT_LE(radio.size(), 100);
        // With two seeds the a and b radios offer 120 different tracks, so the limit of 100 counts
        // there. A set as large as the list means no id came twice.
        const QStringList ids = idsOf(radio);
        EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
        if (c.tracks == 7) {
            // The first round takes a1 and c1 and skips the second a1 from the a3 radio; the next
            // round does the same with a2 and c2. In all that makes 60 + 2 = 62 tracks.
            EXPECT_EQ(ids.mid(0, 4), (QStringList{QStringLiteral("s~a1"), QStringLiteral("s~c1"), QStringLiteral("s~a2"),
                                                  QStringLiteral("s~c2")}));
            EXPECT_EQ(radio.size(), 62); // the a radio and the c radio, the second a radio adding nothing new
        }
    }
    // The same id under the track kind names no track, so the radio is empty.
    const ks::RadioSeed madeUpTrack{.kind = ks::RadioKind::track, .id = QStringLiteral("s~@split:home-lib:ann")};
    EXPECT_TRUE(runTask(combined.radioTracks(madeUpTrack, std::nullopt, 100)).isEmpty());
}

TEST_F(Feeds, randomTracksAreSharedByTheSourcesTotals) {
    struct Case {
        int home;
        int folders;
        int count;
        QStringList asked; // the shares asked of home, then of the folders
        qsizetype answered;
    };
    // A share is count * own total / all tracks. 90 and 10 split 10 into 9 and 1. With 999 and 1
    // the shares are 9.99 and 0.01, asked as 10 and 1, so even a tiny source gets a chance and the
    // 11 drawn are cut to 10. An empty source is not asked at all, and the other is asked for
    // everything even if it holds only 3.
    const std::vector<Case> cases{
        {90, 10, 10, {QStringLiteral("9"), QStringLiteral("1")}, 10},
        {999, 1, 10, {QStringLiteral("10"), QStringLiteral("1")}, 10},
        {0, 3, 10, {QString(), QStringLiteral("10")}, 3},
        {0, 0, 10, {QString(), QString()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.home << "/" << c.folders);
        home->allTracks.clear();
        folders->allTracks.clear();
        addTracks(*home, QStringLiteral("h"), c.home);
        addTracks(*folders, QStringLiteral("f"), c.folders);
        home->clearCalls();
        folders->clearCalls();
        combined.seedShuffle(7);
        const QList<ks::Track> drawn = runTask(combined.randomTracks(std::nullopt, c.count));
        EXPECT_EQ(drawn.size(), c.answered);
        // Dropping the first recorded field leaves the count. Without a call, value(0) is an empty
        // string, which equals the QString() in the table.
        EXPECT_EQ(home->callsTo(QStringLiteral("randomTracks")).value(0).section(QStringLiteral(", "), 1), c.asked[0]);
        EXPECT_EQ(folders->callsTo(QStringLiteral("randomTracks")).value(0).section(QStringLiteral(", "), 1), c.asked[1]);
    }
    // The same seed shuffles the same way, and the draw is shuffled across sources.
    addTracks(*home, QStringLiteral("h"), 5);
    // The last case left both sources empty, so each now holds five tracks and a draw of 6 splits
    // into 3 and 3.
    addTracks(*folders, QStringLiteral("f"), 5);
    combined.seedShuffle(42);
    const QStringList first = idsOf(runTask(combined.randomTracks(std::nullopt, 6)));
    // Seeding again restarts the sequence; a second draw without it could come out in another
    // order.
    combined.seedShuffle(42);
    EXPECT_EQ(idsOf(runTask(combined.randomTracks(std::nullopt, 6))), first);
    EXPECT_EQ(first.filter(QStringLiteral("s~")).size(), 3);
    // A source failing to draw its share gives nothing; the others still do.
    home->failOn(QStringLiteral("randomTracks"), QStringLiteral("Home said 500."));
    // Each source owes 2 of the 4. The failed 2 are not made up from the folders, so only 2 tracks
    // come back.
    const QStringList withoutHome = idsOf(runTask(combined.randomTracks(std::nullopt, 4)));
    EXPECT_EQ(withoutHome.size(), 2);
    EXPECT_EQ(withoutHome.filter(QStringLiteral("f~")).size(), 2);
}

TEST_F(Feeds, recentListsInterleaveOrSortByDate) {
    const ks::Library& h = home->libraryList[0];
    const ks::Library& f = folders->libraryList[0];
    // Recently played: the fake orders by the tracks' last play.
    const auto playedAlbum = [](FakeBackend& source, const QString& id, qint64 ms) {
        // The album gets its play time through a track that carries its id, so both have to be
        // added.
        source.allAlbums.append(kstest::albumIn(id, id, source.libraryList[0]));
        ks::Track track = trackIn(id + QStringLiteral("-t"), id, source.libraryList[0], id);
        track.lastPlayed = ks::timeFromEpochMs(ms);
        source.allTracks.append(track);
    };
    playedAlbum(*home, QStringLiteral("A1"), 30);
    playedAlbum(*home, QStringLiteral("A2"), 20);
    playedAlbum(*home, QStringLiteral("A3"), 10);
    playedAlbum(*folders, QStringLiteral("B1"), 5);
    // B1 has the oldest play, 5, yet comes second: the sources take turns and their times are not
    // compared. When the folders run out, the rest of home follows.
    EXPECT_EQ(idsOf(runTask(combined.recentlyPlayed(std::nullopt, 5))),
              (QStringList{QStringLiteral("s~A1"), QStringLiteral("f~B1"), QStringLiteral("s~A2"), QStringLiteral("s~A3")}));
    EXPECT_EQ(idsOf(runTask(combined.recentlyPlayed(std::nullopt, 2))), (QStringList{QStringLiteral("s~A1"), QStringLiteral("f~B1")}));

    home->allAlbums = {addedAt(QStringLiteral("h1"), h, 300), addedAt(QStringLiteral("h2"), h, std::nullopt),
                       addedAt(QStringLiteral("h3"), h, 100)};
    folders->allAlbums = {addedAt(QStringLiteral("f1"), f, 200), addedAt(QStringLiteral("f2"), f, -5)};
    // Here the dates decide across sources: 300, 200, 100. The undated h2 ranks as a time of 0
    // would, ahead of f2 at -5, which the limit of 4 then cuts off.
    EXPECT_EQ(idsOf(runTask(combined.recentlyAdded(4))),
              (QStringList{QStringLiteral("s~h1"), QStringLiteral("f~f1"), QStringLiteral("s~h3"), QStringLiteral("s~h2")}));
    // From one source its own order stays.
    folders->failOn(QStringLiteral("recentlyAdded"), QStringLiteral("Locked."));
    EXPECT_EQ(idsOf(runTask(combined.recentlyAdded(20))),
              (QStringList{QStringLiteral("s~h1"), QStringLiteral("s~h3"), QStringLiteral("s~h2")}));
}

TEST_F(Feeds, favouritesJoinInSourceOrderAndGoneTracksAreAskedInTurn) {
    addTracks(*home, QStringLiteral("h"), 2);
    addTracks(*folders, QStringLiteral("f"), 2);
    home->favoriteIds = {QStringLiteral("h2")};
    folders->favoriteIds = {QStringLiteral("f1"), QStringLiteral("f2")};
    EXPECT_EQ(idsOf(runTask(combined.favoriteTracks(std::nullopt))),
              (QStringList{QStringLiteral("s~h2"), QStringLiteral("f~f1"), QStringLiteral("f~f2")}));

    // Only ids whose source is connected and says so count as gone. s3~h1 has no such source and y
    // has no tag, so nothing is claimed about either.
    const QSet<QString> gone = runTask(combined.tracksGone(
        {QStringLiteral("f~f1"), QStringLiteral("f~x"), QStringLiteral("s~h9"), QStringLiteral("s3~h1"), QStringLiteral("y")}));
    EXPECT_EQ(gone, (QSet<QString>{QStringLiteral("f~x"), QStringLiteral("s~h9")}));
    // One call carries all ids of a source, including f1, which turns out to be there.
    EXPECT_EQ(folders->callsTo(QStringLiteral("tracksGone")), QStringList{QStringLiteral("f1, x")});
    home->failOn(QStringLiteral("tracksGone"), QStringLiteral("Home said 500."));
    folders->clearCalls();
    // One failing source fails the whole question, and the folders after it are no longer asked.
    EXPECT_EQ(failureOf(combined.tracksGone({QStringLiteral("s~h1"), QStringLiteral("f~f1")})), QStringLiteral("Home said 500."));
    EXPECT_TRUE(folders->calls().isEmpty());
}
