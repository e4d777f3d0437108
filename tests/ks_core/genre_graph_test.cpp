/*
 * Checks GenreGraph through its static key functions and through build(), which turns a list of
 * albums into ranked nodes, weighted links, clusters and positions in space. Small helpers make
 * the album lists in memory, so a case is stated by its genres and artists alone. Nodes are
 * ordered by album count and then by key, and links, neighbours and albumGenres() refer to them by
 * index, so the tests either look an index up by key or work it out from that order. The last test
 * compares whole graphs made from one generated library, built directly and through
 * buildInBackground().
 */
#include "ks_core/genre_graph.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ks::GenreAlbum;
using ks::GenreGraph;

// Without an artist the album can link genres by standing on it together, but adds nothing to the
// links made through a shared artist.
GenreAlbum album(QStringList genres, std::optional<QString> artist = std::nullopt) {
    return GenreAlbum{std::move(artist), std::move(genres)};
}

// `count` albums, each with just one genre.
QList<GenreAlbum> singleGenreAlbums(const QString& genre, int count) {
    return QList<GenreAlbum>(count, album({genre}));
}

// The padding to three digits makes text order equal number order, which the tests on ties by key
// rely on: 7 gives "g007", which sorts before "g010".
QString numbered(const char* prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i).rightJustified(3, u'0'); }

// Looks a node up by its folded key, not by its shown name. ADD_FAILURE records the failure but
// does not end the test, so a caller that indexes nodes() with the result must ask for a key that
// is in the graph.
int nodeNamed(const GenreGraph& graph, const QString& key) {
    for (int i = 0; i < graph.nodes().size(); ++i)
        if (graph.nodes()[i].key == key) return i;
    ADD_FAILURE() << "no node " << key.toStdString();
    return -1;
}

double distance(const ks::GenreNode& l, const ks::GenreNode& r) {
    return std::sqrt((l.x - r.x) * (l.x - r.x) + (l.y - r.y) * (l.y - r.y) + (l.z - r.z) * (l.z - r.z));
}

// A library of many albums with a few genres each, drawn from a fixed sequence.
QList<GenreAlbum> sampleLibrary(int albums, int genres, int artists) {
    QList<GenreAlbum> library;
    // A linear congruential sequence in unsigned 32-bit arithmetic, where overflow wraps by
    // definition, so the same arguments give the same library on every platform.
    quint32 seed = 12345;
    auto next = [&](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a sequence repeat after short periods, so they are shifted out
        // before the remainder is taken. The bound must not be 0.
        return (seed >> 8) % bound;
    };
    for (int i = 0; i < albums; ++i) {
        QStringList names;
        // One to four genre names per album. The draws happen in a fixed order (count, theme,
        // names, artist); another order would give another library.
        const int count = 1 + int(next(4));
        // Genres cluster around a theme so that the graph has structure.
        const int theme = int(next(8));
        // With 220 genres, theme 7 starts at 192 and adds 0 to 54, and the remainder wraps 246
        // round to 26. A name may come twice on one album. genres must be at least 4, or the inner
        // bound would be 0.
        for (int g = 0; g < count; ++g) names << numbered("Genre ", (theme * genres / 8 + int(next(genres / 4))) % genres);
        library.append(album(names, numbered("Artist ", int(next(artists)))));
    }
    return library;
}

struct KeyCase {
    QString name;
    QString key;
};

