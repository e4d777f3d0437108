#include "app/core/combined/combined_search.h"

#include "app/backends/local/local_backend.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/artists/artists_index_store.h"
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_following.h"
#include "app/core/kept/kept_rewrite.h"
#include "app/core/source_errors.h"
#include "app/core/kept/tag_store.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using app::CombinedSearcher;
using app::IndexedArtist;
using kstest::artist;
using kstest::lib;
using kstest::runTask;
using kstest::trackIn;

QStringList searchNamesOf(const QList<ks::Artist>& artists) {
    QStringList names;
    for (const ks::Artist& each : artists) names.append(each.name);
    return names;
}

template <typename T>
QStringList idsOf(const QList<T>& items) {
    QStringList ids;
    for (const T& item : items) ids.append(item.id);
    return ids;
}

// Gives each track an album of its own, named after the track id, so that no two tracks share one
// by accident. An artist reference may lack an id, which leaves the index with a name only, and a
// composer is credited only when a name is passed.
ks::Track creditedTrack(const QString& id, const QString& title, const ks::Library& library,
                        const QList<ks::ArtistRef>& artists, const QString& composer = {}) {
    ks::Track track = trackIn(id, title, library, QStringLiteral("al-") + id);
    track.artists = artists;
    track.artistName = artists.isEmpty() ? QString() : artists[0].name;
    // Filed under a compilation's artist, so that the index credits the track's own artists.
    track.albumArtist = QStringLiteral("Various Artists");
    if (!composer.isEmpty()) track.contributors = {ks::Credit{ks::CreditRole::composer, composer, std::nullopt, {}}};
    return track;
}

