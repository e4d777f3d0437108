#include "app/playback/shuffle_order.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(app::shuffle::averageLength({}), std::chrono::seconds(210));
}

} // namespace
