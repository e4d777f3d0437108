/*
 * Checks how an artist credited under one written name is shown as several artists, from track and
 * album credits through the merged artist, composer and favourite lists to edits of the artists
 * that result. The tests fill the server and local sources, register splits and kept values
 * through the fixture, run the tasks of the combined catalogue and compare most outcomes as
 * "Name=id" strings. A part of a split either points at an existing artist id or gets an id made
 * from library and name, and kept values, pictures and renames hang on that id. Setup adds up
 * within a test, so later steps rest on the splits, values and lists set before them.
 */
#include "app/core/artists/split_artists.h"

#include "ks_core/names.h"
#include "tests/app/core/combined/artist_lists_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace kstest;
using app::ids::madeUpArtistId;
using ks::ItemKind;
using ks::MetadataField;
using SplitArtistsTest = ArtistListsTest;

// The made-up id is the source prefix, the marker @split, the library's own id and the lower-cased
// name without outer blanks: s~L with "Ann" gives s~@split:L:ann. The id has to be the same
// whenever it is made and has to split back into its library and name, because kept values are
// looked up by it.
TEST(MadeUpArtistIds, StayTheSameAcrossCaseAndBlanksAndKeepColonLibrariesApart) {
    EXPECT_EQ(madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("Ann")), QStringLiteral("s~@split:L:ann"));
    EXPECT_EQ(madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("  ANN  ")), madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("ann")));
    EXPECT_NE(madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("Ann B")), madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("Ann")));
    // A library id without a source prefix leaves nothing before the tilde, but the tilde itself
    // stays.
    EXPECT_EQ(madeUpArtistId(QStringLiteral("L"), QStringLiteral("Ann")), QStringLiteral("~@split:L:ann"));
    // A name with a colon keeps the plain form: the library part ends at the first colon.
    EXPECT_EQ(madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("Ann: Live")), QStringLiteral("s~@split:L:ann: live"));

    // The pairs put colons, percent signs and underscores into the library, the name or both. A
    // library part that is escaped wrongly, or whose escape sign is not escaped itself, would come
    // back changed or make two pairs share one id.
    const struct {
        const char* libraryId;
        const char* name;
    } cases[] = {
        {"s~L", "Ann"},        {"s~L", "Ann: Live"}, {"s~a:b", "c"},        {"s~a", "b:c"},
        {"s~a:b:c", "d:e"},    {"s~50%:x", "100%"},  {"s~a%_b:c", "%_d"},   {"f~lib", "x"},
    };
    // Collects the distinct ids. Two pairs with the same id would leave fewer entries than cases,
    // which the size check after the loop catches.
    QSet<QString> made;
    for (const auto& each : cases) {
        const QString id = madeUpArtistId(QString::fromUtf8(each.libraryId), QString::fromUtf8(each.name));
        EXPECT_TRUE(app::ids::isMadeUpArtist(id)) << id.toStdString();
        const std::optional<app::ids::MadeUpParts> parts = app::ids::madeUpParts(id);
        // The parts are dereferenced next, so an id that cannot be taken apart has to end the test
        // here.
        ASSERT_TRUE(parts) << id.toStdString();
        EXPECT_EQ(parts->rawLibraryId, app::ids::raw(QString::fromUtf8(each.libraryId))) << id.toStdString();
        // What comes back is the key of the name, not its spelling, so "Ann" and "ANN" cannot be
        // told apart from an id.
        EXPECT_EQ(parts->nameKey, ks::nameKey(QString::fromUtf8(each.name))) << id.toStdString();
        made.insert(id);
    }
    EXPECT_EQ(made.size(), qsizetype(std::size(cases)));
    // "a:b" + "c" and "a" + "b:c" are different artists.
    EXPECT_NE(madeUpArtistId(QStringLiteral("s~a:b"), QStringLiteral("c")), madeUpArtistId(QStringLiteral("s~a"), QStringLiteral("b:c")));
    // An id keeps the name as it was made (ids are stored); its key matches the name as names match.
    const QString folding = madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("Straße"));
    EXPECT_EQ(folding, QStringLiteral("s~@split:L:straße"));
    // Matching by name has to go through the parts: the text in the id still has ß, while its key
    // equals the key of STRASSE.
    EXPECT_EQ(app::ids::madeUpParts(folding)->nameKey, ks::nameKey(QStringLiteral("STRASSE")));
    // The marker alone does not make a made-up id. Without a colon after it nothing divides
    // library from name, so the answer is empty, just as for an ordinary id.
    EXPECT_EQ(app::ids::madeUpParts(QStringLiteral("s~@split:nocolon")), std::nullopt);
    EXPECT_EQ(app::ids::madeUpParts(QStringLiteral("s~ar1")), std::nullopt);
}

