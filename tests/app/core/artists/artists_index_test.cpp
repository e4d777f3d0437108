/*
 * Tests how an artists index is made out of tracks, albums and listed artists, and what can be
 * asked of it afterwards. Small helpers make the tracks and albums, indexOf() feeds them to a
 * builder in one go, and the tests look artists up by library and key. That direct result is also
 * the yardstick for buildArtistsIndex(), which reads a fake source page by page and has to reach
 * the same content in the same order. The last tests check KeyedList, an ordered list with lookup
 * by key, including searches from several threads at once.
 */
#include "app/core/artists/artists_index.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using app::AlbumCredit;
using app::ArtistsIndexBuilder;
using app::ArtistsIndexPtr;
using app::IndexedArtist;
using kstest::albumIn;
using kstest::lib;
using kstest::trackIn;

// The helpers below file their tracks and albums here, which is why the lookups by name pass "L1".
// A test that needs a second library has to replace the field itself.
const ks::Library music = lib(QStringLiteral("L1"), QStringLiteral("Music"));

ks::ArtistRef ref(const QString& name, std::optional<QString> id = std::nullopt) { return {name, std::move(id)}; }

// The id doubles as the title. The artist line repeats the first of the artists, or is a null
// string when there are none, so the line and the list don't contradict each other.
ks::Track track(const QString& id, const QString& albumId, QList<ks::ArtistRef> artists) {
    ks::Track made = trackIn(id, id, music, albumId);
    made.artists = std::move(artists);
    made.artistName = made.artists.isEmpty() ? QString() : made.artists.first().name;
    // Filed under someone else, so that a track outside the source's albums credits its artists.
    made.albumArtist = QStringLiteral("Various Artists");
    return made;
}

// Names the filed artist twice, in the plain fields and in the artists list. The count of 10 and
// the type "album" can't come from a track, so finding them in an index shows that the listed
// album was used.
ks::Album album(const QString& id, const QString& artistName, std::optional<QString> artistId = std::nullopt) {
    ks::Album made = albumIn(id, QStringLiteral("Album ") + id, music);
    made.artistName = artistName;
    made.artistId = std::move(artistId);
    // Reads the id back from the album because the parameter was moved from on the line before.
    made.artists = {ref(artistName, made.artistId)};
    made.trackCount = 10;
    made.releaseType = QStringLiteral("album");
    return made;
}

// Adds the tracks in a single call and on the calling thread, so the outcome depends on nothing
// but the order of the list.
ArtistsIndexPtr indexOf(const QList<ks::Track>& tracks, const QList<ks::Album>& albums = {},
                        const QList<ks::Artist>& artists = {}, std::optional<QString> mark = std::nullopt) {
    ArtistsIndexBuilder builder(QStringLiteral("plex:one"), albums, artists, std::nullopt, std::move(mark));
    builder.add(tracks);
    return builder.finish();
}

// Keeps the order of the index, so comparing two of these lists compares the order of the artists
// as well as their keys.
QStringList keysOf(const app::ArtistsIndex& index) {
    QStringList keys;
    for (const IndexedArtist& artist : index.artists()) keys.append(artist.key);
    return keys;
}