TEST(CombinedSearchRanking, prefixMatchesComeFirstInKeyOrderAndTiesKeepIndexOrder) {
    // The key is the trimmed, lowercased name and decides the order, while the name keeps its case
    // for the expected lists. One album credit with a single role makes the entry an artist or a
    // composer.
    const auto entry = [](const char* name, bool composer = false) {
        IndexedArtist made;
        made.library = QStringLiteral("L");
        made.name = QString::fromUtf8(name);
        made.key = made.name.trimmed().toLower();
        made.id = made.name;
        app::AlbumCredit credit;
        credit.roles = {composer ? QStringLiteral("composer") : QStringLiteral("artist")};
        made.albums[QString()] = credit;
        return made;
    };
    const auto anyEntry = [](const IndexedArtist&) { return true; };
    const auto composers = [](const IndexedArtist& e) { return e.isComposer(); };
    // In the first case the keys sort as ab, abba, abc and the limit of 2 cuts abc. The third
    // needs ties to keep their order: three equal keys, of which the first two given survive. In
    // the fourth, Abe is the only prefix match and takes one of two places; among the inner
    // matches cab sorts before zab and takes the other.
    const struct {
        const char* what;
        std::vector<IndexedArtist> entries;
        QString text;
        int limit;
        std::function<bool(const IndexedArtist&)> test;
        QStringList names;
    } cases[] = {
        {"three prefixes at limit 2", {entry("abba"), entry("ab"), entry("abc")}, QStringLiteral("ab"), 2, anyEntry,
         {QStringLiteral("ab"), QStringLiteral("abba")}},
        {"a prefix beats an inner match that sorts first", {entry("Aab"), entry("Abz")}, QStringLiteral("ab"), 5, anyEntry,
         {QStringLiteral("Abz"), QStringLiteral("Aab")}},
        {"equal keys keep the index order", {entry("AB"), entry("Ab"), entry("ab")}, QStringLiteral("ab"), 2, anyEntry,
         {QStringLiteral("AB"), QStringLiteral("Ab")}},
        {"inner matches fill what the prefixes leave", {entry("Zab"), entry("Cab"), entry("Abe")}, QStringLiteral("ab"), 2,
         anyEntry, {QStringLiteral("Abe"), QStringLiteral("Cab")}},
        {"the test leaves entries out", {entry("Abel"), entry("Abbado", true)}, QStringLiteral("ab"), 5, composers,
         {QStringLiteral("Abbado")}},
        {"non-ASCII keys", {entry("Øystein"), entry("Bjørn")}, QStringLiteral("ø"), 5, anyEntry,
         {QStringLiteral("Øystein"), QStringLiteral("Bjørn")}},
        {"no match", {entry("Abba")}, QStringLiteral("zz"), 5, anyEntry, {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const IndexedArtist* found : CombinedSearcher::bestMatches(c.entries, c.text, c.limit, c.test))
            names.append(found->name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// The splits as the split-artists part would give them: "Alice & Carol" is split into its two
// parts, each made up.
class SearchSplitsStandIn final : public app::MadeUpArtistsPort {
public:
    std::optional<ks::Artist> splitPartNamed(const QString&, const ks::Library&) override { return std::nullopt; }
    // The id is made from the library id and the name: L and Carol give @split:L:carol, so the
    // same name in another library is another artist.
    ks::Artist madeArtist(const QString& name, const ks::Library& library) override {
        return artist(app::CombinedArtistViews::madeUpArtistId(library.id, name), name.trimmed(), library);
    }
    // Tags the artist's id and its library's id together, since scopes name libraries by their
    // tagged ids too.
    ks::Artist artistOf(const ks::Artist& source, const QString& tag) override {
        ks::Artist shown = source;
        shown.id = app::CombinedBackend::tag(tag, source.id);
        shown.library.id = app::CombinedBackend::tag(tag, source.library.id);
        return shown;
    }
    void noteSeen(const QString&, const QString&, const QString&) override {}
    // Keeps the order of the list and puts the parts where the joint artist stood. When made-up
    // artists are not wanted, the joint artist is dropped, not passed through.
    QCoro::Task<QList<ks::Artist>> separate(QList<ks::Artist> artists, bool, bool madeUp) override {
        QList<ks::Artist> apart;
        for (const ks::Artist& each : artists) {
            if (each.name != QStringLiteral("Alice & Carol")) {
                apart.append(each);
                continue;
            }
            if (!madeUp) continue;
            apart.append(madeArtist(QStringLiteral("Alice"), each.library));
            apart.append(madeArtist(QStringLiteral("Carol"), each.library));
        }
        co_return apart;
    }
    QStringList splitArtistsNaming(const QString&) override { return {}; }
    QCoro::Task<void> learnIndexed(QString) override { co_return; }
};

// Made-up artists kept with a title, as the kept-tags part would give them.
class SearchKeptStandIn final : public app::KeptArtistsPort {
public:
    // Handed out for the titled test alone, whole and unfiltered, so that leaving out other
    // libraries is up to the searcher.
    QList<ks::Artist> titled;
    QList<ks::Artist> madeUp; // what withKept adds

    QList<ks::Artist> keptMadeUp(KeptTest test) override { return test == KeptTest::titled ? titled : QList<ks::Artist>(); }
    QCoro::Task<QList<ks::Artist>> madeUpFor(QList<ks::Artist>, KeptNames, std::optional<QString>,
                                             ks::LibraryFilter) override {
        co_return QList<ks::Artist>();
    }
    // Ignores the scope and knows nothing of the query, so artists that do not match have to be
    // removed after this call.
    QCoro::Task<QList<ks::Artist>> withKept(QList<ks::Artist> artists, ks::LibraryFilter, bool, bool) override {
        co_return artists + madeUp;
    }
    QCoro::Task<Shift> keptShift(QString) override { co_return Shift{}; }
};

// The artists part as far as search reaches into it: the tracks of a made-up artist.
class ArtistTracksStandIn final : public app::CombinedArtists {
public:
    // Keyed by the tagged artist id, such as s~@split:L:gemma. An id that is not in the table
    // gives an empty list.
    QHash<QString, QList<ks::Track>> tracks;

    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter) override { co_return {}; }
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter) override { co_return {}; }
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString, ks::Library) override { co_return std::nullopt; }
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override { co_return tracks.value(artistId); }
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString) override { co_return {}; }
    QCoro::Task<QList<ks::Album>> appearsOn(QString) override { co_return {}; }
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString) override { co_return ks::CreditedAlbums{}; }
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter) override { co_return {}; }
};

