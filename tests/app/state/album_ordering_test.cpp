/*
 * Feeds small hand-made album lists to the sorting and grouping functions of the app and compares
 * the ids that come back, in order. Each album's id names it, so an expected result is just a list
 * of short strings. The first test runs a table of lists through sortAlbums, the second follows
 * the sort that AlbumSort::next gives for a click on a column, and the third cuts a list into runs
 * by artist.
 */
#include "app/state/album_ordering.h"

#include "tests/support/ids_of.h"

#include <gtest/gtest.h>

#include <functional>

using app::AlbumColumn;
using app::AlbumSort;

namespace {

// The title starts out equal to the id, so where a sort falls back on titles the ids decide the
// order, unless fill sets another title.
ks::Album album(const char* id, const std::function<void(ks::Album&)>& fill = {}) {
    ks::Album a;
    a.id = QString::fromLatin1(id);
    a.title = a.id;
    // An empty std::function throws when called, so the default argument has to be tested first.
    if (fill) fill(a);
    return a;
}

// With the default artist, albums of the same year tie on artist as well and are left to the
// title.
ks::Album ofYear(const char* id, std::optional<qint64> year, const char* artist = "A") {
    return album(id, [=](ks::Album& a) {
        a.year = year;
        a.artistName = QString::fromLatin1(artist);
    });
}

} // namespace

TEST(AlbumSorting, missingValuesGoLastBothWaysAndTiesBreakTheSameWayRound) {
    struct Case {
        const char* name;
        QList<ks::Album> albums;
        std::optional<AlbumSort> sort;
        QStringList expected;
    };
    // Years 0 and -4 count as missing, like no year at all. These three come last in both
    // directions and are ordered among themselves by title: neg, none, y0.
    const QList<ks::Album> years{ofYear("y0", 0), ofYear("y2001", 2001), ofYear("none", std::nullopt), ofYear("y1999", 1999),
                                 ofYear("neg", -4)};
    const auto added = [](const char* id, std::optional<int> day) {
        return album(id, [=](ks::Album& a) {
            if (day) a.added = ks::TimePoint(std::chrono::hours(24 * *day));
        });
    };
    const auto sameTitle = [](ks::Album& a) { a.title = QStringLiteral("Same"); };
    // In the artist descending case, folding case puts Beta after alpha, so b leads; plain
    // character codes would put the capital B first and give a.
    const Case cases[] = {
        {"year ascending", years, AlbumSort{AlbumColumn::year, true}, {"y1999", "y2001", "neg", "none", "y0"}},
        {"year descending", years, AlbumSort{AlbumColumn::year, false}, {"y2001", "y1999", "neg", "none", "y0"}},
        {"added, newest first, none last", {added("old", 1), added("none", std::nullopt), added("new", 9)},
         AlbumSort{AlbumColumn::added, false}, {"new", "old", "none"}},
        {"ties by artist, year and title, not turned round",
         {ofYear("b", 2000, "Zed"), ofYear("a", 2000, "abba"), ofYear("c", 1990, "abba")},
         AlbumSort{AlbumColumn::library, false}, {"c", "a", "b"}},
        {"title by the sort title, folded",
         {album("x", [](ks::Album& a) { a.title = QStringLiteral("The Wall"); a.sortTitle = QStringLiteral("wall"); }),
          album("y", [](ks::Album& a) { a.title = QStringLiteral("Abbey Road"); a.sortTitle = QStringLiteral("Abbey Road"); })},
         AlbumSort{AlbumColumn::title, true}, {"y", "x"}},
        {"artist descending", {ofYear("a", 1, "alpha"), ofYear("b", 1, "Beta")}, AlbumSort{AlbumColumn::artist, false},
         {"b", "a"}},
        {"the title tie-break is not turned round", {ofYear("q", 1), ofYear("p", 1)}, AlbumSort{AlbumColumn::year, false},
         {"p", "q"}},
        {"equal albums keep their order", {album("first", sameTitle), album("second", sameTitle)},
         AlbumSort{AlbumColumn::artist, false}, {"first", "second"}},
        {"no sort keeps the list", years, std::nullopt, {"y0", "y2001", "none", "y1999", "neg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kstest::idsOf(app::sortAlbums(c.albums, c.sort)), c.expected);
    }
}

TEST(AlbumSortClicks, theSameColumnTurnsRoundAndAnotherStartsInItsOwnDirection) {
    const AlbumSort byTitle{AlbumColumn::title, true};
    // A new column starts in its own direction whatever the old one was: year and added start
    // descending, while artist and library start ascending. A second click on year gives
    // ascending.
    EXPECT_EQ(byTitle.next(AlbumColumn::year), (AlbumSort{AlbumColumn::year, false}));
    EXPECT_EQ(byTitle.next(AlbumColumn::year).next(AlbumColumn::year), (AlbumSort{AlbumColumn::year, true}));
    EXPECT_EQ(byTitle.next(AlbumColumn::title), (AlbumSort{AlbumColumn::title, false}));
    EXPECT_EQ(byTitle.next(AlbumColumn::added), (AlbumSort{AlbumColumn::added, false}));
    for (AlbumColumn column : {AlbumColumn::artist, AlbumColumn::library})
        EXPECT_EQ((AlbumSort{AlbumColumn::year, false}).next(column), (AlbumSort{column, true}));
}

TEST(AlbumRuns, aRunEndsWhereTheArtistChangesInMoreThanCase) {
    // Only neighbours are joined: albums 1 and 2 differ just in case and share a run, while 4
    // starts a new one because Beta stands between.
    const QList<ks::Album> albums{ofYear("1", 1, "Alpha"), ofYear("2", 1, "alpha"), ofYear("3", 1, "Beta"), ofYear("4", 1, "Alpha")};
    const QList<QList<ks::Album>> runs = app::albumsByArtist(albums);
    // The checks below index three runs, so a wrong count has to stop the test here.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(kstest::idsOf(runs[0]), (QStringList{"1", "2"}));
    EXPECT_EQ(kstest::idsOf(runs[1]), (QStringList{"3"}));
    EXPECT_EQ(kstest::idsOf(runs[2]), (QStringList{"4"}));
    EXPECT_TRUE(app::albumsByArtist({}).isEmpty());
}
