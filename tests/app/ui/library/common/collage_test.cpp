// The home page's cover wall: its cells on a tilted grid, its picks without repeats where the
// pool allows, the picks kept or made anew as the pool changes, the swap timer, and covers that
// cannot be shown.
#include "app/ui/library/common/collage.h"

#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>


#include <cmath>

using app::Collage;
using app::WallCell;
using app::WallPicks;

namespace {

// Counts the wall's dataChanged signals while it lives.
class Changes {
public:
    explicit Changes(QAbstractItemModel& model)
        : connection_(QObject::connect(&model, &QAbstractItemModel::dataChanged, [this] { ++count_; })) {}
    ~Changes() { QObject::disconnect(connection_); }
    int count() const { return count_; }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

QList<ks::Album> poolOf(int count, const QString& prefix = QStringLiteral("al")) {
    QList<ks::Album> pool;
    for (int i = 0; i < count; ++i) {
        ks::Album album;
        album.id = prefix + QString::number(i);
        album.title = QStringLiteral("Album %1").arg(i);
        album.thumb = QStringLiteral("t") + album.id;
        pool.append(album);
    }
    return pool;
}

// Where a point of the grid's frame lands on the hero.
QPointF onScreen(double m, double o) {
    return {m * std::cos(Collage::theta) - o * std::sin(Collage::theta), m * std::sin(Collage::theta) + o * std::cos(Collage::theta)};
}

struct Wall {
    kstest::FakeClock clock;
    WallPicks picks;
    QStringList opened;
    Collage wall{picks, [](const ks::Album& a) { return QStringLiteral("file:///covers/") + a.id; },
                 [this](const ks::Album& a) { opened << a.id; }, clock};

    QStringList idsOnWall() const {
        QStringList ids;
        for (const WallCell& cell : wall.cells()) ids << wall.pickAt(cell)->id;
        return ids;
    }
};

TEST(Collage, aWideHeroIsCoveredPastEveryEdgeAndResizingKeepsTheCellsThatStay) {
    const QList<WallCell> cells = Collage::cellsOn(900, 224);
    ASSERT_FALSE(cells.isEmpty());
    // Row by row, columns ascending.
    for (qsizetype i = 1; i < cells.size(); ++i) {
        const WallCell a = cells.at(i - 1), b = cells.at(i);
        EXPECT_TRUE(a.row < b.row || (a.row == b.row && a.column < b.column));
    }
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const WallCell& cell : cells) {
        const double m = Collage::pitch * cell.column, o = Collage::pitch * cell.row;
        for (const QPointF corner : {onScreen(m, o), onScreen(m + 102, o), onScreen(m, o + 102), onScreen(m + 102, o + 102)}) {
            left = std::min(left, corner.x());
            right = std::max(right, corner.x());
            top = std::min(top, corner.y());
            bottom = std::max(bottom, corner.y());
        }
    }
    EXPECT_LT(left, 0);
    EXPECT_GT(right, 900);
    EXPECT_LT(top, 0);
    EXPECT_GT(bottom, 224);
    // No cover is missing anywhere on the hero: every point that falls on a cell's cover square
    // belongs to a cell of the wall (the rest is the 12 px gaps between covers).
    for (double x = 0; x <= 900; x += 7.5) {
        for (double y = 0; y <= 224; y += 7.5) {
            const double u = x * std::cos(Collage::theta) + y * std::sin(Collage::theta);
            const double v = -x * std::sin(Collage::theta) + y * std::cos(Collage::theta);
            const WallCell under{int(std::floor(u / Collage::pitch)), int(std::floor(v / Collage::pitch))};
            const bool onCover = u - Collage::pitch * under.column <= Collage::tile && v - Collage::pitch * under.row <= Collage::tile;
            if (onCover) EXPECT_TRUE(cells.contains(under)) << x << "," << y;
        }
    }

