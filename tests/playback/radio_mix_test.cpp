// The radio mix over an in-memory source: how the pool grows from the seed and the playing
// tracks, what it hands out, and the matching of similar-artist names.
#include "app/artwork/fold_name.h"
#include "app/playback/radio_mix.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QSet>

namespace kstest {
namespace {

ks::Track song(const QString& id, const QString& artist, const QString& album, const QString& library = "L1") {
    ks::Track t;
    t.id = id;
    t.title = "Song " + id;
    t.artistId = artist;
    t.artistName = "Artist " + artist;
    t.albumId = album;
    t.albumTitle = "Album " + album;
    t.duration = std::chrono::seconds(200);
    t.library = ks::Library{library, library};
    return t;
}

ks::Album record(const QString& id, const QString& artist, const QStringList& genres) {
    ks::Album a;
    a.id = id;
    a.title = "Album " + id;
    a.artistId = artist;
    a.artistName = "Artist " + artist;
    a.genres = genres;
    a.library = ks::Library{"L1", "L1"};
    return a;
}

QSet<QString> idsIn(const QList<ks::Track>& tracks) {
    QSet<QString> ids;
    for (const ks::Track& t : tracks) ids.insert(t.id);
    return ids;
}

class RadioMixTest : public ::testing::Test {
protected:
    // `count` tracks of the artist on albums of five tracks ("<artist>-<n>", albums "<artist>/<n/5>").
    void addArtist(const QString& artist, int count, const QStringList& genres = {}) {
        for (int i = 0; i < count; ++i) {
            const QString album = QString("%1/%2").arg(artist).arg(i / 5);
            source.allTracks.append(song(QString("%1-%2").arg(artist).arg(i), artist, album));
            if (i % 5 == 0) source.allAlbums.append(record(album, artist, genres));
        }
    }

    app::RadioMix mix(const ks::RadioSeed& seed, bool withSimilar = true) {
        app::SimilarArtists similar;
        if (withSimilar) {
            similar = [this](QString name, ks::LibraryFilter libraries) -> QCoro::Task<QList<ks::Artist>> {
                QString asked = name;
                if (libraries) asked += " in " + QStringList(libraries->begin(), libraries->end()).join(",");
                similarAsked.append(asked);
                co_return similarArtists;
            };
        }
        return app::RadioMix(seed, std::nullopt, std::make_shared<app::ShuffleRandom>(5), similar);
    }

    QList<ks::Track> fresh(app::RadioMix& radio, std::optional<ks::Track> track, int wanted,
                           ks::LibraryFilter libraries = std::nullopt, QSet<QString> served = {}) {
        return runTask(radio.fresh(source, std::move(track), std::move(libraries), std::move(served), wanted));
    }

    ks::RadioSeed artistSeed(const QString& artist) {
        ks::Artist a;
        a.id = artist;
        a.name = "Artist " + artist;
        return ks::RadioSeed::artist(a);
    }