// Two servers and the local folders over a real library.db. The first server, "Home", has the
// libraries "L" and "M" and an artists index; the second, "Away", the library "A".
class CombinedSearchTest : public ::testing::Test {
protected:
    CombinedSearchTest() {
        home.libraryList = {music, talk};
        away.libraryList = {lib(QStringLiteral("A"), QStringLiteral("Away music"))};
        home.allTracks = {trackIn(QStringLiteral("t1"), QStringLiteral("Dust One"), music),
                          trackIn(QStringLiteral("t2"), QStringLiteral("Dust Two"), talk),
                          trackIn(QStringLiteral("t3"), QStringLiteral("Dust Three"), music)};
        // The raw id t1 exists at Home as well. The two must stay separate results, s~t1 and
        // s2~t1, and not be taken for one track.
        away.allTracks = {trackIn(QStringLiteral("t1"), QStringLiteral("Dust Away"), away.libraryList[0])};
        ks::Playlist mix;
        mix.id = QStringLiteral("p1");
        mix.title = QStringLiteral("Dust mix");
        mix.thumb = QStringLiteral("cover-p1");
        home.allPlaylists = {mix};

        // Has to come before setSources, which takes the pointer to the opened backend.
        openLocal();
        combined.setKeptTags(store.get());
        combined.setItemRewrite(std::make_unique<app::KeptRewrite>(store.get()));
        combined.setArtistsIndex(&indexing);
        auto tracksPart = std::make_unique<ArtistTracksStandIn>();
        // The plain pointer is taken before ownership moves to the combined backend. Tests fill
        // the tracks through it, and it is good only while that part stays installed.
        artistTracks = tracksPart.get();
        combined.setArtistsPart(std::move(tracksPart));
        combined.setSources(local.get(), {{QStringLiteral("s"), &home}, {QStringLiteral("s2"), &away}});
    }

    // The order matters. Indexing comes to rest while its sources are still attached, then the
    // combined backend lets go of them, and only then is the local backend waited for and disposed
    // of. All this runs before any member is destroyed, so work still under way finds its stores
    // in place.
    ~CombinedSearchTest() override {
        kstest::runUntil([this] { return indexing.isIdle(); });
        combined.setSources(nullptr, {});
        if (!local) return;
        kstest::runUntil([&] { return !local->isDraining(); });
        local->dispose();
    }

    void openLocal() {
        local = runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("art")), dir.filePath(QStringLiteral("library.db"))));
        const QString folder = dir.filePath(QStringLiteral("Music"));
        QDir().mkpath(folder);
        const ks::Library library = runTask(local->addFolder(folder));
        kstest::TrackRow row;
        // The library id is one character followed by the row number in the database; without that
        // character it gives the number the track row refers to.
        row.library = library.id.mid(1).toLongLong();
        // Only the folder is made on disk; the track is a database row with no file behind it. The
        // path is the one field set here that holds "dust", and none of the fields holds "abb",
        // "car" or "gem", which keeps this track out of the exact lists in the other tests.
        row.path = folder + QStringLiteral("/Dust Local.flac");
        row.artist = QStringLiteral("Nobody");
        row.albumArtist = QStringLiteral("Nobody");
        row.album = QStringLiteral("Nowhere");
        kstest::insertTrack(local->db().db(), row);
        // No scan runs in these tests, so the library is marked as scanned by hand.
        local->db().db().run(QStringLiteral("UPDATE libraries SET scanned = 1 WHERE id = ?"), row.library);
    }

    // The index of "Home", saved as an earlier run would have left it, then loaded.
    void indexHome(const QList<ks::Track>& tracks) {
        // The index is saved under the id that home is constructed with, not under its tag s; the
        // two have to agree for the index to belong to that source.
        app::ArtistsIndexBuilder builder(QStringLiteral("plex:one"), {}, {}, std::nullopt, std::nullopt);
        builder.add(tracks);
        runTask(indexStore.save(builder.finish()));
        runTask(indexing.firstArtistsPass(std::nullopt));
    }

    ks::SearchResults search(const QString& query, int limit, ks::LibraryFilter scope = std::nullopt) {
        return runTask(searcher.search(query, limit, std::move(scope)));
    }

    const ks::Library music = lib(QStringLiteral("L"), QStringLiteral("Music"));
    const ks::Library talk = lib(QStringLiteral("M"), QStringLiteral("Talk"));
    // Declared ahead of the local backend, whose database and artwork lie inside it, so the folder
    // is removed only after that backend is gone.
    QTemporaryDir dir;
    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    std::unique_ptr<app::TagStore> store = app::TagStore::inMemory();
    app::ArtistsIndexStore indexStore{support.filePath(QStringLiteral("artists-index"))};
    kstest::FakeBackend home{QStringLiteral("plex:one"), QStringLiteral("Home")};
    kstest::FakeBackend away{QStringLiteral("plex:two"), QStringLiteral("Away")};
    std::unique_ptr<app::LocalBackend> local;
    // From here on the objects take references or pointers to members declared above them. Members
    // are built in this order and destroyed in reverse, so the searcher goes first and the sources
    // and stores outlast everything that uses them. Moving a declaration can break that.
    app::CombinedBackend combined{nullptr, clock};
    app::ArtistsIndexing indexing{combined, &indexStore, clock};
    SearchSplitsStandIn splits;
    SearchKeptStandIn kept;
    ArtistTracksStandIn* artistTracks = nullptr;
    app::KeptFollowing following{combined, store.get()};
    app::CombinedArtistViews views{combined, &indexing, &splits, &kept};
    app::CombinedSearcher searcher{combined, views, &indexing, &splits, &kept, &following};
};

