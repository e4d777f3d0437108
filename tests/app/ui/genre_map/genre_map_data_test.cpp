// The genre map's index and its scenes over graphs built from album lists: artist keys, shares and
// other genres, the newest-first order, clusters and what a cluster plays, libraries, loading with
// a failed artist list, the cluster colours and the two scene builders.
#include "app/ui/genre_map/genre_map_data.h"
#include "app/ui/genre_map/genre_scene.h"
#include "tests/support/task_runner.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using app::GenreArtist;
using app::GenreMapData;
using app::genre_map::Scene;
using app::genre_map::System;

namespace {
namespace genre_map_data {

const ks::Library music{QStringLiteral("f~l1"), QStringLiteral("Music")};
const ks::Library server{QStringLiteral("s~1"), QStringLiteral("Server")};

// The id doubles as title and sort title, so a list of ids is enough to tell which albums came
// back and in what order. The artist id is made from the name, which lets a test build an artist
// record that matches.
ks::Album album(const QString& id, const QString& artist, QStringList genres, std::optional<qint64> year = {},
                const ks::Library& library = music) {
    ks::Album made;
    made.id = id;
    made.title = id;
    made.sortTitle = id;
    made.artistName = artist;
    made.artistId = QStringLiteral("ar-") + artist;
    made.library = library;
    made.genres = std::move(genres);
    made.year = year;
    return made;
}

// Builds the graph and the index from the same list, as they have to agree. The album numbers that
// the index hands out are positions in this list. The records are copied out first, because the
// albums are moved into the index afterwards.
std::shared_ptr<GenreMapData> dataOf(QList<ks::Album> albums, QList<ks::Artist> artists = {}) {
    ks::GenreGraph graph = ks::GenreGraph::build([&] {
        QList<ks::GenreAlbum> records;
        for (const ks::Album& a : albums) records.append(ks::GenreAlbum{a.artistName, a.genres});
        return records;
    }());
    return std::make_shared<GenreMapData>(std::move(graph), std::move(albums), artists);
}

// Looks a genre up by its exact name, since the tests do not rely on the order of the graph's
// nodes. Gives -1 when there is no such genre, so callers assert on the result before they use it
// as an index.
int genreNamed(const GenreMapData& data, const QString& name) {
    const QList<ks::GenreNode>& nodes = data.graph().nodes();
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return i;
    return -1;
}

QStringList idsOf(const QList<ks::Album>& albums) {
    QStringList ids;
    for (const ks::Album& a : albums) ids.append(a.id);
    return ids;
}

// A library where Rock, Jazz and Pop are each carried by several albums and artists.
QList<ks::Album> mixedLibrary() {
    // Thirteen albums: positions 0 to 5 are Rock by three bands with two albums each, 6 to 9 Jazz
    // by two trios with two each, 10 to 12 Pop by one singer. No artist crosses genres here, so a
    // test that needs a crossover adds its own albums from position 13 on.
    QList<ks::Album> albums;
    for (int i = 0; i < 6; ++i) albums.append(album(QStringLiteral("r%1").arg(i), QStringLiteral("Band %1").arg(i % 3), {QStringLiteral("Rock")}));
    for (int i = 0; i < 4; ++i) albums.append(album(QStringLiteral("j%1").arg(i), QStringLiteral("Trio %1").arg(i % 2), {QStringLiteral("Jazz")}));
    for (int i = 0; i < 3; ++i) albums.append(album(QStringLiteral("p%1").arg(i), QStringLiteral("Singer"), {QStringLiteral("Pop")}));
    return albums;
}

TEST(GenreMapData, ArtistKeysLeaveVariousArtistsOut) {
    struct Case {
        QString artist;
        bool keyed;
    };
    // A name is left out when the whole of it stands for a compilation or is blank. Merely
    // starting with such words is not enough, as the orchestra shows.
    const Case cases[] = {{QStringLiteral("Various Artists"), false},
                          {QStringLiteral("V.A."), false},
                          {QStringLiteral("various"), false},
                          {QStringLiteral("Verschiedene Interpreten"), false},
                          {QStringLiteral("   "), false},
                          {QStringLiteral("Various Artists Orchestra"), true},
                          {QStringLiteral("AC/DC"), true}};
    for (const Case& c : cases) {
        QList<ks::Album> albums = mixedLibrary();
        // The added album is the last in the list, which is how the check below finds it by
        // position.
        albums.append(album(QStringLiteral("x"), c.artist, {QStringLiteral("Rock")}));
        const auto data = dataOf(albums);
        const int rock = genreNamed(*data, QStringLiteral("Rock"));
        ASSERT_GE(rock, 0);
        bool found = false;
        for (const GenreArtist& a : data->artistsIn(rock)) found |= a.name == c.artist;
        EXPECT_EQ(found, c.keyed) << c.artist.toStdString();
        // Only the artist is dropped; the genre keeps the album, so its album count does not
        // depend on how the artist is credited.
        EXPECT_TRUE(data->albumsOf(rock).contains(int(albums.size() - 1))) << "the album still counts for its genre";
    }
    // Keys ignore case and punctuation, so "AC/DC" and "ACDC" both become "acdc" and are one
    // artist with two albums. That also puts it ahead of the orchestra, which has one.
    const auto data = dataOf({album(QStringLiteral("a"), QStringLiteral("AC/DC"), {QStringLiteral("Rock")}),
                              album(QStringLiteral("b"), QStringLiteral("ACDC"), {QStringLiteral("Rock")}),
                              album(QStringLiteral("c"), QStringLiteral("Various Artists Orchestra"), {QStringLiteral("Rock")})});
    // Every album here is Rock, so the graph has a single genre, at index 0.
    const QList<GenreArtist> artists = data->artistsIn(0);
    ASSERT_EQ(artists.size(), 2);
    EXPECT_EQ(artists[0].key, QStringLiteral("acdc"));
    EXPECT_EQ(artists[0].name, QStringLiteral("AC/DC")) << "named as on its first album";
    EXPECT_EQ(artists[0].albums, (QList<int>{0, 1}));
    EXPECT_EQ(artists[1].key, QStringLiteral("variousartistsorchestra"));
}

TEST(GenreMapData, ArtistSharesAndOtherGenres) {
    QList<ks::Album> albums = mixedLibrary();
    // Position of the first album added below, 13 with the mixed library, used to name Cross's
    // albums by number.
    const int first = int(albums.size());
    albums.append(album(QStringLiteral("a1"), QStringLiteral("Cross"), {QStringLiteral("Rock")}));
    albums.append(album(QStringLiteral("a2"), QStringLiteral("Cross"), {QStringLiteral("Rock")}));
    albums.append(album(QStringLiteral("a3"), QStringLiteral("Cross"), {QStringLiteral("Jazz")}));
    // An album with three genres counts once in each of them.
    albums.append(album(QStringLiteral("b1"), QStringLiteral("Both"), {QStringLiteral("Rock"), QStringLiteral("Jazz"), QStringLiteral("Pop")}));
    albums.append(album(QStringLiteral("b2"), QStringLiteral("Both"), {QStringLiteral("Rock"), QStringLiteral("Jazz"), QStringLiteral("Pop")}));
    const auto data = dataOf(albums);
    const int rock = genreNamed(*data, QStringLiteral("Rock"));
    const int jazz = genreNamed(*data, QStringLiteral("Jazz"));
    const int pop = genreNamed(*data, QStringLiteral("Pop"));
    ASSERT_TRUE(rock >= 0 && jazz >= 0 && pop >= 0);
    const QList<GenreArtist> artists = data->artistsIn(rock);
    const auto cross = std::find_if(artists.cbegin(), artists.cend(), [](const GenreArtist& a) { return a.name == QStringLiteral("Cross"); });
    ASSERT_NE(cross, artists.cend());
    // Only the albums within the asked genre are listed, here the two Rock ones; the Jazz album
    // shows up in the total and in the other genres.
    EXPECT_EQ(cross->albums, (QList<int>{first, first + 1}));
    EXPECT_EQ(cross->total, 3);
    // The share is the albums in this genre over all albums of the artist: 2 of 3.
    EXPECT_DOUBLE_EQ(cross->share(), 2.0 / 3.0);
    // The other genres are pairs of genre index and album count, without the genre that was asked
    // for.
    EXPECT_EQ(cross->others, (QList<std::pair<int, int>>{{jazz, 1}}));
    EXPECT_EQ(cross->library.id, music.id);
    const auto both = std::find_if(artists.cbegin(), artists.cend(), [](const GenreArtist& a) { return a.name == QStringLiteral("Both"); });
    ASSERT_NE(both, artists.cend());
    // The order of Jazz and Pop in the graph is not assumed, so the expected pairs are put in
    // index order here.
    EXPECT_EQ(both->others, (QList<std::pair<int, int>>{{std::min(jazz, pop), 2}, {std::max(jazz, pop), 2}}))
        << "equal counts: the smaller genre index first";
    // Most albums in the genre first, then by name without case.
    for (int i = 1; i < artists.size(); ++i) {
        EXPECT_GE(artists[i - 1].albums.size(), artists[i].albums.size());
        // Names decide only between equal counts. Here all five Rock artists have two albums,
        // which gives Band 0, Band 1, Band 2, Both, Cross.
        if (artists[i - 1].albums.size() == artists[i].albums.size())
            EXPECT_LE(artists[i - 1].name.toLower(), artists[i].name.toLower());
    }
}

TEST(GenreMapData, NewestFirstThenTitleWithoutCase) {
    // The list is in neither order on purpose: an undated album sits between dated ones, and the
    // two from 2019 stand against their title order.
    QList<ks::Album> albums{album(QStringLiteral("old"), QStringLiteral("Solo"), {QStringLiteral("Rock")}, 2001),
                            album(QStringLiteral("undated"), QStringLiteral("Solo"), {QStringLiteral("Rock")}),
                            album(QStringLiteral("beta"), QStringLiteral("Solo"), {QStringLiteral("Rock")}, 2019),
                            album(QStringLiteral("Alpha"), QStringLiteral("Solo"), {QStringLiteral("Rock")}, 2019)};
    const auto data = dataOf(albums);
    // An artist with nothing but its key set is enough, as the albums are looked up by the key.
    GenreArtist solo;
    solo.key = QStringLiteral("solo");
    EXPECT_EQ(idsOf(data->albumsBy(solo)), (QStringList{"old", "undated", "beta", "Alpha"}));
    // Years go downwards, equal years by title, and an album without a year comes last, after even
    // the oldest dated one.
    EXPECT_EQ(idsOf(data->albumsNewestFirst(solo)), (QStringList{"Alpha", "beta", "old", "undated"}));
    GenreArtist nobody;
    nobody.key = QStringLiteral("nobody");
    EXPECT_TRUE(data->albumsBy(nobody).isEmpty());
}

TEST(GenreMapData, ClustersAndWhatTheyPlay) {
    // Three genres that the same artists play make one cluster; each carries 50 albums, and one
    // album carries two of them.
    QList<ks::Album> albums;
    const QStringList genres{QStringLiteral("Rock"), QStringLiteral("Punk"), QStringLiteral("Grunge")};
    // The same ten bands play in all three genres, five albums each per genre, and these shared
    // artists are what ties the genres together.
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 50; ++i)
            albums.append(album(QStringLiteral("%1-%2").arg(genres[g]).arg(i), QStringLiteral("Band %1").arg(i % 10), {genres[g]}));
    // "Rock-0" now belongs to Rock and Punk alike, so collecting a cluster genre by genre meets it
    // twice. It must be changed before the data is built, since the graph reads the genres then.
    albums[0].genres.append(QStringLiteral("Punk"));
    const auto data = dataOf(albums);
    const int rock = genreNamed(*data, QStringLiteral("Rock"));
    ASSERT_GE(rock, 0);
    const QList<int> cluster = data->clusterOf(rock);
    ASSERT_EQ(cluster.size(), 3) << "the three genres share artists";
    // The asked genre leads its own cluster, whatever its index.
    EXPECT_EQ(cluster.first(), rock);
    // A cluster is named after its member with the smallest index, so asking through Grunge gives
    // the same name as asking through any other member.
    EXPECT_EQ(data->clusterName(genreNamed(*data, QStringLiteral("Grunge"))), data->graph().nodes()[*std::min_element(cluster.cbegin(), cluster.cend())].name);
    QSet<QString> seenFirst;
    bool differed = false;
    for (int round = 0; round < 5; ++round) {
        const QStringList picked = idsOf(data->clusterAlbums(rock));
        EXPECT_EQ(picked.size(), GenreMapData::clusterPick);
        // Putting the ids into a set drops repeats, so equal sizes mean that no album was picked
        // twice.
        EXPECT_EQ(QSet<QString>(picked.cbegin(), picked.cend()).size(), picked.size()) << "each album once";
        if (round == 0) seenFirst = QSet<QString>(picked.cbegin(), picked.cend());
        else differed |= QSet<QString>(picked.cbegin(), picked.cend()) != seenFirst;
    }
    EXPECT_TRUE(differed) << "each call shuffles anew";

