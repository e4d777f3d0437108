#include "app/playback/shuffle_order.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

using app::ShuffleRandom;

ks::Track made(const QString& id, const QString& album, const QString& artist, int seconds = 200) {
    ks::Track t;
    t.id = id;
    t.albumId = album;
    t.artistId = artist;
    t.duration = std::chrono::seconds(seconds);
    return t;
}

QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList out;
    for (const auto& t : tracks) out.append(t.id);
    return out;
}

const ks::TimePoint now{std::chrono::hours(500'000)};

QList<ks::Track> shuffled(const QList<ks::Track>& tracks, quint64 seed, const app::LastPlayed& played = {},
                          const ks::Track* after = nullptr) {
    ShuffleRandom random(seed);
    return app::shuffleTracks(tracks, after, played, random, now);
}

TEST(ShuffleOrder, FewTracksOrFewAlbumsArePlainPermutations) {
    const QList<ks::Track> one{made("t1", "a", "r")};
    EXPECT_EQ(idsOf(shuffled(one, 1)), QStringList{"t1"});

    // Twelve tracks from two albums: exactly the plain permutation the same seed gives.
    QList<ks::Track> twelve;
    for (int i = 0; i < 12; ++i) twelve.append(made(QString("t%1").arg(i), i < 6 ? "a" : "b", "r"));
    for (quint64 seed : {1u, 2u, 3u}) {
        QList<ks::Track> plain = twelve;
        ShuffleRandom random(seed);
        app::shuffle::permute(plain, random);
        EXPECT_EQ(idsOf(shuffled(twelve, seed)), idsOf(plain)) << seed;
    }
}

TEST(ShuffleOrder, ThreeAlbumsOfOneArtistInterleaveEvenly) {
    QList<ks::Track> tracks;
    for (const QString album : {"a", "b", "c"})
        for (int i = 0; i < 4; ++i) tracks.append(made(album + QString::number(i), album, "r"));
    for (quint64 seed = 1; seed <= 20; ++seed) {
        const QList<ks::Track> order = shuffled(tracks, seed);
        ASSERT_EQ(order.size(), 12);
        // Every round of three holds each album once, and no neighbours share an album.
        for (int round = 0; round < 4; ++round) {
            QSet<QString> albums;
            for (int k = 0; k < 3; ++k) albums.insert(*order[round * 3 + k].albumId);
            EXPECT_EQ(albums.size(), 3) << "seed " << seed << ": " << idsOf(order).join(' ').toStdString();
        }
        for (int i = 1; i < order.size(); ++i) EXPECT_NE(*order[i].albumId, *order[i - 1].albumId);
        QStringList sorted = idsOf(order);
        sorted.sort();
        QStringList expected = idsOf(tracks);
        expected.sort();
        EXPECT_EQ(sorted, expected);
    }
}

TEST(ShuffleOrder, RecentTracksGoLastOldestFirst) {
    QList<ks::Track> tracks;
    for (int i = 0; i < 9; ++i) {
        // The recent ones have artists and albums of their own, so keeping neighbours apart leaves them be.
        const bool own = i == 0 || i == 4 || i == 7;
        const QString key = own ? QString("own%1").arg(i) : QString::number(i % 3);
        tracks.append(made(QString("t%1").arg(i), "a" + key, "r" + key));
    }
    // The list lasts 9 x 200 s: t0, t4 and t7 were played within that, t8 long before.
    QHash<QString, ks::TimePoint> times{{"t0", now - std::chrono::seconds(100)},
                                        {"t4", now - std::chrono::seconds(1000)},
                                        {"t7", now - std::chrono::seconds(50)},
                                        {"t8", now - std::chrono::hours(48)}};
    const app::LastPlayed played = [&](const ks::Track& t) -> std::optional<ks::TimePoint> {
        auto found = times.constFind(t.id);
        return found == times.constEnd() ? std::nullopt : std::optional(*found);
    };
    const QStringList order = idsOf(shuffled(tracks, 5, played));
    ASSERT_EQ(order.size(), 9);
    EXPECT_EQ(order.mid(6), (QStringList{"t4", "t0", "t7"}));

    // All recent: ordered by last play only (then kept apart where possible).
    QList<ks::Track> three{made("x", "a", "r1"), made("y", "b", "r2"), made("z", "c", "r3")};
    QHash<QString, ks::TimePoint> all{{"x", now - std::chrono::seconds(10)},
                                      {"y", now - std::chrono::seconds(30)},
                                      {"z", now - std::chrono::seconds(20)}};
    const app::LastPlayed allPlayed = [&](const ks::Track& t) -> std::optional<ks::TimePoint> { return all.value(t.id); };
    EXPECT_EQ(idsOf(shuffled(three, 1, allPlayed)), (QStringList{"y", "z", "x"}));
}

TEST(ShuffleOrder, SeparationLooksAtMostSixtyFourAhead) {
    QList<ks::Track> list;
    for (int i = 0; i < 70; ++i) list.append(made(QString("a%1").arg(i), QString("al%1").arg(i), "A"));
    for (int i = 0; i < 10; ++i) list.append(made(QString("b%1").arg(i), QString("bl%1").arg(i), "B"));
    const auto trackOf = [](const ks::Track& t) -> const ks::Track& { return t; };
    app::shuffle::separate(list, trackOf, nullptr);
    // Positions 1 to 5 see only A within 64 places and stay; position 6 reaches the first B.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(*list[i].artistId, "A") << i;
    EXPECT_EQ(list[6].id, "b0");
    EXPECT_EQ(*list[7].artistId, "A");
    EXPECT_EQ(list[8].id, "b1");

    // The track before the list counts for the first position.
    QList<ks::Track> two{made("x", "xa", "A"), made("y", "ya", "B")};
    const ks::Track before = made("p", "pa", "A");
    app::shuffle::separate(two, trackOf, &before);
    EXPECT_EQ(idsOf(two), (QStringList{"y", "x"}));
}

TEST(ShuffleOrder, KeysWithoutIdsUseNamesInLowerCase) {
    ks::Track t;
    t.artistName = "  The Band ";
    t.albumTitle = " First ";
    EXPECT_EQ(app::shuffle::artistKey(t), "n:the band");
    EXPECT_EQ(app::shuffle::albumKey(t), "n:n:the band/first");
    EXPECT_EQ(app::shuffle::averageLength(QList<ks::Track>{}), std::chrono::seconds(210));
}

// ---- the endless-play picker

QList<ks::Track> picked(const QList<ks::Track>& pool, int count, const QHash<QString, qint64>& hoursAgo = {},
                        const QList<ks::Track>& before = {}) {
    const app::LastPlayed played = [hoursAgo](const ks::Track& t) -> std::optional<ks::TimePoint> {
        if (!hoursAgo.contains(t.id)) return std::nullopt;
        return now - std::chrono::hours(hoursAgo.value(t.id));
    };
    return app::pickEndless(pool, count, std::chrono::hours(10), played, now, before);
}

TEST(PickEndless, FreshTracksFirstThenRecentOldestFirst) {
    const QList<ks::Track> pool{made("r1", "a1", "A"), made("f1", "a2", "B"), made("r2", "a3", "C"),
                                made("f2", "a4", "D"), made("r3", "a5", "E")};
    // Played 2, 9 and 5 hours ago, within the 10-hour horizon; f2 was played exactly at it.
    const QHash<QString, qint64> ago{{"r1", 2}, {"r2", 9}, {"r3", 5}, {"f2", 10}};
    EXPECT_EQ(idsOf(picked(pool, 5, ago)), (QStringList{"f1", "f2", "r2", "r3", "r1"}));
    EXPECT_EQ(idsOf(picked(pool, 2, ago)), (QStringList{"f1", "f2"}));

    // Every track recent: all still come, least recently played first.
    const QHash<QString, qint64> all{{"r1", 1}, {"f1", 2}, {"r2", 3}, {"f2", 4}, {"r3", 5}};
    EXPECT_EQ(idsOf(picked(pool, 9, all)), (QStringList{"r3", "f2", "r2", "f1", "r1"}));
}

TEST(PickEndless, PicksAvoidTheArtistsAndAlbumsOfTheLastTen) {
    struct Case {
        const char* name;
        QList<ks::Track> pool;
        QList<ks::Track> before;
        QStringList wanted;
    };
    QList<ks::Track> tenArtists;
    for (int i = 0; i < 10; ++i) tenArtists.append(made(QString("t%1").arg(i), QString("a%1").arg(i), QString("R%1").arg(i)));
    const QList<Case> cases{
        {"a neighbour of another artist moves forward",
         {made("a1", "x", "A"), made("a2", "y", "A"), made("b1", "z", "B"), made("a3", "w", "A")},
         {},
         {"a1", "b1", "a2", "a3"}},
        {"one artist keeps candidate order", {made("1", "x", "A"), made("2", "x", "A"), made("3", "y", "A")}, {}, {"1", "2", "3"}},
        {"the queue's tail counts as earlier picks",
         {made("a1", "x", "A"), made("b1", "y", "B")},
         {made("q", "q", "A")},
         {"b1", "a1"}},
        {"another album of a recent artist is still avoided",
         {made("a2", "other", "A"), made("c1", "c", "C")},
         {made("q", "x", "A")},
         {"c1", "a2"}},
        // With the last ten artists all taken, the picker relaxes to the last nine: t0, picked
        // ten picks ago, is allowed again before t1.
        {"relaxing to fewer recent picks", tenArtists + QList<ks::Track>{made("u", "u", "R1"), made("v", "v", "R0")},
         {},
         {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "v", "u"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(picked(c.pool, 20, {}, c.before)), c.wanted) << c.name;
}

TEST(PickEndless, KeysOfTracksWithoutIds) {
    ks::Track a;
    a.id = "a";
    a.artistName = " Band ";
    a.albumTitle = "One";
    ks::Track b = a;
    b.id = "b";
    b.artistName = "band";
    b.albumTitle = "Two";
    ks::Track c = a;
    c.id = "c";
    c.artistName = "Other";
    c.albumTitle = "One";
    // b shares a's artist by name; c's album of the same title is another artist's.
    EXPECT_EQ(idsOf(app::pickEndless({a, b, c}, 3, std::chrono::hours(1), {}, now)), (QStringList{"a", "c", "b"}));
    EXPECT_NE(app::shuffle::albumKey(a), app::shuffle::albumKey(c));
}

} // namespace