TEST_F(CombinedSearchTest, sourcesMergeInSourceOrderEachCutToTheLimitInItsLibraries) {
    // The limit holds for each source, not for the sum. Home has three matches and gives t1 and
    // t2, Away adds one and the folders one, which makes four tracks at a limit of 2.
    const ks::SearchResults all = search(QStringLiteral("dust"), 2);
    EXPECT_EQ(idsOf(all.tracks).mid(0, 3), (QStringList{QStringLiteral("s~t1"), QStringLiteral("s~t2"), QStringLiteral("s2~t1")}));
    ASSERT_EQ(all.tracks.size(), 4) << "the local folders come last";
    EXPECT_TRUE(all.tracks[3].id.startsWith(QStringLiteral("f~")));
    ASSERT_EQ(all.playlists.size(), 1);
    EXPECT_EQ(all.playlists[0].id, QStringLiteral("s~p1"));
    EXPECT_EQ(all.playlists[0].thumb, QStringLiteral("s~cover-p1"));
    EXPECT_EQ(all.playlists[0].title, QStringLiteral("Dust mix"));
    EXPECT_EQ(home.callsTo(QStringLiteral("search")), QStringList{QStringLiteral("dust, 2, all")});

    // Limited to Home's music: Home is asked for the limit times its libraries, and what comes
    // back from elsewhere is cut away; the other sources are still asked, for their playlists.
    home.clearCalls();
    away.clearCalls();
    // Home has two libraries, so it is asked for 2 x 2 = 4 and answers t1, t2 and t3; t2 lies in M
    // and is cut. Asked for only two, it would have given t1 and t2, and a single track would have
    // been left.
    const ks::SearchResults inMusic = search(QStringLiteral("dust"), 2, QSet<QString>{QStringLiteral("s~L")});
    EXPECT_EQ(home.callsTo(QStringLiteral("search")), QStringList{QStringLiteral("dust, 4, L")});
    // The log ends with the libraries asked for. None of Away's is in scope, so the list is empty
    // and the limit is not multiplied.
    EXPECT_EQ(away.callsTo(QStringLiteral("search")), QStringList{QStringLiteral("dust, 2, ")});
    EXPECT_EQ(idsOf(inMusic.tracks), (QStringList{QStringLiteral("s~t1"), QStringLiteral("s~t3")}));

    // An empty scope asks everyone and keeps only playlists.
    const ks::SearchResults none = search(QStringLiteral("dust"), 2, QSet<QString>{});
    EXPECT_TRUE(none.tracks.isEmpty() && none.albums.isEmpty() && none.artists.isEmpty() && none.composers.isEmpty());
    EXPECT_EQ(idsOf(none.playlists), QStringList{QStringLiteral("s~p1")});
}