// The album is filed under Band with id "b". Track t1 matches that by id and t2 by name, since "
// BAND " has the key "band", so neither leaves an artist credit. On t3 Band is the composer, a
// different role, and that credit stays.
TEST(ArtistsIndexBuilder, SkipsTheFiledArtistOnItsOwnAlbumsButKeepsTheirOtherCredits) {
    ks::Track byId = track(QStringLiteral("t1"), QStringLiteral("a1"), {ref(QStringLiteral("Band"), QStringLiteral("b"))});
    ks::Track byName = track(QStringLiteral("t2"), QStringLiteral("a1"), {ref(QStringLiteral(" BAND "))});
    ks::Track guest = track(QStringLiteral("t3"), QStringLiteral("a1"), {ref(QStringLiteral("Guest"), QStringLiteral("g"))});
    guest.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Band"), QStringLiteral("b"), {}}};
    const ArtistsIndexPtr index = indexOf({byId, byName, guest}, {album(QStringLiteral("a1"), QStringLiteral("Band"), QStringLiteral("b"))});

    // Guest comes first although "band" sorts before it: the artists stand in the order of their
    // first credit that counts, and the ones skipped on t1 and t2 don't reserve a place.
    EXPECT_EQ(keysOf(*index), (QStringList{QStringLiteral("guest"), QStringLiteral("band")}));
    const IndexedArtist* band = index->named(QStringLiteral("L1"), QStringLiteral("band"));
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->albums.size(), 1);
    const AlbumCredit* credit = band->albums.find(QStringLiteral("a1"));
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->roles, QStringList{QStringLiteral("composer")});
    EXPECT_EQ(credit->tracks, QStringList{QStringLiteral("t3")});
    EXPECT_TRUE(band->isComposer());
    // Composing alone doesn't make Band an artist here; the skipped credits would have.
    EXPECT_FALSE(band->isArtist());
    const IndexedArtist* guestArtist = index->named(QStringLiteral("L1"), QStringLiteral("guest"));
    ASSERT_NE(guestArtist, nullptr);
    EXPECT_TRUE(guestArtist->isArtist());
    // The album of the index keeps the listed album's fields.
    const app::IndexedAlbum* indexed = index->albums().find(QStringLiteral("a1"));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->trackCount, 10);
    EXPECT_EQ(indexed->releaseType, QStringLiteral("album"));
}

TEST(ArtistsIndexBuilder, NamesAndIdsComeFromTheMostCommonSpellingAndTheListedArtist) {
    // Spelling number i becomes track i and takes id number i. The name and id at the end are what
    // the one resulting artist has to carry.
    struct Case {
        const char* what;
        QStringList spellings;
        QList<std::optional<QString>> ids;
        QList<ks::Artist> listed;
        QString name;
        std::optional<QString> id;
    };
    // Spelled in lower case on purpose: the last case takes this artist's id but still expects the
    // tracks' upper-case name, so id and name are settled separately.
    ks::Artist listed;
    listed.id = QStringLiteral("listed");
    listed.name = QStringLiteral("ann lee");
    listed.library = music;
    // "A" has a lower code than "a", so this is the smaller text. In the first case both spellings
    // occur three times and this one wins, although the other comes first.
    const QString upper = QStringLiteral("Ann Lee");
    const QString lower = QStringLiteral("ann lee");
    const std::vector<Case> cases = {
        {"ties give the smaller text", {lower, upper, lower, upper, lower, upper}, {}, {}, upper, std::nullopt},
        {"the most common spelling wins", {upper, lower, lower}, {}, {}, lower, std::nullopt},
        {"the most credited id", {upper, upper, upper}, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("y")}, {}, upper, QStringLiteral("y")},
        {"the listed artist's id wins", {upper, upper}, {QStringLiteral("x"), QStringLiteral("x")}, {listed}, upper, QStringLiteral("listed")},
    };
    for (const Case& each : cases) {
        QList<ks::Track> tracks;
        for (qsizetype i = 0; i < each.spellings.size(); ++i) {
            // A case may give fewer ids than spellings, or none; the remaining tracks are then
            // credited by name alone.
            const std::optional<QString> id = i < each.ids.size() ? each.ids[i] : std::nullopt;
            // A separate album for each track, none of them listed, so no credit is skipped as
            // that of the filed artist.
            tracks.append(track(QStringLiteral("t%1").arg(i), QStringLiteral("a%1").arg(i), {ref(each.spellings[i], id)}));
        }
        const ArtistsIndexPtr index = indexOf(tracks, {}, each.listed);
        // Both spellings share one key and have to end up in one entry, otherwise the checks of
        // front() would look at just a part of the credits.
        ASSERT_EQ(index->artists().size(), 1u) << each.what;
        EXPECT_EQ(index->artists().front().name, each.name) << each.what;
        EXPECT_EQ(index->artists().front().id, each.id) << each.what;
    }
}