// Letters are lowered and keep their accents, and an ampersand becomes "and", so "R&B" meets "R
// and B". The non-ASCII cases show that the test for letters covers all of Unicode: the wide slash
// goes, the Japanese letters stay, and a letter made of two UTF-16 units is not torn apart. A name
// without letters or digits has an empty key.
TEST(GenreGraphKeys, genreKeysKeepOnlyLettersAndDigitsWithAndForAmpersand) {
    const KeyCase cases[] = {
        {QStringLiteral("Hip-Hop"), QStringLiteral("hiphop")},
        {QStringLiteral("hip hop"), QStringLiteral("hiphop")},
        {QStringLiteral("HipHop"), QStringLiteral("hiphop")},
        {QStringLiteral("R&B"), QStringLiteral("randb")},
        {QStringLiteral("R and B"), QStringLiteral("randb")},
        {QStringLiteral("Drum & Bass"), QStringLiteral("drumandbass")},
        {QStringLiteral("Électro-Pop 80s"), QStringLiteral("électropop80s")},
        {QStringLiteral("J‑Pop／ロック"), QStringLiteral("jpopロック")},
        {QStringLiteral("𝔸cid"), QStringLiteral("𝔸cid")},
        {QStringLiteral(" -/- "), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(GenreGraph::genreKey(c.name), c.key) << c.name.toStdString();
}

// Unlike in a genre key, the ampersand is simply dropped here. Names that stand for a mixed cast,
// in several languages, and names with nothing left after folding give no key at all rather than
// an empty one, so they cannot tie unrelated albums together.
TEST(GenreGraphKeys, artistKeysDropVariousArtistsAndEmptyNames) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("The Beatles"), QStringLiteral("thebeatles")},
        {QStringLiteral("AC/DC"), QStringLiteral("acdc")},
        {QStringLiteral("Simon & Garfunkel"), QStringLiteral("simongarfunkel")},
        {QStringLiteral("Various Artists"), std::nullopt},
        {QStringLiteral("various"), std::nullopt},
        {QStringLiteral("V.A."), std::nullopt},
        {QStringLiteral("Verschiedene Interpreten"), std::nullopt},
        {QStringLiteral("Artistes Varies"), std::nullopt},
        {QStringLiteral("Artistas Varios"), std::nullopt},
        {QStringLiteral("!!!"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(GenreGraph::artistKey(name), key) << name.toStdString();
}

// The second input has two albums, one without genres and one whose genres have empty keys. Such
// genres do not count as hidden either.
TEST(GenreGraphBuild, nothingToShowGivesAnEmptyGraph) {
    for (const QList<GenreAlbum>& albums :
         {QList<GenreAlbum>{}, QList<GenreAlbum>{album({}), album({QStringLiteral("  "), QStringLiteral("-")})}}) {
        const GenreGraph graph = GenreGraph::build(albums);
        EXPECT_TRUE(graph.nodes().isEmpty());
        EXPECT_TRUE(graph.links().isEmpty());
        EXPECT_EQ(graph.clusterCount(), 0);
        EXPECT_EQ(graph.hiddenGenres(), 0);
        // There is one entry per album passed in, even if it is empty, so that positions in
        // albumGenres() match positions in the input: no entries for the first list, two empty
        // ones for the second.
        EXPECT_EQ(graph.albumGenres(), QList<QList<int>>(albums.size()));
    }
}

TEST(GenreGraphBuild, oneGenreIsOneUnlinkedNodeAtTheOrigin) {
    const GenreGraph graph = GenreGraph::build(singleGenreAlbums(QStringLiteral("Jazz"), 7));
    ASSERT_EQ(graph.nodes().size(), 1);
    const auto& node = graph.nodes().first();
    EXPECT_EQ(node.albums, 7);
    // A cluster of -1 marks a node that belongs to no cluster, so clusterCount() stays 0.
    EXPECT_EQ(node.cluster, -1);
    EXPECT_EQ(node.x, 0.0);
    EXPECT_EQ(node.y, 0.0);
    EXPECT_EQ(node.z, 0.0);
    EXPECT_TRUE(graph.links().isEmpty());
    EXPECT_TRUE(graph.neighbours(0).isEmpty());
    EXPECT_EQ(graph.clusterCount(), 0);
}

// Here every genre stands on a single album. With 40 of them all are nodes; with 41 none is, and
// all 41 are counted as hidden, so the limit drops the whole group and does not cut it down to 40.
TEST(GenreGraphBuild, genresOnOneAlbumAreShownOnlyWhileThereAreAtMostForty) {
    for (const int distinct : {40, 41}) {
        QList<GenreAlbum> albums;
        for (int i = 0; i < distinct; ++i) albums.append(album({numbered("g", i)}));
        const GenreGraph graph = GenreGraph::build(albums);
        EXPECT_EQ(graph.nodes().size(), distinct == 40 ? 40 : 0) << distinct;
        EXPECT_EQ(graph.hiddenGenres(), distinct == 40 ? 0 : 41) << distinct;
    }
}

TEST(GenreGraphBuild, showsTheHundredFiftyGenresWithMostAlbumsTiesByKey) {
    QList<GenreAlbum> albums;
    for (int i = 0; i < 200; ++i) albums += singleGenreAlbums(numbered("g", i), i < 100 ? 3 : 2);
    // This album lifts g000 to 4 albums and g150 to 3. The order is then g000, g001 to g099, g150
    // at index 100, and g100 to g148 at 101 to 149. Hidden are g149 and g151 to g199, which makes
    // 50.
    albums.append(album({QStringLiteral("g150"), QStringLiteral("g000")}));
    const GenreGraph graph = GenreGraph::build(albums);
    ASSERT_EQ(graph.nodes().size(), 150);
    EXPECT_EQ(graph.hiddenGenres(), 50);
    EXPECT_EQ(graph.nodes()[0].key, QStringLiteral("g000"));
    EXPECT_EQ(graph.nodes()[0].albums, 4);
    EXPECT_EQ(graph.nodes()[99].key, QStringLiteral("g099"));
    EXPECT_EQ(graph.nodes()[100].key, QStringLiteral("g150")); // 3 albums
    EXPECT_EQ(graph.nodes()[101].key, QStringLiteral("g100"));
    EXPECT_EQ(graph.nodes()[149].key, QStringLiteral("g148"));
    // The album names g150 before g000, yet its node indexes come in ascending order.
    EXPECT_EQ(graph.albumGenres().last(), (QList<int>{0, 100}));
    EXPECT_EQ(graph.albumGenres()[albums.size() - 2], QList<int>{}); // g199 is hidden
}

TEST(GenreGraphBuild, writtenFormsOfOneKeyFormOneNodeNamedByTheMostUsedForm) {
    const GenreGraph sameUse = GenreGraph::build(
        {album({QStringLiteral("Rock")}), album({QStringLiteral("  rock ")}), album({QStringLiteral("ROCK")})});
    ASSERT_EQ(sameUse.nodes().size(), 1);
    // The forms are trimmed before they are compared, which takes the blanks off "  rock ". All
    // three are used once, so the tie falls to text order, where capitals sort before small
    // letters, and the first form gives the name.
    EXPECT_EQ(sameUse.nodes()[0].albums, 3);
    EXPECT_EQ(sameUse.nodes()[0].forms, (QStringList{QStringLiteral("ROCK"), QStringLiteral("Rock"), QStringLiteral("rock")}));
    EXPECT_EQ(sameUse.nodes()[0].name, QStringLiteral("ROCK"));

    const GenreGraph repeated = GenreGraph::build(
        {album({QStringLiteral("Rock"), QStringLiteral("Rock")}), album({QStringLiteral("rock")})});
    ASSERT_EQ(repeated.nodes().size(), 1);
    // A genre repeated on one album counts that album once, so this is 2 and not 3, and the node
    // index appears once in the album's list.
    EXPECT_EQ(repeated.nodes()[0].albums, 2);
    EXPECT_EQ(repeated.nodes()[0].forms, (QStringList{QStringLiteral("Rock"), QStringLiteral("rock")}));
    EXPECT_EQ(repeated.albumGenres(), (QList<QList<int>>{{0}, {0}}));
}

// One set of albums with the number of links it must give. A case without links has the weight 0,
// which is not compared with anything.
struct LinkCase {
    const char* what;
    QList<GenreAlbum> albums;
    int links;
    double weight; // of every link
};

// Each shared album adds 2 / (n - 1) for its n genres, but at most 1: 1 for two or three genres,
// 2/3 for four, 0.5 for five. An artist shared by two genres adds 0.6. The sum is divided by the
// root of the product of both album counts: in the last case (1 + 0.6) / sqrt(4 × 1) = 0.8.
TEST(GenreGraphBuild, linksWeighAlbumAndArtistCoOccurrence) {
    const QString a = QStringLiteral("Ambient"), b = QStringLiteral("Blues"), c = QStringLiteral("Country"),
                  d = QStringLiteral("Disco"), e = QStringLiteral("Electro");
    const LinkCase cases[] = {
        {"two genres on one album", {album({a, b})}, 1, 1.0},
        {"three genres on one album", {album({a, b, c})}, 3, 1.0},
        {"four genres on one album", {album({a, b, c, d})}, 6, 2.0 / 3.0},
        {"five genres on one album", {album({a, b, c, d, e})}, 10, 0.5},
        {"the same artist", {album({a}, QStringLiteral("Ann")), album({b}, QStringLiteral("ann!"))}, 1, 0.6},
        {"the same artist in three genres",
         {album({a}, QStringLiteral("Ann")), album({b}, QStringLiteral("Ann")), album({c}, QStringLiteral("Ann"))},
         0,
         0},
        {"various artists", {album({a}, QStringLiteral("Various Artists")), album({b}, QStringLiteral("Various Artists"))}, 0, 0},
        {"VA", {album({a}, QStringLiteral("VA")), album({b}, QStringLiteral("V/A"))}, 0, 0},
        {"no artist", {album({a}), album({b})}, 0, 0},
        {"both, on albums of different sizes",
         {album({a, b}, QStringLiteral("Ann")), album({a}), album({a}), album({a})},
         1,
         1.6 / 2.0},
    };
    for (const auto& test : cases) {
        const GenreGraph graph = GenreGraph::build(test.albums);
        ASSERT_EQ(graph.links().size(), test.links) << test.what;
        for (const auto& link : graph.links()) {
            // A pair is stored once, with the lower node index first.
            EXPECT_LT(link.a, link.b) << test.what;
            EXPECT_DOUBLE_EQ(link.weight, test.weight) << test.what;
        }
    }
}

TEST(GenreGraphBuild, artistsCountDistinctArtistsOfAGenre) {
    // The first two names fold to the same key, Bo is the second artist, and the last two albums
    // have no artist key, so five albums give two artists.
    const GenreGraph graph = GenreGraph::build({album({QStringLiteral("Soul")}, QStringLiteral("Ann Lee")),
                                                album({QStringLiteral("Soul")}, QStringLiteral("ann-lee")),
                                                album({QStringLiteral("Soul")}, QStringLiteral("Bo")),
                                                album({QStringLiteral("Soul")}, QStringLiteral("Various Artists")),
                                                album({QStringLiteral("Soul")})});
    ASSERT_EQ(graph.nodes().size(), 1);
    EXPECT_EQ(graph.nodes()[0].artists, 2);
}

TEST(GenreGraphBuild, theDegreeCapDropsOnlyLinksWhoseNodesBothHaveFive) {
    // A hub with six partners keeps all six links: each partner has fewer than five.
    QList<GenreAlbum> albums;
    for (int i = 0; i < 6; ++i) albums.append(album({QStringLiteral("hub"), numbered("p", i)}));
    const GenreGraph hub = GenreGraph::build(albums);
    EXPECT_EQ(hub.links().size(), 6);
    EXPECT_EQ(hub.neighbours(nodeNamed(hub, QStringLiteral("hub"))).size(), 6);

    // Two hubs with five strong links each lose the weak link between them.
    albums.clear();
    for (int i = 0; i < 5; ++i) {
        // Each hub ends up on 11 albums and each partner on 2, so a partner link weighs 2 /
        // sqrt(22), about 0.43, while the single album shared by the hubs gives 1 / 11, about
        // 0.09. By the time the weak link is considered both hubs have their five.
        albums += QList<GenreAlbum>(2, album({QStringLiteral("ahub"), numbered("a", i)}));
        albums += QList<GenreAlbum>(2, album({QStringLiteral("bhub"), numbered("b", i)}));
    }
    albums.append(album({QStringLiteral("ahub"), QStringLiteral("bhub")}));
    const GenreGraph hubs = GenreGraph::build(albums);
    EXPECT_EQ(hubs.links().size(), 10);
    const int ahub = nodeNamed(hubs, QStringLiteral("ahub")), bhub = nodeNamed(hubs, QStringLiteral("bhub"));
    for (const auto& link : hubs.links()) EXPECT_FALSE(link.a == std::min(ahub, bhub) && link.b == std::max(ahub, bhub));
}

TEST(GenreGraphBuild, linksAndNeighboursComeStrongestFirst) {
    const GenreGraph graph = GenreGraph::build({album({QStringLiteral("Jazz"), QStringLiteral("Soul")}),
                                                album({QStringLiteral("Jazz"), QStringLiteral("Soul")}),
                                                album({QStringLiteral("Jazz"), QStringLiteral("Funk")}),
                                                album({QStringLiteral("Jazz")})});
    const int jazz = nodeNamed(graph, QStringLiteral("jazz")), soul = nodeNamed(graph, QStringLiteral("soul")),
              funk = nodeNamed(graph, QStringLiteral("funk"));
    ASSERT_EQ(graph.links().size(), 2);
    // Jazz is on 4 albums, Soul on 2 and Funk on 1. Jazz and Soul share 2 albums, which gives
    // about 0.71; Jazz and Funk share 1, which gives 0.5.
    EXPECT_DOUBLE_EQ(graph.links()[0].weight, 2.0 / std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(graph.links()[1].weight, 1.0 / std::sqrt(4.0));
    ASSERT_EQ(graph.neighbours(jazz).size(), 2);
    EXPECT_EQ(graph.neighbours(jazz)[0].node, soul);
    EXPECT_EQ(graph.neighbours(jazz)[1].node, funk);
    // A link is listed from both of its ends, so Funk has Jazz as its neighbour.
    EXPECT_EQ(graph.neighbours(funk).size(), 1);
}

TEST(GenreGraphBuild, clustersAreRankedByTheirAlbumsThenByTheirLowestLabel) {
    // Two pairs of equal weight: the pair that holds the lower node indexes is cluster 0.
    const GenreGraph pairs = GenreGraph::build({album({QStringLiteral("zeta"), QStringLiteral("eta")}),
                                                album({QStringLiteral("alpha"), QStringLiteral("beta")}),
                                                album({QStringLiteral("solo")})});
    EXPECT_EQ(pairs.clusterCount(), 2);
    EXPECT_EQ(pairs.nodes()[nodeNamed(pairs, QStringLiteral("alpha"))].cluster, 0);
    EXPECT_EQ(pairs.nodes()[nodeNamed(pairs, QStringLiteral("beta"))].cluster, 0);
    EXPECT_EQ(pairs.nodes()[nodeNamed(pairs, QStringLiteral("eta"))].cluster, 1);
    EXPECT_EQ(pairs.nodes()[nodeNamed(pairs, QStringLiteral("zeta"))].cluster, 1);
    // A genre without links forms no cluster of its own and is not part of the count of 2.
    EXPECT_EQ(pairs.nodes()[nodeNamed(pairs, QStringLiteral("solo"))].cluster, -1);

    // Four genres on two albums outweigh a pair on three albums, although the pair comes first.
    QList<GenreAlbum> albums(3, album({QStringLiteral("Punk"), QStringLiteral("Ska")}));
    // A cluster weighs the sum of its nodes' album counts: 4 × 2 = 8 here against 2 × 3 = 6 for
    // the pair. The pair still has the node indexes 0 and 1, because nodes are ranked by their own
    // albums.
    albums += QList<GenreAlbum>(2, album({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("c4")}));
    const GenreGraph sized = GenreGraph::build(albums);
    EXPECT_EQ(nodeNamed(sized, QStringLiteral("punk")), 0);
    EXPECT_EQ(sized.nodes()[0].cluster, 1);
    EXPECT_EQ(sized.nodes()[1].cluster, 1);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(sized.nodes()[i].cluster, 0) << i;
}

TEST(GenreGraphBuild, theLayoutIsCentredScaledAndKeepsLinkedGenresTogether) {
    // Three groups of four genres with no album in common, so there are three clusters and no
    // links between them.
    QList<GenreAlbum> albums;
    for (const char* group : {"a", "b", "c"})
        for (int album = 0; album < 3; ++album) {
            QStringList names;
            for (int i = 0; i < 4; ++i) names << QString::fromLatin1(group) + QString::number(i);
            // The loop variable hides the helper of the same name, so the call needs the leading
            // colons.
            albums.append(::album(names));
        }
    const GenreGraph graph = GenreGraph::build(albums);
    ASSERT_EQ(graph.nodes().size(), 12);
    EXPECT_EQ(graph.clusterCount(), 3);

    double mx = 0, my = 0, mz = 0;
    std::vector<double> distances;
    for (const auto& node : graph.nodes()) {
        mx += node.x, my += node.y, mz += node.z;
        distances.push_back(std::sqrt(node.x * node.x + node.y * node.y + node.z * node.z));
    }
    // The sum of the coordinates is 0 up to rounding when the centre of the nodes lies at the
    // origin.
    EXPECT_NEAR(mx, 0, 1e-9);
    EXPECT_NEAR(my, 0, 1e-9);
    EXPECT_NEAR(mz, 0, 1e-9);
    std::sort(distances.begin(), distances.end());
    // The scale sets the distance at the 90 % rank to 1, so a few outliers may lie further out:
    // here one node of twelve.
    EXPECT_DOUBLE_EQ(distances[10], 1.0); // round(11 × 0.9) = 10

    double inside = 0, across = 0;
    int insideCount = 0, acrossCount = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j) {
            const bool same = graph.nodes()[i].cluster == graph.nodes()[j].cluster;
            (same ? inside : across) += distance(graph.nodes()[i], graph.nodes()[j]);
            ++(same ? insideCount : acrossCount);
        }
    // Averages are compared because the numbers of pairs differ: 18 inside the groups and 48
    // across them.
    EXPECT_LT(inside / insideCount, 0.5 * (across / acrossCount));
}

// The sizes are asserted before the loops index both graphs. ASSERT_EQ leaves only this helper,
// not the calling test, and needs a function that returns void.
void expectSameGraph(const GenreGraph& l, const GenreGraph& r) {
    ASSERT_EQ(l.nodes().size(), r.nodes().size());
    for (int i = 0; i < l.nodes().size(); ++i) {
        const auto &a = l.nodes()[i], &b = r.nodes()[i];
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.forms, b.forms);
        EXPECT_EQ(a.albums, b.albums);
        EXPECT_EQ(a.artists, b.artists);
        EXPECT_EQ(a.cluster, b.cluster);
        // Bit for bit, not nearly.
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
    }
    ASSERT_EQ(l.links().size(), r.links().size());
    for (int i = 0; i < l.links().size(); ++i) {
        EXPECT_EQ(l.links()[i].a, r.links()[i].a);
        EXPECT_EQ(l.links()[i].b, r.links()[i].b);
        EXPECT_EQ(l.links()[i].weight, r.links()[i].weight);
    }
    EXPECT_EQ(l.hiddenGenres(), r.hiddenGenres());
    EXPECT_EQ(l.albumGenres(), r.albumGenres());
}

TEST(GenreGraphBuild, twoBuildsOfTheSameAlbumsAreIdenticalAlsoOnAWorker) {
    const QList<GenreAlbum> library = sampleLibrary(1500, 220, 300);
    const GenreGraph first = GenreGraph::build(library);
    // These three checks make sure that the library is large enough to reach the node limit, hide
    // genres and form several clusters; otherwise the comparisons below would prove little.
    ASSERT_EQ(first.nodes().size(), 150);
    EXPECT_GT(first.hiddenGenres(), 0);
    EXPECT_GT(first.clusterCount(), 1);
    expectSameGraph(first, GenreGraph::build(library));
    expectSameGraph(first, kstest::runTask(GenreGraph::buildInBackground(library)));
}

} // namespace