TEST_F(CombinedSearchTest, indexMatchesAddArtistsComposersAndTheirTracksOnce) {
    // The query "abb" reaches these in different ways: t4 by its own title, t5 only through its
    // artist Abba, t6 through its artist and its composer, t8 through an inner match in Dabbler.
    // t7 would match through Abbot but lies in M.
    home.allArtists = {artist(QStringLiteral("ab-srv"), QStringLiteral("Abbey Road Band"), music)};
    home.allTracks.append(creditedTrack(QStringLiteral("t4"), QStringLiteral("Abba Gold"), music,
                                        {{QStringLiteral("Abba"), QStringLiteral("ab1")}}));
    home.allTracks.append(creditedTrack(QStringLiteral("t5"), QStringLiteral("Waterloo"), music,
                                        {{QStringLiteral("Abba"), QStringLiteral("ab1")}}));
    home.allTracks.append(creditedTrack(QStringLiteral("t6"), QStringLiteral("Fernando"), music,
                                        {{QStringLiteral("Abbey Road Band"), std::nullopt}}, QStringLiteral("Abbado")));
    home.allTracks.append(creditedTrack(QStringLiteral("t7"), QStringLiteral("Elsewhere"), talk,
                                        {{QStringLiteral("Abbot"), std::nullopt}}));
    home.allTracks.append(creditedTrack(QStringLiteral("t8"), QStringLiteral("Side"), music,
                                        {{QStringLiteral("Dabbler"), std::nullopt}}));
    indexHome(home.allTracks);
    // The index was built with the tracks of both libraries, so Abbot is missing below because M
    // is turned off, not because it was never indexed.
    combined.setOffLibraries({QStringLiteral("s~M")});

    const ks::SearchResults found = search(QStringLiteral("abb"), 6);
    EXPECT_EQ(idsOf(found.artists), (QStringList{QStringLiteral("s~ab-srv"), QStringLiteral("s~ab1"),
                                                 QStringLiteral("s~@split:L:dabbler")}))
        << "the server's artist once, then the index: prefixes first, a name without id made up, none from "
           "the library turned off";
    EXPECT_EQ(idsOf(found.tracks), (QStringList{QStringLiteral("s~t4"), QStringLiteral("s~t5"), QStringLiteral("s~t6"),
                                                QStringLiteral("s~t8")}))
        << "a track both found and indexed stays at the server's place";
    EXPECT_EQ(searchNamesOf(found.composers), QStringList{QStringLiteral("Abbado")});

    // Tracks of index artists that cannot be read leave the index artists in.
    kstest::LogCapture log;
    // Only the lookup of tracks by id fails, not the search itself. That leaves t4, which the
    // server finds by title, and loses t5, t6 and t8, which depend on the index.
    home.failOn(QStringLiteral("tracksById"), QStringLiteral("The server is busy."));
    const ks::SearchResults unread = search(QStringLiteral("abb"), 6);
    EXPECT_EQ(idsOf(unread.tracks), QStringList{QStringLiteral("s~t4")});
    home.stopFailing();
    EXPECT_EQ(unread.artists.size(), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("the tracks of the artists found in the index could not be read: The server is busy.")));

    // The query reaches the source as typed, asking for the limit times the source's libraries; a
    // query of spaces adds no index match.
    home.clearCalls();
    search(QStringLiteral(" ABB "), 6);
    // 12 is the limit of 6 times Home's two libraries; M counts although it is turned off. It is
    // missing from the libraries asked for, which makes the list L even though the search has no
    // scope.
    EXPECT_EQ(home.callsTo(QStringLiteral("search")), QStringList{QStringLiteral(" ABB , 12, L")});
    home.clearCalls();
    const ks::SearchResults blank = search(QStringLiteral("  "), 6);
    EXPECT_EQ(home.callsTo(QStringLiteral("search")), QStringList{QStringLiteral("  , 12, L")});
    EXPECT_TRUE(blank.composers.isEmpty());
}

TEST_F(CombinedSearchTest, splitArtistsShowOnlyThePartsTheQueryNames) {
    home.allArtists = {artist(QStringLiteral("ac"), QStringLiteral("Alice & Carol"), music),
                       artist(QStringLiteral("ca"), QStringLiteral("Carla"), music)};
    // The server finds the joint artist because its name contains "car". Once it is split, Alice
    // no longer matches and goes, while Carol takes the place the pair had, ahead of Carla.
    const ks::SearchResults found = search(QStringLiteral("car"), 6);
    EXPECT_EQ(searchNamesOf(found.artists), (QStringList{QStringLiteral("Carol"), QStringLiteral("Carla")}));
    EXPECT_EQ(found.artists[0].id, QStringLiteral("s~@split:L:carol"));
}