// Track t5 is added before t2, yet t2 counts as the first track of album x: its title, year and
// album artist are taken, and the credit lists t2 before t5. The order of adding doesn't decide
// this.
TEST(ArtistsIndexBuilder, CreditsTracksWithoutAlbumUnderTheEmptyIdAndFillsUnknownAlbumsFromTheirFirstTrack) {
    ks::Track loose = track(QStringLiteral("t9"), {}, {ref(QStringLiteral("Solo"))});
    ks::Track later = track(QStringLiteral("t5"), QStringLiteral("x"), {ref(QStringLiteral("Solo"))});
    later.albumTitle = QStringLiteral("Later");
    ks::Track first = track(QStringLiteral("t2"), QStringLiteral("x"), {ref(QStringLiteral("Solo"))});
    first.albumTitle = QStringLiteral("First");
    first.year = 1999;
    first.albumArtist = QStringLiteral("Someone");
    first.artists.append(ref(QStringLiteral("Other")));
    const ArtistsIndexPtr index = indexOf({loose, later, first});

    const IndexedArtist* solo = index->named(QStringLiteral("L1"), QStringLiteral("solo"));
    ASSERT_NE(solo, nullptr);
    ASSERT_NE(solo->albums.find(QString()), nullptr);
    EXPECT_EQ(solo->albums.find(QString())->tracks, QStringList{QStringLiteral("t9")});
    ASSERT_NE(solo->albums.find(QStringLiteral("x")), nullptr);
    EXPECT_EQ(solo->albums.find(QStringLiteral("x"))->tracks, (QStringList{QStringLiteral("t2"), QStringLiteral("t5")}));
    // The ids are joined album by album: t9 from the credit without an album, then the two of x in
    // that credit's own order.
    EXPECT_EQ(solo->trackIds(), (QStringList{QStringLiteral("t9"), QStringLiteral("t2"), QStringLiteral("t5")}));

    // The empty id holds a credit of the artist but makes no album, so x is the single entry.
    EXPECT_EQ(index->albums().size(), 1);
    const app::IndexedAlbum* made = index->albums().find(QStringLiteral("x"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->title, QStringLiteral("First"));
    EXPECT_EQ(made->artistName, QStringLiteral("Someone"));
    EXPECT_EQ(made->year, 1999);
    // No listed album stands behind x, and what its tracks can't tell stays unset instead of being
    // counted from the two seen.
    EXPECT_FALSE(made->trackCount);
    EXPECT_FALSE(made->releaseType);
}

// The track is made without track(), which would fill the artists list; here the text "Ann feat.
// Bo" has to be split into two names. The performer with a blank name gets no entry, which leaves
// four keys: the artists, then the album artist, then the contributor.
TEST(ArtistsIndexBuilder, SplitsAnArtistLineAndCreditsAlbumArtistsAndContributors) {
    ks::Track line = trackIn(QStringLiteral("t1"), QStringLiteral("Song"), music, QStringLiteral("a1"));
    line.artistName = QStringLiteral("Ann feat. Bo");
    line.albumArtists = {ref(QStringLiteral("Cy"), QStringLiteral("c"))};
    line.contributors = {ks::Credit{ks::CreditRole::conductor, QStringLiteral("Di"), {}, {}},
                         ks::Credit{ks::CreditRole::performer, QStringLiteral(" "), {}, {}}};
    const ArtistsIndexPtr index = indexOf({line}, {album(QStringLiteral("a1"), QStringLiteral("Various"))});

    EXPECT_EQ(keysOf(*index), (QStringList{QStringLiteral("ann"), QStringLiteral("bo"), QStringLiteral("cy"), QStringLiteral("di")}));
    // A name cut out of the artist line brings no id along, unlike Cy, whose album artist credit
    // has one.
    EXPECT_FALSE(index->named(QStringLiteral("L1"), QStringLiteral("ann"))->id);
    EXPECT_EQ(index->named(QStringLiteral("L1"), QStringLiteral("cy"))->albums.find(QStringLiteral("a1"))->roles,
              QStringList{QStringLiteral("albumArtist")});
    EXPECT_EQ(index->named(QStringLiteral("L1"), QStringLiteral("cy"))->id, QStringLiteral("c"));
    EXPECT_EQ(index->named(QStringLiteral("L1"), QStringLiteral("di"))->albums.find(QStringLiteral("a1"))->roles,
              QStringList{QStringLiteral("conductor")});
    // Names are looked up within one library: the same key finds Ann in L1 and nothing in L2.
    EXPECT_EQ(index->named(QStringLiteral("L2"), QStringLiteral("ann")), nullptr);
}

// Ann and Bo share the id "p" on purpose, so the lookup by id has two candidates and must give the
// one credited first.
TEST(ArtistsIndex, ComparesContentNotMarksAndFindsTheFirstArtistOfAnId) {
    const QList<ks::Track> tracks = {track(QStringLiteral("t1"), QStringLiteral("a1"), {ref(QStringLiteral("Ann"), QStringLiteral("p"))}),
                                     track(QStringLiteral("t2"), QStringLiteral("a2"), {ref(QStringLiteral("Bo"), QStringLiteral("p"))})};
    const QList<ks::Album> albums = {album(QStringLiteral("a1"), QStringLiteral("X")), album(QStringLiteral("a2"), QStringLiteral("Y"))};
    const ArtistsIndexPtr one = indexOf(tracks, albums, {}, QStringLiteral("m1"));
    const ArtistsIndexPtr again = indexOf(tracks, albums, {}, QStringLiteral("m2"));
    EXPECT_TRUE(one->sameContentAs(*again));

    QList<ks::Track> changed = tracks;
    // Writing through the index operator detaches the copied list, so the original still holds t2
    // for the comparisons that follow.
    changed[1].id = QStringLiteral("t3");
    EXPECT_FALSE(one->sameContentAs(*indexOf(changed, albums)));
    QList<ks::Album> retitled = albums;
    // The credits are the same as before; a new title on a listed album is enough to make the
    // content differ.
    retitled[0].title = QStringLiteral("New");
    EXPECT_FALSE(one->sameContentAs(*indexOf(tracks, retitled)));

    ASSERT_NE(one->withId(QStringLiteral("p")), nullptr);
    EXPECT_EQ(one->withId(QStringLiteral("p"))->key, QStringLiteral("ann"));
    EXPECT_EQ(one->withId(QStringLiteral("nobody")), nullptr);

    // Gives another index with its own mark and row count over the same artists. The addresses are
    // compared below because equal values would not show that nothing was copied.
    const ArtistsIndexPtr marked = one->withMark(QStringLiteral("m9"), 4);
    EXPECT_EQ(marked->mark(), QStringLiteral("m9"));
    EXPECT_EQ(marked->fileRows(), 4);
    EXPECT_EQ(&marked->artists(), &one->artists());
}

// Either match is enough. Without an id the key of " ann " finds the artist line, "b" finds the
// album artist despite the wrong name, and "CY" finds the lyricist although that credit has the id
// "c" and "zz" was asked for.
TEST(CreditsArtist, MatchesByIdOrNameKeyAmongCreditsAlbumArtistsAndContributors) {
    ks::Track made = trackIn(QStringLiteral("t1"), QStringLiteral("Song"), music);
    made.artistName = QStringLiteral("Ann");
    made.albumArtists = {ref(QStringLiteral("Bo"), QStringLiteral("b"))};
    made.contributors = {ks::Credit{ks::CreditRole::lyricist, QStringLiteral("Cy"), QStringLiteral("c"), {}}};
    EXPECT_TRUE(app::creditsArtist(made, std::nullopt, QStringLiteral(" ann ")));
    EXPECT_TRUE(app::creditsArtist(made, QStringLiteral("b"), QStringLiteral("someone")));
    EXPECT_TRUE(app::creditsArtist(made, QStringLiteral("zz"), QStringLiteral("CY")));
    EXPECT_FALSE(app::creditsArtist(made, QStringLiteral("zz"), QStringLiteral("Dee")));
}

// A source that reads its tracks in pages of two and records what each read was told to expect.
class PagedSource : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;
    // Gets one entry for a read, in the order of the reads, with "none" where no count was given.
    QStringList expectations;

    // Waits for the receiver after each page, so a slow receiver holds the reading back. Three
    // tracks arrive as a page of two and a page of one; an empty result calls the receiver not at
    // all.
    QCoro::Task<void> readTracks(ks::LibraryFilter libraryIds, ks::TrackBatch onBatch,
                                 std::optional<qint64> expected) override {
        expectations.append(expected ? QString::number(*expected) : QStringLiteral("none"));
        const QList<ks::Track> all = co_await tracks(libraryIds);
        for (qsizetype at = 0; at < all.size(); at += 2) co_await onBatch(all.mid(at, 2));
    }
};

