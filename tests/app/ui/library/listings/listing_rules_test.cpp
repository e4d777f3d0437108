// The rules of the listing pages that need no library: the facet options and the test of an
// item against the picks, the album index, the facet and sort chips, the album rows' cells and
// the page header's layout.
#include "app/ui/library/listings/album_rows_model.h"
#include "app/ui/library/listings/album_sort_chip.h"
#include "app/ui/library/common/facet_chip.h"
#include "app/ui/library/common/facets.h"
#include "app/ui/library/common/page_header_layout.h"

#include "tests/app/ui/library/menu_labels.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace app;
using kstest::menuLabels;

namespace {

// The id doubles as title and sort title, so sorting by title is sorting by id. Without an
// artistId the album names its artist by name alone.
ks::Album album(const QString& id, const QString& artist, std::optional<QString> artistId = std::nullopt) {
    ks::Album made;
    made.id = id;
    made.title = id;
    made.sortTitle = id;
    made.artistName = artist;
    made.artistId = std::move(artistId);
    return made;
}

ks::Artist artist(const QString& id, const QString& name) {
    ks::Artist made;
    made.id = id;
    made.name = name;
    made.sortName = name;
    return made;
}

QStringList ids(const QList<ks::Album>& albums) {
    QStringList out;
    for (const ks::Album& each : albums) out << each.id;
    return out;
}

TEST(FacetOptions, keepEverySpellingOnceAndSortWithoutCaseAndNewestDecadeFirst) {
    // Only exact repeats are dropped. "rock" and "Rock" are equal without case, so both stay, in
    // the order in which they came.
    EXPECT_EQ(genreOptions({"rock", "Jazz", "Rock", "ambient", "Jazz", "rock"}),
              (QStringList{"ambient", "Jazz", "rock", "Rock"}));
    // 2000 and 2009 fall into one decade and 1999 into the one before. A missing year, 0 and a
    // negative year give no decade at all.
    EXPECT_EQ(decadeOptions({1999, 2000, 2009, std::nullopt, 0, -5}), (QList<int>{2000, 1990}));
    EXPECT_EQ(decadeLabel(1990), QStringLiteral("1990s"));
    EXPECT_TRUE(genreOptions({}).isEmpty());
}

TEST(Facets, passWithinAFacetOnAnyPickAndAcrossFacetsOnBoth) {
    Facets none;
    EXPECT_FALSE(none.faceted());
    // Without picks even an item that has neither genre nor year passes.
    EXPECT_TRUE(none.passes({}, std::nullopt));

    // Genres are compared without case; within one facet a single match is enough, and both facets
    // must agree once both have picks.
    struct Case {
        const char* name;
        QSet<QString> genres;
        QSet<int> decades;
        QStringList itemGenres;
        // A list, because one item can have several years. For the 1970s, 1969 is outside and 1979
        // inside, and that one is enough.
        QList<std::optional<qint64>> years;
        bool passes;
    } cases[] = {
        {"a pick matches another spelling", {"Rock"}, {}, {"rock"}, {}, true},
        {"either of two genres", {"Rock", "Jazz"}, {}, {"Jazz"}, {}, true},
        {"neither genre", {"Rock", "Jazz"}, {}, {"Folk"}, {}, false},
        {"no genres fail a genre pick", {"Rock"}, {}, {}, {1975}, false},
        {"no year fails a decade pick", {}, {1970}, {"Rock"}, {std::nullopt}, false},
        {"a year of 0 is no year", {}, {0}, {"Rock"}, {0}, false},
        {"one of several years", {}, {1970}, {}, {1969, 1979}, true},
        {"both facets: genre and decade", {"Rock", "Jazz"}, {1970}, {"jazz"}, {1972}, true},
        {"both facets: genre but another decade", {"Rock", "Jazz"}, {1970}, {"Rock"}, {1981}, false},
    };
    for (const Case& c : cases) {
        // Facets keep their picks, so each case starts with new ones.
        Facets facets;
        facets.pickGenres(c.genres);
        facets.pickDecades(c.decades);
        // A pick in either facet makes it faceted, also where the other is left empty.
        EXPECT_TRUE(facets.faceted()) << c.name;
        EXPECT_EQ(facets.passes(c.itemGenres, c.years), c.passes) << c.name;
    }
}

TEST(AlbumIndex, filesAlbumsUnderEachAlbumArtistByIdOrByName) {
    // The two artists come from the references below, one with an id and one without. The joined
    // text "Ana; Ben" is not what the album is filed under.
    ks::Album duet = album("duet", "Ana; Ben");
    duet.artists = {ks::ArtistRef{"Ana", QStringLiteral("s~ana")}, ks::ArtistRef{"Ben", std::nullopt}};
    ks::Album solo = album("solo", "Ana", QStringLiteral("s~ana"));
    // No id and no references: what remains is the name, here in capitals to show that case does
    // not matter.
    ks::Album nameless = album("tape", "BEN");
    // The same id as solo with another title, to see which of two albums with one id is found.
    ks::Album replaced = album("solo", "Ana", QStringLiteral("s~ana"));
    replaced.title = QStringLiteral("Solo, again");
    const AlbumIndex index({duet, solo, nameless, replaced});

    // Filing keeps the order of the input and does not remove repeats, so both albums called
    // "solo" are listed. The duet is found through Ana's id.
    EXPECT_EQ(ids(index.ofArtist(artist("s~ana", "Ana"))), (QStringList{"duet", "solo", "solo"}));
    // An artist whose albums name it without its id: filed by the lower-cased name.
    EXPECT_EQ(ids(index.ofArtist(artist("s~ben", "Ben"))), (QStringList{"duet", "tape"}));
    EXPECT_TRUE(index.ofArtist(artist("s~cleo", "Cleo")).isEmpty());
    ASSERT_NE(index.album(QStringLiteral("solo")), nullptr);
    // The lookup by id has room for one album, and the later one wins.
    EXPECT_EQ(index.album(QStringLiteral("solo"))->title, QStringLiteral("Solo, again"));
    // An album without an id and an unknown id both give null, so callers must check before they
    // use the result.
    EXPECT_EQ(index.album(std::nullopt), nullptr);
    EXPECT_EQ(index.album(QStringLiteral("gone")), nullptr);
}

TEST(FacetChipsWhileTheAlbumsAreRead, sayWhyTheyOfferNothing) {
    using Stage = AlbumIndexRead::Stage;
    // The flag says that the tracks are still awaited, but the albums come first: while they are
    // pending or have failed, the tracks are not mentioned.
    EXPECT_EQ(unavailableWhile(Stage::failed, true), QStringLiteral("Could not read the albums"));
    EXPECT_EQ(unavailableWhile(Stage::pending, true), QStringLiteral("Reading the albums…"));
    EXPECT_EQ(unavailableWhile(Stage::arrived, true), QStringLiteral("Reading the tracks…"));
    // nullopt means that nothing stands in the way and the chip can offer its options.
    EXPECT_EQ(unavailableWhile(Stage::arrived, false), std::nullopt);
}

class FacetChipTest : public ::testing::Test {
protected:
    // The first function turns a key into its label, here unchanged; the second receives the
    // picks. It writes to chosen, which is declared after the chip, so it may run only once the
    // fixture is complete and not while the chip is being made.
    FacetChip chip{QStringLiteral("Genre"), [](const QString& key) { return key; },
                   [this](QSet<QString> picked) { chosen.append(picked); }};
    // Each entry is the whole set of picks after a tap, not just what changed.
    QList<QSet<QString>> chosen;
    const QList<FacetChip::Option> options{{"Ambient", "Ambient"}, {"Jazz", "Jazz"}, {"Rock", "Rock"}};
};

TEST_F(FacetChipTest, showsTheFirstPickInOptionOrderWithTheCountOfTheOthers) {
    // The picks are a set and have no order of their own, so the options' order decides: Ambient
    // is named and the other two become "+2".
    chip.show(options, {"Rock", "Jazz", "Ambient"}, QStringLiteral("Nothing here has a genre"));
    EXPECT_TRUE(chip.picked());
    EXPECT_EQ(chip.text(), QStringLiteral("Ambient"));
    EXPECT_EQ(chip.count(), QStringLiteral("+2"));
    EXPECT_FALSE(chip.inert());

    // A pick that left the options stays, after the ones that are there.
    chip.show({{"Jazz", "Jazz"}}, {"Rock", "Jazz"}, QStringLiteral("Nothing here has a genre"));
    EXPECT_EQ(chip.shownPicks(), (QStringList{"Jazz", "Rock"}));
    EXPECT_EQ(chip.count(), QStringLiteral("+1"));
    chip.show({}, {"Rock"}, QStringLiteral("Nothing here has a genre"));
    EXPECT_EQ(chip.text(), QStringLiteral("Rock"));
    EXPECT_FALSE(chip.inert()); // it can still be cleared
    // A single pick has no others to count, so the count is empty, not "+0".
    EXPECT_EQ(chip.count(), QString());
}

TEST_F(FacetChipTest, isInertWithItsTipWhenThereIsNothingToPick) {
    // The last argument says why there is nothing to pick. It is shown as the tip only while the
    // chip is inert, and is gone once there are options.
    chip.show({}, {}, QStringLiteral("Nothing here has a year"));
    EXPECT_TRUE(chip.inert());
    EXPECT_EQ(chip.tip(), QStringLiteral("Nothing here has a year"));
    chip.show(options, {}, QStringLiteral("Nothing here has a year"));
    EXPECT_FALSE(chip.inert());
    EXPECT_EQ(chip.tip(), QString());
}

TEST_F(FacetChipTest, menuTurnsOneOptionOverAndKeepsOpenAndClearsAll) {
    chip.show(options, {"Jazz"}, QString());
    const QList<FxMenuEntry> entries = chip.menuEntries();
    EXPECT_EQ(menuLabels(entries), (QStringList{"Ambient", "Jazz", "Rock", "—", "Clear"}));
    // Stops the test here if the entry has no led, since the next line reads through it.
    ASSERT_TRUE(entries[1].led);
    EXPECT_TRUE(entries[1].led->lit);
    EXPECT_FALSE(entries[0].led->lit);
    // Options leave the menu open so that several can be picked in one go; Clear closes it.
    EXPECT_TRUE(entries[0].keepOpen);
    EXPECT_FALSE(entries[4].keepOpen);

    // Each tap starts from the picks last shown, {Jazz}, because the chip is not shown again in
    // between. Ambient therefore gives {Jazz, Ambient}, and the tap on Jazz gives the empty set,
    // not {Ambient}.
    entries[0].onTap();
    entries[1].onTap();
    entries[4].onTap();
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[0], (QSet<QString>{"Jazz", "Ambient"}));
    EXPECT_EQ(chosen[1], QSet<QString>{});
    EXPECT_EQ(chosen[2], QSet<QString>{});