    // A genre that shares no artist with another is a cluster of its own and lends it its name.
    const auto lone = dataOf({album(QStringLiteral("x"), QStringLiteral("Solo"), {QStringLiteral("Polka")})});
    ASSERT_EQ(lone->graph().nodes().size(), 1);
    EXPECT_EQ(lone->clusterOf(0), (QList<int>{0}));
    EXPECT_EQ(lone->clusterName(0), QStringLiteral("Polka"));
}

TEST(GenreMapData, LibrariesInOrderOfFirstAlbum) {
    // The server's library holds the first and the third album: it is listed once, and first,
    // because its earliest album comes first.
    const auto data = dataOf({album(QStringLiteral("a"), QStringLiteral("One"), {QStringLiteral("Jazz")}, {}, server),
                              album(QStringLiteral("b"), QStringLiteral("Two"), {QStringLiteral("Jazz")}, {}, music),
                              album(QStringLiteral("c"), QStringLiteral("Three"), {QStringLiteral("Jazz")}, {}, server)});
    const QList<ks::Library> libraries = data->librariesOf(0);
    ASSERT_EQ(libraries.size(), 2);
    EXPECT_EQ(libraries[0].id, server.id);
    EXPECT_EQ(libraries[1].id, music.id);
}

TEST(GenreMapData, LoadsWithAFailedArtistListAndFailsWithTheAlbums) {
    QList<ks::Album> albums = mixedLibrary();
    // Id and name are those that `album` gives to the Pop singer, so the picture can find its way
    // to that artist.
    ks::Artist pictured;
    pictured.id = QStringLiteral("ar-Singer");
    pictured.name = QStringLiteral("Singer");
    pictured.thumb = QStringLiteral("thumb-singer");
    // A copy each time: `co_return` of a captured name would move from it.
    auto albumsTask = [&]() -> QCoro::Task<QList<ks::Album>> { co_return QList<ks::Album>(albums); };
    auto artistsTask = [&]() -> QCoro::Task<QList<ks::Artist>> { co_return QList<ks::Artist>{pictured}; };
    // The `co_return` after the throw is never reached, but it makes the lambda a coroutine.
    // Without it the exception would leave the call itself, before `load` had a task to wait for.
    auto failing = []() -> QCoro::Task<QList<ks::Artist>> {
        throw std::runtime_error("The artists could not be read.");
        co_return QList<ks::Artist>{};
    };
    const auto withThumbs = kstest::runTask(GenreMapData::load(albumsTask(), artistsTask()));
    const int pop = genreNamed(*withThumbs, QStringLiteral("Pop"));
    ASSERT_GE(pop, 0);
    // `value(0)` gives an empty artist when the list is empty, so a missing singer fails the
    // comparison rather than reading past the end.
    EXPECT_EQ(withThumbs->artistsIn(pop).value(0).thumb, std::optional<QString>(QStringLiteral("thumb-singer")));

    // Both loads get equal albums, so the index found for Pop in the first one holds in this one
    // as well.
    const auto without = kstest::runTask(GenreMapData::load(albumsTask(), failing()));
    EXPECT_EQ(without->graph().nodes().size(), withThumbs->graph().nodes().size()) << "the map is still there";
    EXPECT_FALSE(without->artistsIn(pop).value(0).thumb.has_value());

    // A coroutine for the same reason as the failing artists: the exception has to come out of
    // `load`, which passes on a failure of the albums while it gets by without the artists.
    auto failedAlbums = []() -> QCoro::Task<QList<ks::Album>> {
        throw std::runtime_error("The albums could not be read.");
        co_return QList<ks::Album>{};
    };
    EXPECT_THROW(kstest::runTask(GenreMapData::load(failedAlbums(), artistsTask())), std::runtime_error);
    // No albums is not a failure: it yields a map without genres, even though an artist was
    // listed.
    const auto empty = kstest::runTask(GenreMapData::load([]() -> QCoro::Task<QList<ks::Album>> { co_return {}; }(), artistsTask()));
    EXPECT_TRUE(empty->graph().nodes().isEmpty());
}

TEST(GenreScene, ClusterColours) {
    struct Case {
        int cluster;
        QRgb color;
    };
    // The colours repeat after seven clusters: 7 looks like 0 and 9 like 2. A genre with the
    // cluster -1 gets a colour of its own outside that round.
    const Case cases[] = {{-1, 0xFFC9CCD8}, {0, 0xFF9DB8FF}, {2, 0xFFFFD9A3}, {9, 0xFFFFD9A3}, {6, 0xFFFFB199}, {7, 0xFF9DB8FF}};
    for (const Case& c : cases) {
        ks::GenreNode node;
        node.cluster = c.cluster;
        EXPECT_EQ(app::genre_map::genreColor(node).rgba(), c.color) << c.cluster;
    }
}

TEST(GenreScene, GenresSceneFollowsTheGraph) {
    const auto data = dataOf(mixedLibrary());
    const Scene scene = Scene::genres(data->graph());
    const QList<ks::GenreNode>& nodes = data->graph().nodes();
    ASSERT_EQ(scene.count(), nodes.size());
    // A scene of genres has neither a sun nor markers; those belong to the system of a single
    // genre.
    EXPECT_FALSE(scene.sun.has_value());
    EXPECT_TRUE(scene.markers.isEmpty());
    EXPECT_DOUBLE_EQ(scene.sizes[0], 1.0) << "the largest genre";
    // Sizes grow with the square root of the album count, measured against the first node. With 3
    // albums against 6 a genre gets about 0.71, not 0.5, so small genres stay visible.
    EXPECT_DOUBLE_EQ(scene.sizes[2], std::sqrt(double(nodes[2].albums) / nodes[0].albums));
    EXPECT_EQ(scene.labels[0], nodes[0].name.toUpper());
    EXPECT_EQ(scene.caption, QStringLiteral("%1 GENRES  ·  %2 LINKS  ·  %3 CLUSTERS")
                                 .arg(nodes.size())
                                 .arg(data->graph().links().size())
                                 .arg(data->graph().clusterCount()));
    // The two lists are inverses of each other: `bySize` gives the node at a rank, `sizeRank` the
    // rank of a node.
    for (int r = 0; r < scene.count(); ++r) EXPECT_EQ(scene.sizeRank[scene.bySize[r]], r);

    // Each link is entered at both of its ends, and the strongest neighbour comes first: node 0
    // gets 2 before 1 although the links came the other way round. A node without links still has
    // its empty entry.
    const auto neighbours = app::genre_map::neighboursOf(4, {{0, 1, 0.2}, {0, 2, 0.9}});
    EXPECT_EQ(neighbours[0], (QList<std::pair<int, double>>{{2, 0.9}, {1, 0.2}}));
    EXPECT_EQ(neighbours[1], (QList<std::pair<int, double>>{{0, 0.2}}));
    EXPECT_TRUE(neighbours[3].isEmpty());
}

TEST(GenreScene, SystemsOfOneManyAndNoArtists) {
    // 300 artists in Rock, one in Polka, Rock also carried by compilations only in Exotica.
    QList<ks::Album> albums;
    // Numbers are padded to three digits, so sorting by name is also sorting by number.
    for (int i = 0; i < 300; ++i)
        albums.append(album(QStringLiteral("r%1").arg(i), QStringLiteral("Artist %1").arg(i, 3, 10, QLatin1Char('0')),
                            {QStringLiteral("Rock")}));
    albums.append(album(QStringLiteral("p"), QStringLiteral("Polka King"), {QStringLiteral("Polka")}));
    // Neither a compilation name nor an empty one becomes an artist, so Exotica is a genre with
    // albums and no artists.
    albums.append(album(QStringLiteral("e1"), QStringLiteral("Various Artists"), {QStringLiteral("Exotica")}));
    albums.append(album(QStringLiteral("e2"), QStringLiteral(""), {QStringLiteral("Exotica")}));
    const auto data = dataOf(albums);

    const System rock = System::build(*data, genreNamed(*data, QStringLiteral("Rock")));
    // At most 120 artists are drawn and the rest are counted as hidden: 300 - 120 = 180. The
    // caption still gives all 300.
    EXPECT_EQ(rock.artists.size(), 120);
    EXPECT_EQ(rock.scene.count(), 121) << "120 stars and the sun";
    EXPECT_EQ(rock.hidden, 180);
    EXPECT_EQ(rock.scene.caption, QStringLiteral("ROCK  ·  300 ARTISTS  ·  0 NEIGHBOURS"));
    // The sun is node 0 of the scene, so the artists' nodes start at 1.
    EXPECT_EQ(rock.scene.sun, std::optional<int>(0));
    EXPECT_DOUBLE_EQ(rock.scene.sizes[0], 1.25);
    EXPECT_TRUE(rock.scene.links.isEmpty());
    // Starts after the sun and measures each star's distance from the centre, which must stay
    // between 0.2 and 1.6 however crowded the system is.
    for (int k = 1; k < rock.scene.count(); ++k) {
        const double r = std::sqrt(rock.scene.xs[k] * rock.scene.xs[k] + rock.scene.ys[k] * rock.scene.ys[k] +
                                   rock.scene.zs[k] * rock.scene.zs[k]);
        EXPECT_GT(r, 0.2) << "core artists keep off the sun";
        EXPECT_LT(r, 1.6);
    }

    const System polka = System::build(*data, genreNamed(*data, QStringLiteral("Polka")));
    ASSERT_EQ(polka.artists.size(), 1);
    // The root is that of 0.09 + 0.91, which is 1, so y is expected near 0.15, give or take 0.05.
    // A lone star placed at a pole would have its whole distance in y and fail this.
    EXPECT_NEAR(polka.scene.ys[1], 0.3 * 0.5 / std::sqrt(0.3 * 0.3 + 0.91), 0.05) << "seeded at y = 0.3, not at a pole";
    EXPECT_EQ(polka.scene.caption, QStringLiteral("POLKA  ·  1 ARTIST  ·  0 NEIGHBOURS"));
    EXPECT_DOUBLE_EQ(polka.scene.sizes[1], 0.8);

    const System exotica = System::build(*data, genreNamed(*data, QStringLiteral("Exotica")));
    // With no artists the system is still built, around its sun, and nothing counts as hidden.
    EXPECT_EQ(exotica.scene.count(), 1) << "the sun alone";
    EXPECT_EQ(exotica.hidden, 0);
    EXPECT_EQ(exotica.scene.caption, QStringLiteral("EXOTICA  ·  0 ARTISTS  ·  0 NEIGHBOURS"));
}

TEST(GenreScene, CrossoverArtistsPointToTheirOtherGenres) {
    QList<ks::Album> albums = mixedLibrary();
    // Fusion has one Rock album and two Jazz ones. The other Rock artists play nothing else, so
    // this one alone gives the Rock system a neighbour.
    for (int i = 0; i < 3; ++i)
        albums.append(album(QStringLiteral("x%1").arg(i), QStringLiteral("Fusion"), {i == 0 ? QStringLiteral("Rock") : QStringLiteral("Jazz")}));
    const auto data = dataOf(albums);
    const int rock = genreNamed(*data, QStringLiteral("Rock"));
    const int jazz = genreNamed(*data, QStringLiteral("Jazz"));
    const System system = System::build(*data, rock);
    // There is one marker for Jazz, although two of Fusion's albums lie there.
    ASSERT_EQ(system.scene.markers.size(), 1);
    const app::genre_map::Marker& marker = system.scene.markers[0];
    EXPECT_EQ(marker.genre, jazz);
    EXPECT_EQ(marker.label, QStringLiteral("JAZZ"));
    // Markers stand at a distance of 2 from the centre, beyond the 1.6 that bounds the stars in
    // the test above.
    EXPECT_NEAR(std::sqrt(marker.x * marker.x + marker.y * marker.y + marker.z * marker.z), 2.0, 1e-9);
    EXPECT_TRUE(system.scene.caption.endsWith(QStringLiteral("1 NEIGHBOURS")));
}

} // namespace genre_map_data
} // namespace