// The first library's album counts 3 tracks, so its read is told 3; the second library's album has
// no count, so its read is told "none".
TEST(BuildArtistsIndex, ReadsEachLibraryWithWhatItsAlbumsCountAndReportsProgress) {
    PagedSource source(QStringLiteral("plex:one"));
    const ks::Library second = lib(QStringLiteral("L2"));
    source.libraryList = {music, second};
    ks::Album counted = album(QStringLiteral("a1"), QStringLiteral("X"));
    counted.trackCount = 3;
    ks::Album uncounted = albumIn(QStringLiteral("a2"), QStringLiteral("Two"), second);
    source.allAlbums = {counted, uncounted};
    for (int i = 0; i < 3; ++i)
        source.allTracks.append(track(QStringLiteral("t%1").arg(i), QStringLiteral("a1"), {ref(QStringLiteral("Ann"))}));
    ks::Track other = track(QStringLiteral("u1"), QStringLiteral("a2"), {ref(QStringLiteral("Bo"))});
    // track() files everything in the first library. Without this line the track would not belong
    // to the second one, where Bo is looked up at the end.
    other.library = second;
    source.allTracks.append(other);

    QList<std::pair<qint64, qint64>> progress;
    int pagesSeen = 0;
    const app::IndexProgress onProgress = [&](qint64 done, qint64 total) { progress.append({done, total}); };
    // The coroutine uses the captures through this closure, so the closure has to outlive each
    // page; as a local it lasts until runTask() has returned.
    const ks::TrackBatch onTracks = [&](QList<ks::Track>) -> QCoro::Task<void> {
        ++pagesSeen;
        // Makes the lambda a coroutine, which its return type requires even though it has nothing
        // to wait for.
        co_return;
    };
    const ArtistsIndexPtr index = kstest::runTask(app::buildArtistsIndex(source, nullptr, QStringLiteral("m"), onProgress, onTracks));

    EXPECT_EQ(source.expectations, (QStringList{QStringLiteral("3"), QStringLiteral("none")}));
    EXPECT_EQ(source.callsTo(QStringLiteral("artists")).size(), 2);
    // Two pages for the three tracks of the first library and one for the single track of the
    // second.
    EXPECT_EQ(pagesSeen, 3);
    // The total starts at the 3 that the albums count. The fourth track takes the number done past
    // it, and the total rises along to 4, so progress doesn't exceed its total.
    const QList<std::pair<qint64, qint64>> expected = {{0, 3}, {2, 3}, {3, 3}, {4, 4}};
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(index->mark(), QStringLiteral("m"));
    EXPECT_FALSE(index->fileRows());
    EXPECT_NE(index->named(QStringLiteral("L2"), QStringLiteral("bo")), nullptr);
}