    // With nothing picked there is nothing to clear, so the separator and the Clear line are left
    // out.
    chip.show(options, {}, QString());
    EXPECT_EQ(menuLabels(chip.menuEntries()), (QStringList{"Ambient", "Jazz", "Rock"}));
}

class SortChipTest : public ::testing::Test {
protected:
    AlbumSortChip chip{[this](AlbumSort sort, bool byArtist) { chosen.append({sort, byArtist}); }};
    // The sort and whether to group by artist, as the chip hands them over; the chip itself shows
    // a choice only when show() is called with it.
    QList<std::pair<AlbumSort, bool>> chosen;
};

TEST_F(SortChipTest, namesTheColumnAndTheDirection) {
    struct Case {
        // The flag in the sort means ascending. The tip puts it in the column's own terms: true
        // reads "Oldest first" for a year and "A to Z" for a title.
        AlbumSort sort;
        bool byArtist;
        const char* text;
        const char* tip;
    } cases[] = {
        {{AlbumColumn::added, false}, false, "Date added", "Newest first"},
        {{AlbumColumn::year, true}, false, "Year", "Oldest first"},
        {{AlbumColumn::title, true}, false, "Title", "A to Z"},
        {{AlbumColumn::library, false}, false, "Library", "Z to A"},
        {{AlbumColumn::artist, true}, true, "Artist, grouped", "A to Z"},
    };
    for (const Case& c : cases) {
        chip.show(c.sort, c.byArtist, true);
        EXPECT_EQ(chip.text(), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(chip.directionTip(), QString::fromUtf8(c.tip)) << c.text;
    }
}

TEST_F(SortChipTest, menuMarksTheChoicesAndEachLineSortsAsItSays) {
    // The last argument tells whether there is a library column to offer.
    chip.show({AlbumColumn::year, true}, false, false);
    QList<FxMenuEntry> entries = chip.menuEntries();
    // No library column with one library.
    EXPECT_EQ(menuLabels(entries), (QStringList{"Title", "Artist", "* Year", "Date added", "—", "Group by artist", "—",
                                                "Newest first", "* Oldest first"}));
    // All four taps work from the sort last shown, year ascending, and not from one another:
    // "Newest first" still means the year after "Date added" was tapped.
    kstest::menuLine(entries, "Date added")->onTap();
    kstest::menuLine(entries, "Year")->onTap();
    kstest::menuLine(entries, "Newest first")->onTap();
    kstest::menuLine(entries, "Group by artist")->onTap();
    ASSERT_EQ(chosen.size(), 4);
    // Another column begins with its own direction, which for the date added is newest first.
    EXPECT_EQ(chosen[0], std::make_pair(AlbumSort{AlbumColumn::added, false}, false));
    EXPECT_EQ(chosen[1], std::make_pair(AlbumSort{AlbumColumn::year, true}, false)); // the current column keeps its sort
    EXPECT_EQ(chosen[2], std::make_pair(AlbumSort{AlbumColumn::year, false}, false));
    EXPECT_EQ(chosen[3], std::make_pair(AlbumSort{AlbumColumn::artist, true}, true)); // artist, A to Z, grouped

    // Grouped: no column is marked; grouping again ungroups and keeps the artist sort.
    chosen.clear();
    chip.show({AlbumColumn::artist, false}, true, true);
    entries = chip.menuEntries();
    EXPECT_EQ(menuLabels(entries), (QStringList{"Title", "Artist", "Year", "Date added", "Library", "—",
                                                "* Group by artist", "—", "A to Z", "* Z to A"}));
    kstest::menuLine(entries, "Group by artist")->onTap();
    kstest::menuLine(entries, "Title")->onTap();
    chip.flip();
    // Ungrouping changes nothing but the grouping: the artist sort keeps its Z to A.
    EXPECT_EQ(chosen[0], std::make_pair(AlbumSort{AlbumColumn::artist, false}, false));
    // A tap on a column leaves the grouping, and Title starts from A.
    EXPECT_EQ(chosen[1], std::make_pair(AlbumSort{AlbumColumn::title, true}, false));
    EXPECT_EQ(chosen[2], std::make_pair(AlbumSort{AlbumColumn::artist, true}, true)); // the direction, grouping kept
}

TEST(AlbumRows, showTheYearAndTheDateAddedOnlyWhenKnownAndSortThemselvesWithoutAPage) {
    ks::Album dated = album("b", "Cleo");
    dated.year = 1999;
    // 23:00 on 9 March in UTC: moving the time forward by an hour or more before taking the date
    // would show the 10th.
    dated.added = ks::TimePoint(std::chrono::sys_days(std::chrono::year(2024) / 3 / 9).time_since_epoch() +
                                std::chrono::hours(23));
    ks::Album undated = album("a", "Ana");
    // A year of 0 counts as unknown, so it gives an empty cell and not "0".
    undated.year = 0;
    EXPECT_EQ(AlbumRowsModel::yearText(dated), QStringLiteral("1999"));
    EXPECT_EQ(AlbumRowsModel::addedText(dated), QStringLiteral("2024-03-09"));
    EXPECT_EQ(AlbumRowsModel::yearText(undated), QString());
    EXPECT_EQ(AlbumRowsModel::addedText(undated), QString());

    AlbumRowsModel rows;
    // With a null second argument no page sorts for these rows, so they use their own sort below.
    rows.show({dated, undated}, nullptr);
    EXPECT_EQ(rows.ownSortColumn(), QString()); // the given order first
    EXPECT_EQ(ids(rows.albums()), (QStringList{"b", "a"}));
    // The title starts ascending, unlike the year further down, which starts with the newest.
    rows.sortOwn(QStringLiteral("title"));
    EXPECT_EQ(rows.ownSortColumn(), QStringLiteral("title"));
    EXPECT_TRUE(rows.ownSortAscending());
    EXPECT_EQ(ids(rows.albums()), (QStringList{"a", "b"}));
    rows.sortOwn(QStringLiteral("year"));
    EXPECT_FALSE(rows.ownSortAscending()); // newest first
    // The same column again turns the direction over. Compared as a plain number, the year 0 would
    // now come before 1999.
    rows.sortOwn(QStringLiteral("year"));
    EXPECT_TRUE(rows.ownSortAscending());
    // The album without a year stays last in both directions.
    EXPECT_EQ(ids(rows.albums()), (QStringList{"b", "a"}));
}

TEST(PageHeaderLayout, putsTheActionsUnderTheControlsWhenBothDoNotFitBesideTheTitle) {
    // The expected positions below follow from these sizes, the two chips and gaps of 8 px between
    // chips and 16 px around them.
    const QSizeF title(120, 36);
    const QSizeF toggle(66, 32);
    const QList<QSizeF> chips{{80, 30}, {90, 30}};

    const PageHeaderLayout wide = PageHeaderLayout::place(800, title, chips, toggle);
    EXPECT_FALSE(wide.actionsBelowControls);
    // 800 less the toggle's 66 gives 734; the title's height of 36 less the toggle's 32 gives 4.
    EXPECT_EQ(wide.actions, QPointF(734, 4)); // on the row's bottom with the title
    EXPECT_EQ(wide.controls[1].x() + 90 + 16, 734); // right-aligned, 16 px before the actions
    // Counting from the right, the second chip starts at 734 - 16 - 90 = 628 and the first at 628
    // - 8 - 80 = 540.
    EXPECT_EQ(wide.controls[0].x() + 80 + 8, wide.controls[1].x());
    EXPECT_EQ(wide.height, 36);

    // 154 px beside the title hold neither both chips with the toggle nor both chips in a line.
    const PageHeaderLayout narrow = PageHeaderLayout::place(290, title, chips, toggle);
    EXPECT_TRUE(narrow.actionsBelowControls);
    // The two chips need 80 + 8 + 90 = 178 px and have 154, so each takes a line of its own, still
    // aligned to the right edge.
    EXPECT_EQ(narrow.controls[0], QPointF(290 - 80, 0));
    // The second line starts below the first chip's 30 px and a gap of 8.
    EXPECT_EQ(narrow.controls[1], QPointF(290 - 90, 38));
    // The second chip ends at 38 + 30 = 68, and the actions follow 10 px below it.
    EXPECT_EQ(narrow.actions, QPointF(290 - 66, 78));
    // The actions start at 78 and are 32 high, which makes 110: now the right side sets the height
    // and not the title.
    EXPECT_EQ(narrow.height, 110);
    EXPECT_EQ(narrow.titleY, 110 - 36); // the title stands on the bottom

    const PageHeaderLayout bare = PageHeaderLayout::place(800, title, {}, toggle);
    // Without chips the actions stand just where they do in the wide layout, so an empty list of
    // controls leaves no gap behind.
    EXPECT_EQ(bare.actions, QPointF(734, 4));
}

} // namespace