// The four tracks take different ways to their artists: t1 by references and credits, t2 by a
// plain artist line, t3 by a line that disagrees with its artist id, and t4 has no split at all. A
// part with an id of its own is shown under that id, a part without one gets an id made from the
// track's library and the part's name.
TEST_F(SplitArtistsTest, TrackArtistsAndCreditsShowTheParts) {
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), QStringLiteral("s~bo")}});
    split(QStringLiteral("s~bc"), QStringLiteral("BO + Cy"),
          {{QStringLiteral("BO"), QStringLiteral("s~bo")}, {QStringLiteral("Cy"), std::nullopt}});

    // Bo is a part of both splits. Joined in order, Ann, Bo, BO and Cy have to shrink to three
    // artists, because both spellings of Bo point at s~bo.
    ks::Track both = track(QStringLiteral("t1"));
    both.artistName = QStringLiteral("Ann & Bo feat. BO + Cy");
    both.artists = {{QStringLiteral("Ann & Bo"), QStringLiteral("ab")}, {QStringLiteral("BO + Cy"), QStringLiteral("bc")}};
    both.contributors = {{ks::CreditRole::performer, QStringLiteral("Ann & Bo"), QStringLiteral("ab"), QStringLiteral("piano")},
                         {ks::CreditRole::performer, QStringLiteral("BO + Cy"), QStringLiteral("bc"), QStringLiteral("piano")},
                         {ks::CreditRole::composer, QStringLiteral("Ann & Bo"), QStringLiteral("ab"), std::nullopt}};
    // Only the artist line, and the line is the split's written name.
    ks::Track byLine = track(QStringLiteral("t2"));
    // The line differs from the split's name by case and still matches. The result takes its
    // spelling from the parts, Ann and Bo, not from the line.
    byLine.artistName = QStringLiteral("ann & bo");
    byLine.artistId = QStringLiteral("ab");
    // The artist id has a split under another name: the split of the line itself counts.
    split(madeUpArtistId(QStringLiteral("s~L"), QStringLiteral("Dee/Eve")), QStringLiteral("Dee/Eve"),
          {{QStringLiteral("Dee"), std::nullopt}, {QStringLiteral("Eve"), std::nullopt}});
    ks::Track byOwnLine = track(QStringLiteral("t3"));
    byOwnLine.artistName = QStringLiteral("Dee/Eve");
    // Going by this id alone would credit Ann and Bo on a track whose line reads Dee/Eve.
    byOwnLine.artistId = QStringLiteral("ab");
    ks::Track untouched = track(QStringLiteral("t4"));
    untouched.artistName = QStringLiteral("Zed");
    untouched.artists = {{QStringLiteral("Zed"), QStringLiteral("zed")}};
    server.allTracks = {both, byLine, byOwnLine, untouched};

    const QList<ks::Track> got = runTask(combined.tracksById(
        {QStringLiteral("s~t1"), QStringLiteral("s~t2"), QStringLiteral("s~t3"), QStringLiteral("s~t4")}));
    // The tracks are read by index below, in the order they were asked for, so a shorter list has
    // to stop the test.
    ASSERT_EQ(got.size(), 4);
    // Bo appears once although both splits name it; the first spelling stays.
    EXPECT_EQ(namesOf(got[0].artists), (QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Bo=s~bo"),
                                                    QStringLiteral("Cy=s~@split:L:cy")}));
    // Credits carry no made-up ids and each (role, instrument, name) once.
    EXPECT_EQ(namesOf(got[0].contributors),
              (QStringList{QStringLiteral("performer:Ann=-"), QStringLiteral("performer:Bo=s~bo"),
                           QStringLiteral("performer:Cy=-"), QStringLiteral("composer:Ann=-"),
                           QStringLiteral("composer:Bo=s~bo")}));
    // Neither t2 nor t3 came with references, so their artist lists are filled from the split
    // alone.
    EXPECT_EQ(namesOf(got[1].artists), (QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Bo=s~bo")}));
    EXPECT_EQ(namesOf(got[2].artists), (QStringList{QStringLiteral("Dee=s~@split:L:dee"), QStringLiteral("Eve=s~@split:L:eve")}));
    EXPECT_EQ(namesOf(got[3].artists), QStringList{QStringLiteral("Zed=s~zed")});

    // An album without references takes the split of its album-artist id.
    ks::Album album = kstest::albumIn(QStringLiteral("b1"), QStringLiteral("One"), music);
    album.artistName = QStringLiteral("Ann & Bo");
    album.artistId = QStringLiteral("ab");
    server.allAlbums = {album};
    const std::optional<ks::Album> gotAlbum = runTask(combined.album(QStringLiteral("s~b1")));
    ASSERT_TRUE(gotAlbum);
    EXPECT_EQ(namesOf(gotAlbum->artists), (QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Bo=s~bo")}));

    // Without splits every reference stays as the source gave it.
    combined.setSplits({});
    const QList<ks::Track> plain = runTask(combined.tracksById({QStringLiteral("s~t1")}));
    // Only the source prefix is added, ab becoming s~ab. The same track was read with splits
    // before, so this also shows that the earlier parts are not handed out again.
    EXPECT_EQ(namesOf(plain[0].artists), (QStringList{QStringLiteral("Ann & Bo=s~ab"), QStringLiteral("BO + Cy=s~bc")}));
}

// The merged list draws on the artists the sources list, the parts of splits, the names in the
// track index and the kept album artists. A name from the index or a kept value adds an artist
// only if its library does not list that name yet.
TEST_F(SplitArtistsTest, TheMergedListMergesSplitsAndMakesUpArtistsOfKeptNames) {
    // "Same" and "same" are one name but two listed artists with ids of their own. Names are not
    // used to merge what the source itself keeps apart, so both are expected in the result.
    server.allArtists = {artist(QStringLiteral("ab"), QStringLiteral("Ann & Bo"), music),
                         artist(QStringLiteral("bo"), QStringLiteral("Bo"), music),
                         artist(QStringLiteral("listed"), QStringLiteral("Listed"), music),
                         artist(QStringLiteral("same1"), QStringLiteral("Same"), music),
                         artist(QStringLiteral("same2"), QStringLiteral("same"), music)};
    local.allArtists = {artist(QStringLiteral("r1"), QStringLiteral("Folder Artist"), lib(QStringLiteral("FL")))};
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), QStringLiteral("s~bo")}});
    // The server's index knows "Indexed" and "LISTED" (the same name as a listed artist, another id).
    ks::Track indexed = track(QStringLiteral("t9"), QStringLiteral("b9"));
    indexed.artists = {{QStringLiteral("Indexed"), QStringLiteral("ix")}, {QStringLiteral("LISTED"), QStringLiteral("other-id")}};
    // No albums, row count or mark are needed here, since the names under test come from the
    // single track added next.
    app::ArtistsIndexBuilder builder(QStringLiteral("plex:one"), {}, {}, std::nullopt, std::nullopt);
    builder.add({indexed});
    // The save runs to its end before the pass starts, so that the pass finds the stored index.
    runTask(indexStore.save(builder.finish()));
    runTask(indexing.firstArtistsPass(std::nullopt));
    // Kept album artists: one names a listed artist (no new artist), one a new name.
    server.allAlbums = {kstest::albumIn(QStringLiteral("b1"), QStringLiteral("One"), music),
                        kstest::albumIn(QStringLiteral("b2"), QStringLiteral("Two"), music)};
    // Blanks and case do not count in the match: " listed " is the artist Listed, so no
    // s~@split:L:listed may appear in the list.
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::albumArtist, QStringList{QStringLiteral(" listed ")});
    keep(ItemKind::album, QStringLiteral("b2"), MetadataField::albumArtist, QStringList{QStringLiteral("Kept Name")});

    const QList<ks::Artist> all = runTask(combined.artists(std::nullopt));
    // "Ann & Bo" itself is gone: Ann takes its place and Bo falls together with the listed s~bo.
    // LISTED from the index adds no s~other-id, while Indexed keeps s~ix, the id its track
    // reference gave.
    EXPECT_EQ(namesOf(all), (QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Bo=s~bo"),
                                         QStringLiteral("Folder Artist=f~r1"), QStringLiteral("Indexed=s~ix"),
                                         QStringLiteral("Kept Name=s~@split:L:kept name"),
                                         QStringLiteral("Listed=s~listed"), QStringLiteral("Same=s~same1"),
                                         QStringLiteral("same=s~same2")}));

    // In a scope of the folders only, the server's kept name makes no artist.
    const QList<ks::Artist> folders = runTask(combined.artists(QSet<QString>{QStringLiteral("f~FL")}));
    EXPECT_EQ(namesOf(folders), QStringList{QStringLiteral("Folder Artist=f~r1")});

    // A kept name equal to a listed artist of another library makes an artist there.
    keep(ItemKind::album, QStringLiteral("fb1"), MetadataField::albumArtist, QStringList{QStringLiteral("Listed")},
         QStringLiteral("folders"));
    local.allAlbums = {kstest::albumIn(QStringLiteral("fb1"), QStringLiteral("F"), lib(QStringLiteral("FL")))};
    const QList<ks::Artist> again = runTask(combined.artists(QSet<QString>{QStringLiteral("f~FL")}));
    // The server's Listed does not count for the library FL, so the name gets an id with the
    // prefix and library of the folder: f~@split:FL:listed.
    EXPECT_EQ(namesOf(again), (QStringList{QStringLiteral("Folder Artist=f~r1"), QStringLiteral("Listed=f~@split:FL:listed")}));

    // The composers list keeps a part that is an existing artist.
    server.allComposers = {artist(QStringLiteral("ab"), QStringLiteral("Ann & Bo"), music)};
    const QList<ks::Artist> composers = runTask(combined.composers(QSet<QString>{QStringLiteral("s~L")}));
    // The server names one composer, ab. Its split turns that entry into two, and Bo appears under
    // s~bo although the composers list never held Bo by itself.
    EXPECT_EQ(namesOf(composers), (QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Bo=s~bo")}));
}

// Separating takes the split artists out of a list, leaves the others in their order and puts the
// parts that are not listed yet at the end. QList copies share their data until one of them is
// written to, so each case runs on a list that owns its data and on one that shares it, and both
// have to give the same answer.
TEST_F(SplitArtistsTest, SeparatingKeepsTheOrderWhetherOrNotTheListIsShared) {
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), QStringLiteral("s~bo")}});
    split(QStringLiteral("s~cb"), QStringLiteral("Cy & Bo"),
          {{QStringLiteral("Cy"), std::nullopt}, {QStringLiteral("Bo"), QStringLiteral("s~bo")}});
    // These artists already carry the prefix s~, unlike those given to the sources, because they
    // go straight into separate. The two split artists stand between others, so taking them out
    // has to close two gaps without changing the order.
    const QList<ks::Artist> listed{artist(QStringLiteral("s~x"), QStringLiteral("X"), shown),
                                   artist(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"), shown),
                                   artist(QStringLiteral("s~bo"), QStringLiteral("Bo"), shown),
                                   artist(QStringLiteral("s~y"), QStringLiteral("Y"), shown),
                                   artist(QStringLiteral("s~cb"), QStringLiteral("Cy & Bo"), shown),
                                   artist(QStringLiteral("s~z"), QStringLiteral("Z"), shown)};
    const QStringList stayed{QStringLiteral("X=s~x"), QStringLiteral("Bo=s~bo"), QStringLiteral("Y=s~y"),
                             QStringLiteral("Z=s~z")};
    // With madeUp off, Ann and Cy are left out. The query narrows only the parts that are added:
    // "Y" is found in Cy but not in Ann, while X, Bo and Z stay although they do not match. The
    // credited flag changes nothing here, because the one part that is an existing artist is
    // listed anyway.
    const struct {
        bool credited;
        bool madeUp;
        std::optional<QString> query;
        QStringList expected;
    } cases[] = {
        // Bo is listed, so the parts naming it add nothing; the made-up parts follow in order.
        {true, true, std::nullopt, stayed + QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Cy=s~@split:L:cy")}},
        {false, true, std::nullopt, stayed + QStringList{QStringLiteral("Ann=s~@split:L:ann"), QStringLiteral("Cy=s~@split:L:cy")}},
        {true, true, QStringLiteral("Y"), stayed + QStringList{QStringLiteral("Cy=s~@split:L:cy")}},
        {true, false, std::nullopt, stayed},
    };
    app::SplitArtists& splitting = lists->splitArtists();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "credited " << c.credited << ", madeUp " << c.madeUp);
        QList<ks::Artist> own = listed;
        // The copy still shares its data with listed. Detaching gives it data of its own, so the
        // list moved into separate has a single owner.
        own.detach();
        EXPECT_EQ(namesOf(runTask(splitting.separate(std::move(own), c.credited, c.madeUp, c.query))), c.expected);
        // This copy keeps sharing its data with listed and is passed without a move, so separate
        // meets a list that others still hold.
        const QList<ks::Artist> shared = listed;
        EXPECT_EQ(namesOf(runTask(splitting.separate(shared, c.credited, c.madeUp, c.query))), c.expected);
        EXPECT_EQ(namesOf(shared), namesOf(listed));
    }
}