// With no libraries there is one read and one listing of artists, over "all". No album gives a
// count either, so the total of 1 in the first report comes from the source.
TEST(BuildArtistsIndex, ListsASourceWithoutLibrariesOnceAndFallsBackToItsTrackTotal) {
    PagedSource source(QStringLiteral("plex:one"));
    source.allTracks = {track(QStringLiteral("t1"), {}, {ref(QStringLiteral("Ann"))})};
    QList<std::pair<qint64, qint64>> progress;
    const app::IndexProgress onProgress = [&](qint64 done, qint64 total) { progress.append({done, total}); };
    const ArtistsIndexPtr index = kstest::runTask(app::buildArtistsIndex(source, nullptr, std::nullopt, onProgress));
    EXPECT_EQ(source.expectations, QStringList{QStringLiteral("none")});
    EXPECT_EQ(source.callsTo(QStringLiteral("artists")), QStringList{QStringLiteral("all")});
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), (std::pair<qint64, qint64>{0, 1}));
    EXPECT_EQ(index->artists().size(), 1u);

    // While the total is set to fail the build still ends normally. A failing album listing ends
    // it instead, and the source's own message reaches the caller.
    source.failOn(QStringLiteral("trackTotal"), QStringLiteral("No total."));
    EXPECT_NO_THROW(kstest::runTask(app::buildArtistsIndex(source, nullptr, std::nullopt)));
    source.failOn(QStringLiteral("albums"), QStringLiteral("The server is down."));
    EXPECT_EQ(kstest::failureOf(app::buildArtistsIndex(source, nullptr, std::nullopt)), QStringLiteral("The server is down."));
}