    Wall w;
    w.wall.sync(QStringLiteral("*"), poolOf(80));
    w.wall.setShown(true);
    w.wall.layOut(900, 224);
    const QHash<WallCell, QString> before = [&] {
        QHash<WallCell, QString> kept;
        for (const WallCell& cell : w.wall.cells()) kept.insert(cell, w.wall.pickAt(cell)->id);
        return kept;
    }();
    w.wall.layOut(1100, 224);
    int kept = 0;
    for (const WallCell& cell : w.wall.cells()) {
        if (!before.contains(cell)) continue;
        EXPECT_EQ(w.wall.pickAt(cell)->id, before.value(cell));
        ++kept;
    }
    EXPECT_EQ(kept, before.size()) << "a wider hero only adds cells at the edges";
    // The same size again reuses the wall as it is.
    const int builds = w.wall.builds();
    w.wall.layOut(1100, 224);
    EXPECT_EQ(w.wall.builds(), builds);
}

TEST(Collage, aSmallPoolRepeatsAndAPoolOfOneNeverSwaps) {
    Wall small;
    small.wall.seed(7);
    small.wall.sync(QStringLiteral("*"), poolOf(30));
    small.wall.layOut(1200, 300);
    ASSERT_GE(small.wall.cells().size(), 40);
    const QStringList ids = small.idsOnWall();
    const QSet<QString> distinct(ids.begin(), ids.end());
    EXPECT_LT(distinct.size(), ids.size()) << "30 albums on 40 cells repeat";
    EXPECT_GE(distinct.size(), 25) << "but each is tried first where it is not on the wall";

    Wall one;
    one.wall.sync(QStringLiteral("*"), poolOf(1));
    one.wall.setShown(true);
    one.wall.layOut(900, 224);
    Changes changes(one.wall);
    one.clock.advance(10 * Collage::swapMs);
    EXPECT_EQ(changes.count(), 0);

    // With two albums the timer swaps one cover every 4 s, but only while the wall is on screen.
    Wall two;
    two.wall.sync(QStringLiteral("*"), poolOf(2));
    two.wall.layOut(900, 224);
    Changes swaps(two.wall);
    two.clock.advance(3 * Collage::swapMs);
    EXPECT_EQ(swaps.count(), 0);
    two.wall.setShown(true);
    two.clock.advance(3 * Collage::swapMs);
    EXPECT_EQ(swaps.count(), 3);
}

TEST(Collage, thePicksFollowThePoolByKeyAndById) {
    Wall w;
    w.wall.setShown(true);
    const QList<ks::Album> pool = poolOf(60);
    w.wall.sync(QStringLiteral("*"), pool);
    w.wall.layOut(900, 224);
    const QStringList first = w.idsOnWall();

    // The very same list changes nothing.
    const int builds = w.wall.builds();
    w.wall.sync(QStringLiteral("*"), pool);
    EXPECT_EQ(w.wall.builds(), builds);

    // Fresh records of the same albums keep their cells and take the new records.
    QList<ks::Album> renamed = poolOf(60);
    for (ks::Album& album : renamed) album.title += QStringLiteral(" (remastered)");
    w.wall.sync(QStringLiteral("*"), renamed);
    EXPECT_EQ(w.idsOnWall(), first);
    EXPECT_TRUE(w.wall.pickAt(w.wall.cells().first())->title.endsWith(QLatin1String("(remastered)")));

    // Another library key with other albums picks every cell anew from them.
    w.wall.sync(QStringLiteral("sa~1"), poolOf(60, QStringLiteral("other")));
    for (const QString& id : w.idsOnWall()) EXPECT_TRUE(id.startsWith(QLatin1String("other"))) << id.toStdString();

    // Albums that left the pool give their cells new albums; the others stay.
    QList<ks::Album> fewer = poolOf(60, QStringLiteral("other"));
    const QStringList before = w.idsOnWall();
    fewer.removeIf([&](const ks::Album& a) { return a.id == before.first(); });
    w.wall.sync(QStringLiteral("sa~1"), fewer);
    const QStringList after = w.idsOnWall();
    EXPECT_NE(after.first(), before.first());
    for (qsizetype i = 1; i < after.size(); ++i)
        if (before.at(i) != before.first()) EXPECT_EQ(after.at(i), before.at(i));

    // A click on a tile opens its album.
    const WallCell cell = w.wall.cells().at(3);
    w.wall.openAt(cell.column, cell.row);
    EXPECT_EQ(w.opened, QStringList{w.wall.pickAt(cell)->id});
}

// A cover that cannot be loaded is replaced at once by another, but a cover that failed is not
// asked for again before its back-off: with one album (or a server that is down) the wall waits
// instead of loading the same broken picture frame after frame.
TEST(Collage, failedCoversAreReplacedAndTriedAgainOnlyAfterTheirBackOff) {
    Wall w;
    w.wall.setShown(true);
    w.wall.sync(QStringLiteral("*"), poolOf(60));
    w.wall.layOut(900, 224);
    const WallCell cell = w.wall.cells().at(0);
    const QString broken = w.wall.pickAt(cell)->id;
    w.wall.coverFailed(cell.column, cell.row, broken);
    EXPECT_NE(w.wall.pickAt(cell)->id, broken) << "another album at once";
    // A late report about a cover the cell no longer shows changes nothing.
    const QString now = w.wall.pickAt(cell)->id;
    w.wall.coverFailed(cell.column, cell.row, broken);
    EXPECT_EQ(w.wall.pickAt(cell)->id, now);
    // The broken album is not picked again while its back-off runs.
    for (int i = 0; i < 200; ++i) w.wall.swapOne();
    EXPECT_FALSE(w.idsOnWall().contains(broken));

    Wall one;
    one.wall.setShown(true);
    one.wall.sync(QStringLiteral("*"), poolOf(1));
    one.wall.layOut(900, 224);
    const WallCell only = one.wall.cells().at(0);
    const QModelIndex index = one.wall.index(0);
    const QString face = index.data(Collage::faceRole).toString();
    Changes changes(one.wall);
    one.wall.coverFailed(only.column, only.row, QStringLiteral("al0"));
    EXPECT_EQ(changes.count(), 0) << "nothing better to show: the cell waits";
    one.clock.advance(Collage::firstRetryMs - 1);
    EXPECT_EQ(changes.count(), 0);
    one.clock.advance(1);
    ASSERT_EQ(changes.count(), 1) << "then the same cover comes back once";
    EXPECT_NE(index.data(Collage::faceRole).toString(), face);
    EXPECT_EQ(index.data(Collage::albumIdRole).toString(), QStringLiteral("al0"));
    // Failing again waits twice as long.
    one.wall.coverFailed(only.column, only.row, QStringLiteral("al0"));
    one.clock.advance(2 * Collage::firstRetryMs - 1);
    EXPECT_EQ(changes.count(), 1);
    one.clock.advance(1);
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