// An artist is hidden when the source has albums for it and the kept album artists of all of them
// name someone else. Old loses b1 and b2 to New and disappears. Nothing has no albums at all, so
// none was moved away and it stays.
TEST_F(SplitArtistsTest, AnArtistWhoseAlbumsAllMovedAwayIsHidden) {
    ks::Album a1 = kstest::albumIn(QStringLiteral("b1"), QStringLiteral("One"), music);
    a1.artistName = QStringLiteral("Old");
    a1.artistId = QStringLiteral("old");
    ks::Album a2 = a1;
    a2.id = QStringLiteral("b2");
    ks::Album keeps = kstest::albumIn(QStringLiteral("b3"), QStringLiteral("Three"), music);
    keeps.artistName = QStringLiteral("Stays");
    keeps.artistId = QStringLiteral("stays");
    // By the source b4 belongs to Stays as well, but it is kept under New below. One of two albums
    // moved is not enough to hide the artist, since b3 remains.
    ks::Album moved = keeps;
    moved.id = QStringLiteral("b4");
    server.allAlbums = {a1, a2, keeps, moved};
    server.allArtists = {artist(QStringLiteral("old"), QStringLiteral("Old"), music),
                         artist(QStringLiteral("stays"), QStringLiteral("Stays"), music),
                         artist(QStringLiteral("nothing"), QStringLiteral("Nothing"), music)};
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::albumArtist, QStringList{QStringLiteral("New")});
    keep(ItemKind::album, QStringLiteral("b2"), MetadataField::albumArtist, QStringList{QStringLiteral("New")});
    keep(ItemKind::album, QStringLiteral("b4"), MetadataField::albumArtist, QStringList{QStringLiteral("New")});

    EXPECT_EQ(namesOf(runTask(combined.artists(std::nullopt))),
              (QStringList{QStringLiteral("New=s~@split:L:new"), QStringLiteral("Nothing=s~nothing"),
                           QStringLiteral("Stays=s~stays")}));
    // The answer is kept until the kept values change: the source is not asked again.
    const qsizetype asked = server.callsTo(QStringLiteral("albumsForArtist")).size();
    runTask(combined.artists(std::nullopt));
    // The count from before is taken as it stands, so the test does not fix how many calls one
    // check needs. Only a further call would fail it.
    EXPECT_EQ(server.callsTo(QStringLiteral("albumsForArtist")).size(), asked);

    // A kept album artist that names the source's own artist again moves nothing.
    keep(ItemKind::album, QStringLiteral("b2"), MetadataField::albumArtist,
         QStringList{QStringLiteral("New"), QStringLiteral("old")});
    // "old" matches the artist Old in spite of its case, so b2 counts for Old again and the artist
    // returns. This also shows that the changed kept value has replaced the remembered answer.
    EXPECT_EQ(namesOf(runTask(combined.artists(std::nullopt))),
              (QStringList{QStringLiteral("New=s~@split:L:new"), QStringLiteral("Nothing=s~nothing"),
                           QStringLiteral("Old=s~old"), QStringLiteral("Stays=s~stays")}));

    // A check that fails hides nothing and says why.
    ks::Album ghost = kstest::albumIn(QStringLiteral("b5"), QStringLiteral("Ghost"), music);
    // Nothing gets its first album here, and the next kept value moves that album to New. A check
    // that works would now hide the artist, so its presence below is owed to the failure.
    ghost.artistName = QStringLiteral("Nothing");
    ghost.artistId = QStringLiteral("nothing");
    server.allAlbums.append(ghost);
    keep(ItemKind::album, QStringLiteral("b5"), MetadataField::albumArtist, QStringList{QStringLiteral("New")});
    server.failOn(QStringLiteral("albumsForArtist"), QStringLiteral("The server is away."));
    // The capture has to exist before the list is asked for, because the message is logged while
    // that task runs.
    kstest::LogCapture log;
    EXPECT_TRUE(namesOf(runTask(combined.artists(std::nullopt))).contains(QStringLiteral("Nothing=s~nothing")));
    EXPECT_TRUE(log.contains(QStringLiteral("the artist s~nothing could not be checked for its albums: The server is away.")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    server.stopFailing();

    // The favourites keep no split artist and add no made-up artist of kept album artists.
    split(QStringLiteral("s~stays"), QStringLiteral("Stays"),
          {{QStringLiteral("St"), std::nullopt}, {QStringLiteral("Ays"), std::nullopt}});
    // Both are favourites on the server. Stays is split into two made-up parts and drops out
    // without St and Ays taking its place. Nothing stays, although its only album, b5, is kept
    // under New.
    server.favoriteIds = {QStringLiteral("stays"), QStringLiteral("nothing")};
    EXPECT_EQ(namesOf(runTask(combined.favoriteArtists(std::nullopt))), QStringList{QStringLiteral("Nothing=s~nothing")});
}

// The sources know nothing of a made-up artist, so its summary, rating and picture come from the
// kept values and the photo store. Both are filled by source and by the id without its prefix:
// plex:one and @split:L:ann stand for s~@split:L:ann.
TEST_F(SplitArtistsTest, AMadeUpArtistKeepsItsValuesAndPicture) {
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), std::nullopt}});
    server.allArtists = {artist(QStringLiteral("ab"), QStringLiteral("Ann & Bo"), music)};
    keep(ItemKind::artist, QStringLiteral("@split:L:ann"), MetadataField::summary, QStringLiteral("Told here"));
    keep(ItemKind::artist, QStringLiteral("@split:L:ann"), MetadataField::rating, 7.0);
    photos.byArtist[QStringLiteral("plex:one")][QStringLiteral("@split:L:ann")] = QStringLiteral("stem~pic.jpg");
    photos.fileNames[QStringLiteral("plex:one")].insert(QStringLiteral("stem~pic.jpg"));

    const QList<ks::Artist> all = runTask(combined.artists(std::nullopt));
    // The two are the parts Ann and Bo, the artist ab having given way to them. Ann sorts first,
    // which the reads of all[0] rely on.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, QStringLiteral("s~@split:L:ann"));
    EXPECT_EQ(all[0].summary, QStringLiteral("Told here"));
    EXPECT_EQ(all[0].rating, 7.0);
    // The thumb holds the prefix and the file name but no folder. The file name has a tilde of its
    // own, so only the first tilde may be taken as the end of the prefix when imageUri turns s
    // into the folder plex:one.
    EXPECT_EQ(all[0].thumb, QStringLiteral("s~@photo:stem~pic.jpg"));
    EXPECT_EQ(combined.imageUri(*all[0].thumb, 100), QUrl::fromLocalFile(QStringLiteral("/photos/plex:one/stem~pic.jpg")));
    // A made-up artist with a kept rating is a favourite.
    EXPECT_EQ(namesOf(runTask(combined.favoriteArtists(std::nullopt))), QStringList{QStringLiteral("Ann=s~@split:L:ann")});
}