TEST(BuildArtistsIndex, GivesWhatOneBuilderGivesOverManyPagesAndFailsWithTheSource) {
    // Pages of two tracks, many more than are handed to the worker ahead: the order of the credits
    // (and so of the artists, albums and tracks) is that of the tracks.
    PagedSource source(QStringLiteral("plex:one"));
    source.libraryList = {music};
    // Six albums are listed, but t % 7 below also files tracks under a6, so listed albums and one
    // filled from its tracks are both compared.
    for (int a = 0; a < 6; ++a) source.allAlbums.append(album(QStringLiteral("a%1").arg(a), QStringLiteral("Filed %1").arg(a)));
    for (int t = 0; t < 40; ++t) {
        // The number is padded to two digits, t00 to t39, so that the ids sort as text in the
        // order of the tracks; unpadded, t10 would come before t2. The differing divisors bring
        // the same artists back on other albums and later pages.
        ks::Track made = track(QStringLiteral("t%1").arg(t, 2, 10, QLatin1Char('0')), QStringLiteral("a%1").arg(t % 7),
                               {ref(QStringLiteral("Guest %1").arg(t % 5)), ref(QStringLiteral("Other %1").arg(t % 3))});
        made.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Composer %1").arg(t % 4), {}, {}}};
        source.allTracks.append(made);
    }
    const ArtistsIndexPtr built = kstest::runTask(app::buildArtistsIndex(source, nullptr, std::nullopt));
    const ArtistsIndexPtr direct = indexOf(source.allTracks, source.allAlbums);
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->sameContentAs(*direct));
    // The order is checked on its own here, and that of each artist's albums in the loop below.
    EXPECT_EQ(keysOf(*built), keysOf(*direct));
    for (std::size_t i = 0; i < built->artists().size(); ++i) {
        QStringList albumIds;
        QStringList directIds;
        for (const auto& [id, credit] : built->artists()[i].albums) albumIds.append(id);
        for (const auto& [id, credit] : direct->artists()[i].albums) directIds.append(id);
        EXPECT_EQ(albumIds, directIds) << i;
    }

    // A source that fails after some pages, with pages still being added.
    class FailingSource : public PagedSource {
    public:
        using PagedSource::PagedSource;
        // Hands over five pages, tracks 0 to 9, and then throws. The error has to come out of the
        // build with its message, whatever is still being worked on.
        QCoro::Task<void> readTracks(ks::LibraryFilter, ks::TrackBatch onBatch, std::optional<qint64>) override {
            for (qsizetype at = 0; at < 10; at += 2) co_await onBatch(allTracks.mid(at, 2));
            throw ks::Error(QStringLiteral("The server went away."));
        }
    };
    FailingSource failing(QStringLiteral("plex:one"));
    failing.allTracks = source.allTracks;
    EXPECT_EQ(kstest::failureOf(app::buildArtistsIndex(failing, nullptr, std::nullopt)), QStringLiteral("The server went away."));
}