TEST_F(CombinedSearchTest, keptValuesAddTheItemsTheyMakeMatch) {
    home.allTracks.append(trackIn(QStringLiteral("t9"), QStringLiteral("Untitled"), music));
    // The store is addressed by the source's own id and the raw track id, without a tag. The
    // server knows t9 as Untitled and cannot find it by "gem"; only the kept title can.
    runTask(store->update(QStringLiteral("plex:one"), ks::ItemKind::track, {QStringLiteral("t9")}, {},
                  [] {
                      ks::MetadataValues values;
                      values[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral("Hidden Gem"));
                      return values;
                  }()));
    const ks::Library shown{QStringLiteral("s~L"), QStringLiteral("Music")};
    const QString gemma = QStringLiteral("s~@split:L:gemma");
    // Ids and libraries are already tagged here, the form in which the kept artists reach the
    // searcher. Gemini matches the query as well, but its library M is outside the scope.
    kept.titled = {artist(gemma, QStringLiteral("Gemma"), shown),
                   artist(QStringLiteral("s~@split:M:gemini"), QStringLiteral("Gemini"), lib(QStringLiteral("s~M")))};
    // At a limit of 2 the artist brings g1 and t9, and g2 is cut. t9 is already in the results
    // through its kept title, so only g1 is added.
    artistTracks->tracks.insert(gemma, {trackIn(QStringLiteral("s~g1"), QStringLiteral("G1"), shown),
                                        trackIn(QStringLiteral("s~t9"), QStringLiteral("Hidden Gem"), shown),
                                        trackIn(QStringLiteral("s~g2"), QStringLiteral("G2"), shown)});
    // Of these two, Gem Fan matches the query and Other does not, which shows that added artists
    // are still checked against it.
    kept.madeUp = {artist(QStringLiteral("s~@split:L:gem fan"), QStringLiteral("Gem Fan"), shown),
                   artist(QStringLiteral("s~@split:L:other"), QStringLiteral("Other"), shown)};

    const ks::SearchResults found = search(QStringLiteral("gem"), 2, QSet<QString>{QStringLiteral("s~L")});
    EXPECT_EQ(idsOf(found.tracks), (QStringList{QStringLiteral("s~t9"), QStringLiteral("s~g1")}))
        << "the kept title matches; the made-up artist adds its first two tracks, each once";
    EXPECT_EQ(found.tracks[0].title, QStringLiteral("Hidden Gem"));
    EXPECT_EQ(searchNamesOf(found.artists), (QStringList{QStringLiteral("Gem Fan"), QStringLiteral("Gemma")}))
        << "kept artists that match and are in scope";
}

TEST_F(CombinedSearchTest, aFailingSourceIsLeftOutUnlessEverySourceFailed) {
    QStringList unreachable;
    combined.setOnUnreachable([&](ks::MusicBackend* source) { unreachable.append(source->displayName()); });
    // A network failure, unlike the plain message used for Home below, is also reported through
    // the unreachable callback, which gets the source itself.
    away.failOn(QStringLiteral("search"), std::make_exception_ptr(app::NetworkFailure(QStringLiteral("reset"))));
    const ks::SearchResults found = search(QStringLiteral("dust"), 6);
    // Home's three tracks and the local one; the limit of 6 cuts neither.
    EXPECT_EQ(found.tracks.size(), 4);
    EXPECT_EQ(unreachable, QStringList{QStringLiteral("Away")});

    // The local folders are taken out, because a source that answers would turn the total failure
    // into a partial one. Away now comes first, and the error that reaches the caller is Away's,
    // not Home's.
    combined.setSources(nullptr, {{QStringLiteral("s2"), &away}, {QStringLiteral("s"), &home}});
    home.failOn(QStringLiteral("search"), QStringLiteral("The server is down."));
    EXPECT_EQ(kstest::failureOf(searcher.search(QStringLiteral("dust"), 6, std::nullopt)), QStringLiteral("Can't reach Away"));
}

} // namespace