// "  ANN " leads to the same made-up id as Ann, so the artist stays the same one and only its
// shown name changes. The trimmed title is kept by the app and no edit goes to the source.
TEST_F(SplitArtistsTest, RenamingAMadeUpArtistByCaseKeepsTheTitle) {
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), std::nullopt}});
    ks::Track song = track(QStringLiteral("t1"));
    song.artistName = QStringLiteral("Ann & Bo");
    song.artists = {{QStringLiteral("Ann & Bo"), QStringLiteral("ab")}};
    server.allTracks = {song};
    server.allArtists = {artist(QStringLiteral("ab"), QStringLiteral("Ann & Bo"), music)};
    // The list has been given out once as Ann before the edit, so the later read has to replace a
    // name that was already worked out.
    runTask(combined.artists(std::nullopt));

    const QString ann = QStringLiteral("s~@split:L:ann");
    runTask(combined.updateMetadata({ItemKind::artist, {ann}, QStringLiteral("s~L"),
                                     one(MetadataField::title, QStringLiteral("  ANN ")), {}}));
    EXPECT_TRUE(server.metadataEdits.isEmpty());
    // A move reads as old id, new id, title and a last word that tells whether the target was
    // already an artist. Both ids are equal here, and the title has lost its blanks.
    EXPECT_EQ(moves, QStringList{ann + QStringLiteral(" -> ") + ann + QStringLiteral(" ANN new")});
    // The kept title is the artist's shown name and its alias in the credits of its tracks.
    const QList<ks::Artist> all = runTask(combined.artists(std::nullopt));
    EXPECT_TRUE(namesOf(all).contains(QStringLiteral("ANN=") + ann));
    const QList<ks::Track> tracks = runTask(combined.tracksById({QStringLiteral("s~t1")}));
    EXPECT_EQ(namesOf(tracks[0].artists), (QStringList{QStringLiteral("ANN=") + ann, QStringLiteral("Bo=s~@split:L:bo")}));
    // Only the name of the renamed part changes in the line. Bo and the separator stay as they
    // were written.
    EXPECT_EQ(tracks[0].artistName, QStringLiteral("ANN & Bo"));
}