TEST(KeyedList, FindsEveryKeyInShortAndLongListsAndTheirCopies) {
    for (const int size : {0, 1, 7, 8, 9, 17, 40, 300}) {
        app::KeyedList<int> list;
        for (int i = 0; i < size; ++i) {
            // Takes turns between the two ways of adding, which shows that set() with a new key
            // puts it at the end just as append() does.
            if (i % 2 == 0) list.append(QStringLiteral("k%1").arg(i), i);
            else list.set(QStringLiteral("k%1").arg(i), i);
            // Searched while it grows, so that the table is made early and kept up.
            if (i % 5 == 0) {
                // Half of i is at most i, so the key is already in the list: at i = 5 this looks
                // for k2.
                EXPECT_TRUE(list.contains(QStringLiteral("k%1").arg(i / 2))) << size;
            }
        }
        if (size > 0) list.set(QStringLiteral("k0"), -1); // keeps its place, takes the value
        const app::KeyedList<int> copy = list;
        app::KeyedList<int> moved = app::KeyedList<int>(copy);
        const std::vector<const app::KeyedList<int>*> lists = {&list, &copy, &moved};
        for (const app::KeyedList<int>* each : lists) {
            ASSERT_EQ(each->size(), size);
            int at = 0;
            for (const auto& [key, value] : *each) {
                EXPECT_EQ(key, QStringLiteral("k%1").arg(at)) << size;
                // The set() on k0 after filling replaced 0 by -1 without moving the entry or
                // adding a second one.
                EXPECT_EQ(value, at == 0 ? -1 : at) << size;
                ++at;
            }
            for (int i = 0; i < size; ++i) {
                const int* found = each->find(QStringLiteral("k%1").arg(i));
                ASSERT_NE(found, nullptr) << size << " " << i;
                EXPECT_EQ(*found, i == 0 ? -1 : i);
            }
            // The keys end at size - 1, so this one was not added. That holds for the empty list
            // too, as k0 is set just for sizes above zero.
            EXPECT_FALSE(each->contains(QStringLiteral("k%1").arg(size)));
            EXPECT_FALSE(each->contains(QString()));
        }
    }
}

TEST(KeyedList, ThreadsSearchingAListAtOnceAllFindTheirKeys) {
    app::KeyedList<int> list;
    for (int i = 0; i < 500; ++i) list.append(QStringLiteral("k%1").arg(i), i);
    // No search has made the table yet: the threads' first searches make it at once.
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The list and the counter are shared by reference and outlive the threads, which are
        // joined below. The number t is copied, because the loop changes it while threads start.
        threads.emplace_back([&list, &found, t] {
            // Threads 0 and 2 take the even keys, 1 and 3 the odd ones, so each key is sought by
            // two threads and each thread finds 250.
            for (int i = t % 2; i < 500; i += 2)
                if (const int* value = list.find(QStringLiteral("k%1").arg(i)); value && *value == i) ++found;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(found.load(), 4 * 250);
}

} // namespace