    FakeBackend source;
    QList<ks::Artist> similarArtists;
    QStringList similarAsked;
};

TEST_F(RadioMixTest, ARichSeedSkipsSimilarArtistsAndGenres) {
    addArtist("R", 70, {"Rock"});
    addArtist("G", 10, {"Rock"});
    similarArtists = {ks::Artist{"G", "Artist G"}};
    app::RadioMix radio = mix(artistSeed("R"));
    EXPECT_EQ(radio.label(), "Artist R radio");
    const QList<ks::Track> got = fresh(radio, std::nullopt, 25);
    EXPECT_EQ(got.size(), 70) << "the sources' own radio for the artist";
    EXPECT_TRUE(similarAsked.isEmpty());
    EXPECT_TRUE(source.callsTo("albumsForGenre").isEmpty());
    EXPECT_EQ(source.callsTo("tracksForArtist"), QStringList{"R"}) << "own tracks still come on the first growth";
    ASSERT_TRUE(radio.opener());
    EXPECT_EQ(radio.opener()->artistId, "R");

    // A later growth from a playing track of the rich artist adds only the sources' radio.
    radio.served(got);
    fresh(radio, got.first(), 25);
    EXPECT_EQ(source.callsTo("radioTracks").size(), 2);
    EXPECT_EQ(source.callsTo("tracksForArtist"), QStringList{"R"});
    EXPECT_TRUE(similarAsked.isEmpty());
}

TEST_F(RadioMixTest, APoorSeedInterleavesSimilarArtistsAndGenreAlbums) {
    addArtist("R", 59, {"Rock"});
    addArtist("S1", 6);
    addArtist("S2", 6);
    addArtist("G", 15, {"Rock"});
    similarArtists = {ks::Artist{"R", "Artist R"}, ks::Artist{"S1", "Artist S1"}, ks::Artist{"S2", "Artist S2"}};
    app::RadioMix radio = mix(artistSeed("R"));
    fresh(radio, std::nullopt, 25, ks::LibraryFilter(QSet<QString>{"L1"}));
    EXPECT_EQ(similarAsked, QStringList{"Artist R in L1"});
    EXPECT_EQ(source.callsTo("albumsForGenre"), QStringList{"Rock, L1"}) << "the genre most of the artist's albums carry";

    // After the 59 of the sources' radio: the artist's own tracks are in already, then one
    // similar-artist track and one genre-album track by turns (the seed artist is not similar to
    // itself, and its own albums are not genre albums).
    const QList<ks::Track> pool = radio.pool();
    ASSERT_EQ(pool.size(), 59 + 8 + 9);
    QString kinds;
    for (qsizetype i = 59; i < pool.size(); ++i) kinds += pool[i].artistId->startsWith('S') ? QString("S") : *pool[i].artistId;
    EXPECT_EQ(kinds, "SGSGSGSGSGSGSGSGG");
    QSet<QString> similarArtistsSeen;
    for (qsizetype i = 59; i < 59 + 16; i += 2) similarArtistsSeen.insert(*pool[i].artistId);
    EXPECT_EQ(similarArtistsSeen, (QSet<QString>{"S1", "S2"}));
}

TEST_F(RadioMixTest, SeedKindsAskForWhatTheyHave) {
    addArtist("R", 15);
    addArtist("G", 15, {"Jazz"});
    source.failOn("radioTracks", "the server is away");

    // A genre seed: no own tracks, no similar artists; its own genres, at most three.
    app::RadioMix genre = mix(ks::RadioSeed::genre("Jazz"));
    fresh(genre, std::nullopt, 0);
    EXPECT_TRUE(source.callsTo("tracksForArtist").isEmpty());
    EXPECT_TRUE(similarAsked.isEmpty());
    EXPECT_EQ(source.callsTo("albumsForGenre"), QStringList{"Jazz, all"});
    EXPECT_EQ(genre.pool().size(), 9) << "three tracks of each of the three genre albums";

    ks::RadioSeed many = ks::RadioSeed::genre("Jazz");
    many.genres = {"Jazz", "Soul", "Funk", "Blues"};
    source.clearCalls();
    app::RadioMix four = mix(many);
    fresh(four, std::nullopt, 0);
    EXPECT_EQ(source.callsTo("albumsForGenre"), (QStringList{"Jazz, all", "Soul, all", "Funk, all"}));

    // A track seed's own tracks: up to ten others of its artist, never the seed track.
    const ks::Track seedTrack = source.allTracks.first();
    app::RadioMix track = mix(ks::RadioSeed::track(seedTrack), false);
    fresh(track, seedTrack, 0);
    EXPECT_EQ(track.pool().size(), 10);
    for (const ks::Track& t : track.pool()) {
        EXPECT_EQ(t.artistId, "R");
        EXPECT_NE(t.id, seedTrack.id);
    }
    EXPECT_FALSE(track.opener()) << "only album and artist seeds name an opener";
}

TEST_F(RadioMixTest, ASeedThatFoundNothingGrowsAgainAndOneThatFoundSomethingNever) {
    addArtist("R", 20);
    app::RadioMix radio = mix(artistSeed("R"), false);
    source.failOn("radioTracks", "the server is away");
    source.failOn("tracksForArtist", "the server is away");
    source.failOn("albumsForArtist", "the server is away");
    EXPECT_TRUE(fresh(radio, std::nullopt, 0).isEmpty());
    EXPECT_TRUE(radio.grownSeeds().isEmpty());
    source.stopFailing();
    EXPECT_EQ(fresh(radio, std::nullopt, 0).size(), 20);
    EXPECT_EQ(radio.grownSeeds(), QSet<QString>{"artist:R"});
    fresh(radio, std::nullopt, 0);
    EXPECT_EQ(source.callsTo("radioTracks").size(), 2);
}

TEST_F(RadioMixTest, ServedTracksNeverReturnWithinARadio) {
    addArtist("R", 30);
    app::RadioMix radio = mix(artistSeed("R"), false);
    const QList<ks::Track> first = fresh(radio, std::nullopt, 5, std::nullopt, {"R-0", "R-1"});
    EXPECT_FALSE(idsIn(first).contains("R-0"));
    EXPECT_FALSE(idsIn(first).contains("R-1"));
    const QList<ks::Track> handed = first.mid(0, 10);
    radio.served(handed);
    // The next call grows from a playing track that finds the same tracks again.
    const QList<ks::Track> second = fresh(radio, handed.last(), 100);
    EXPECT_EQ(source.callsTo("radioTracks").size(), 2);
    EXPECT_EQ(second.size(), 30 - 2 - 10);
    EXPECT_TRUE(idsIn(second).intersect(idsIn(handed) + QSet<QString>{"R-0", "R-1"}).isEmpty());
}

TEST_F(RadioMixTest, NothingOutsideTheLibrariesIsHandedOut) {
    addArtist("R", 10);
    for (int i = 0; i < 10; ++i) source.allTracks.append(song(QString("other-%1").arg(i), "R", "R/9", "L2"));
    app::RadioMix radio = mix(artistSeed("R"), false);
    // The pool takes everything while all libraries are allowed.
    EXPECT_EQ(fresh(radio, std::nullopt, 0).size(), 20);
    const QList<ks::Track> only = fresh(radio, std::nullopt, 0, ks::LibraryFilter(QSet<QString>{"L2"}));
    EXPECT_EQ(only.size(), 10);
    for (const ks::Track& t : only) EXPECT_EQ(t.library.id, "L2");
}

TEST_F(RadioMixTest, AfterFortySeedsOnlyRandomTracksFillIn) {
    for (int i = 0; i < 50; ++i) addArtist(QString("A%1").arg(i), 1);
    source.failOn("randomTracks", "the server is away");
    app::RadioMix radio = mix(artistSeed("A0"), false);
    for (int i = 1; i < 50; ++i) fresh(radio, source.allTracks[i], 1000);
    EXPECT_EQ(radio.grownSeeds().size(), app::RadioMix::grownLimit);
    const int grown = int(source.callsTo("radioTracks").size());
    fresh(radio, source.allTracks[49], 1000);
    EXPECT_EQ(source.callsTo("radioTracks").size(), grown) << "no growth from the playing track";
    EXPECT_EQ(source.callsTo("randomTracks").size(), 50);
}

TEST_F(RadioMixTest, AnAlbumSeedOpensWithOneOfItsTracks) {
    addArtist("R", 12);
    ks::Album album = source.allAlbums[1];
    app::RadioMix radio = mix(ks::RadioSeed::album(album), false);
    fresh(radio, std::nullopt, 0);
    ASSERT_TRUE(radio.opener());
    EXPECT_EQ(radio.opener()->albumId, album.id);
}

TEST(ArtistsNamed, MatchesFoldedNamesOnceEachInTheNamesOrder) {
    const QList<ks::Artist> library{ks::Artist{"1", "A"}, ks::Artist{"2", "The Beatles"},
                                    ks::Artist{"3", "Simon & Garfunkel"}, ks::Artist{"4", "a"}};
    const QList<ks::Artist> found =
        app::artistsNamed({"Simon and Garfunkel", "A", "B", "a", "beatles", "Beyoncé"}, library);
    QStringList ids;
    for (const ks::Artist& a : found) ids.append(a.id);
    EXPECT_EQ(ids, (QStringList{"3", "1", "2"}));
}

TEST(FoldName, ReducesNamesForLooseMatching) {
    const QList<std::pair<QString, QString>> cases{
        {"The Beatles", "beatles"},         {"Beyoncé", "beyonce"},           {"Guns N' Roses", "guns n roses"},
        {"Simon & Garfunkel", "simon and garfunkel"}, {"Earth+Fire", "earth and fire"}, {"  AC/DC ", "ac dc"},
        {"The", "the"},                     {"Sigur Rós", "sigur ros"},
    };
    for (const auto& [name, folded] : cases) EXPECT_EQ(app::foldName(name), folded) << name.toStdString();
}

} // namespace
} // namespace kstest