// The new title is the name of a listed artist, so the made-up artist goes over into that one. Its
// tracks are edited in the source, and its kept values and picture move to the id anna.
TEST_F(SplitArtistsTest, RenamingAMadeUpArtistOntoAnExistingOneMovesItsValuesAndPicture) {
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), std::nullopt}});
    ks::Track song = track(QStringLiteral("t1"));
    song.artistName = QStringLiteral("Ann & Bo");
    song.artists = {{QStringLiteral("Ann & Bo"), QStringLiteral("ab")}};
    ks::Track other = track(QStringLiteral("t2"));
    other.artistName = QStringLiteral("Ann & Bo");
    other.artists = {{QStringLiteral("Ann & Bo"), QStringLiteral("ab")}};
    server.allTracks = {song, other};
    server.allArtists = {artist(QStringLiteral("ab"), QStringLiteral("Ann & Bo"), music),
                         artist(QStringLiteral("anna"), QStringLiteral("Anna"), music)};
    const QString ann = QStringLiteral("s~@split:L:ann");
    keep(ItemKind::artist, QStringLiteral("@split:L:ann"), MetadataField::summary, QStringLiteral("Her story"));
    keep(ItemKind::artist, QStringLiteral("@split:L:ann"), MetadataField::rating, 6.0);
    // Anna has a rating but no summary, so the move meets a taken field, 6.0 against 9.0, as well
    // as a free one.
    keep(ItemKind::artist, QStringLiteral("anna"), MetadataField::rating, 9.0);
    photos.byArtist[QStringLiteral("plex:one")][QStringLiteral("@split:L:ann")] = QStringLiteral("stem~pic.jpg");
    runTask(combined.artists(std::nullopt));

    runTask(combined.updateMetadata({ItemKind::artist, {ann}, QStringLiteral("s~L"),
                                     one(MetadataField::title, QStringLiteral("Anna")), {}}));
    // One edit for both tracks, which now credit Anna and Bo.
    ASSERT_EQ(server.metadataEdits.size(), 1);
    // The source gets its own ids, without the prefix s~.
    EXPECT_EQ(server.metadataEdits[0].ids, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    // The field carries the whole list of artists, not just the new name. Sent without Bo, it
    // would name Anna as the only artist of both tracks.
    EXPECT_EQ(std::get<QStringList>(*server.metadataEdits[0].fields.at(MetadataField::artist)),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("Bo")}));
    EXPECT_EQ(moves, QStringList{ann + QStringLiteral(" -> s~anna Anna existed")});
    // The summary went over; Anna's own rating stays; nothing stays under the old id.
    const std::optional<app::Kept> anna = store->kept(QStringLiteral("plex:one"), ItemKind::artist, QStringLiteral("anna"));
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->text(MetadataField::summary), QStringLiteral("Her story"));
    EXPECT_EQ(anna->real(MetadataField::rating), 9.0);
    // The rating of 6.0, which gave way to Anna's, is dropped together with the entry.
    EXPECT_FALSE(store->kept(QStringLiteral("plex:one"), ItemKind::artist, QStringLiteral("@split:L:ann")));
    // The picture changes hands by a single move and keeps its file name.
    EXPECT_EQ(photos.changes, QStringList{QStringLiteral("move plex:one @split:L:ann anna")});
    EXPECT_EQ(photos.nameOf(QStringLiteral("plex:one"), QStringLiteral("anna")), QStringLiteral("stem~pic.jpg"));
}

// Both ids have the form of a made-up artist, but neither prefix leads to a source that could hold
// the title. The edit has to fail with an error that names the id, not end as if the title had
// been kept.
TEST_F(SplitArtistsTest, AnEditOfAMadeUpArtistNothingCanKeepFails) {
    const QString opened = QStringLiteral("o~@split:x:ann");
    const QString gone = QStringLiteral("s9~@split:L:ann");
    for (const QString& id : {opened, gone}) {
        try {
            runTask(combined.updateMetadata({ItemKind::artist, {id}, QStringLiteral("s~L"),
                                             one(MetadataField::title, QStringLiteral("X")), {}}));
            // Reached only if the task ends without throwing. The failure is noted and the loop
            // goes on to the next id.
            ADD_FAILURE() << "no failure for " << id.toStdString();
        } catch (const ks::Error& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Nothing can keep what is typed for ") + id);
        }
    }
}

} // namespace
