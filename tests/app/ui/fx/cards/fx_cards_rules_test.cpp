// The rules of card grids, the letter rail, credit lines, album cards and library colours.
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/cards/card_grid.h"
#include "app/ui/fx/text/credit_lines.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace app;
using namespace std::chrono_literals;

namespace {

// The list of credited artists stays empty and the year unset, so a test sees links or a year only
// after adding them itself. Every album is in the same library.
ks::Album album(const QString& id, const QString& artistName, std::optional<QString> artistId = std::nullopt) {
    ks::Album made;
    made.id = id;
    made.title = QStringLiteral("Album ") + id;
    made.artistName = artistName;
    made.artistId = std::move(artistId);
    made.library = ks::Library{QStringLiteral("f~1"), QStringLiteral("Main")};
    return made;
}

// A credit without an id is still one that can be matched and linked; the id matters only where a
// test compares it.
ks::ArtistRef ref(const QString& name, std::optional<QString> id = std::nullopt) {
    return ks::ArtistRef{name, std::move(id)};
}

// The pieces as "[link]" and plain text, to compare at a glance.
QString shown(const QList<CreditSpan>& spans) {
    // Brackets come from the span's link and not from its text, so a name that stays plain shows
    // without them.
    QString out;
    for (const CreditSpan& span : spans) out += span.link ? QStringLiteral("[") + span.text + QStringLiteral("]") : span.text;
    return out;
}

} // namespace

TEST(CardGridRules, cellsFitTheWidthWithTheGapCountedTwice) {
    struct Case {
        double width, cardWidth;
        int count;
        double cellWidth;
    };
    // The columns are the width divided by the card width plus two gaps of 22, rounded up and at
    // least one. 1000 / 212 gives 5, and the cells share what the four gaps leave: (1000 - 88) / 5
    // = 182.4. At 212 one column still fits exactly, and at 213 there are two of (213 - 22) / 2 =
    // 95.5. The card width is thus an upper guide that cells can fall well below. A negative width
    // counts as 0.
    const Case cases[] = {
        {1000, 168, 5, 182.4}, {900, 168, 5, 162.4}, {100, 168, 1, 100}, {0, 168, 1, 0},
        {212, 168, 1, 212},    {213, 168, 2, 95.5},  {1000, 260, 4, 233.5}, {-50, 168, 1, 0},
    };
    for (const Case& c : cases) {
        const CardCells cells = CardGrid::cellsOf(c.width, c.cardWidth);
        EXPECT_EQ(cells.count, c.count) << c.width << " at " << c.cardWidth;
        EXPECT_NEAR(cells.cellWidth, c.cellWidth, 1e-9) << c.width;
        // The 52 for the text under the picture is added whatever the width, so a cell of no width
        // is still 52 high.
        EXPECT_NEAR(cells.cellHeight, c.cellWidth + 52, 1e-9) << c.width;
    }
    // A huge width stays within the column cap.
    EXPECT_EQ(CardGrid::cellsOf(1e12, 168).count, CardGrid::maxColumns);
}

// Rows are the cell height plus a gap of 28 apart, 182.4 + 52 + 28 = 262.4, below a top padding of
// 24. Card 12 is in row 12 / 5 = 2, at 24 + 524.8 = 548.8. A viewport of 64 is all padding: one
// column of no width remains, its rows are 80 apart and card 3 is at 264.
TEST(CardGridRules, theOffsetOfACardIsItsRowUnderTheDefaultPadding) {
    struct Case {
        int index;
        double viewport;
        double offset;
    };
    // 1064 less the padding: 1000 px, five cards of 182.4 per row, rows 262.4 apart.
    const Case cases[] = {{0, 1064, 24}, {4, 1064, 24}, {5, 1064, 24 + 262.4}, {12, 1064, 548.8}, {3, 64, 24 + 3 * 80}};
    for (const Case& c : cases) EXPECT_NEAR(CardGrid::offsetOf(c.index, c.viewport), c.offset, 1e-9) << c.index;
}

TEST(AlphaRailRules, lettersTakeTheFirstNameAndEverythingElseFallsIntoHash) {
    const QStringList names{QStringLiteral("abba"), QStringLiteral(" Beatles"), QStringLiteral("åsa"), QString(),
                            QStringLiteral("2Pac"),  QStringLiteral("Blur"),     QStringLiteral("ßtraße"),
                            QStringLiteral("\U0001D400 bold"), QStringLiteral("zed")};
    // Each key holds the position of the first name that falls under it. " Beatles" counts as B
    // because leading blanks are skipped, and "Blur" does not replace it. "åsa" is the first name
    // that starts with no plain letter from A to Z, so # stays at 2 for the empty name, "2Pac",
    // "ßtraße" and the bold A after it.
    const QMap<QString, int> index = AlphaRail::indexOf(names);
    EXPECT_EQ(index, (QMap<QString, int>{{"#", 2}, {"A", 0}, {"B", 1}, {"Z", 8}}));
    ASSERT_EQ(AlphaRail::keys().size(), 27);
    EXPECT_EQ(AlphaRail::keys().first(), QStringLiteral("#"));
    EXPECT_EQ(AlphaRail::keys().last(), QStringLiteral("Z"));
}

TEST(CreditLineRules, namesBecomeLinksInTheLineOrTheCreditsAreListed) {
    struct Case {
        const char* line;
        QList<ks::ArtistRef> names;
        const char* pieces;
    };
    // The names are looked for one after another, each behind the last match, ignoring case and
    // only as whole words. If one is not found, the line is given up entirely and the names are
    // listed with commas. With B before A, the search for A starts behind B and fails, which gives
    // "[B], [A]". No names at all give no pieces.
    const Case cases[] = {
        {"A feat. B", {ref("A"), ref("B")}, "[A] feat. [B]"},
        {"A feat. B", {ref("B"), ref("A")}, "[B], [A]"},                 // out of order: the fallback
        {"Sunrise", {ref("Sun")}, "[Sun]"},                              // only part of a word
        {"Alpha Live", {ref("ALPHA")}, "[Alpha] Live"},                   // the line's own letters
        {"Ólafur & the Ensemble", {ref("ólafur")}, "[Ólafur] & the Ensemble"},
        {"Ann (feat. C.J.)", {ref("Ann"), ref("C.J.")}, "[Ann] (feat. [C.J.])"}, // taken literally
        {"x.y", {ref("x")}, "[x].y"},
        {"Anna", {ref("Ann")}, "[Ann]"},
        {"Someone", {}, ""},
        {"", {ref("Kim")}, "[Kim]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(creditSpans(QString::fromUtf8(c.line), c.names)), QString::fromUtf8(c.pieces)) << c.line;

    // Links stand for the credit, with its position among the names.
    const QList<CreditSpan> spans = creditSpans(QStringLiteral("A feat. B"), {ref("A", "s~1"), ref("B")});
    // The three pieces are A, the text " feat. " and B. B is piece 2 but name 1, so the two
    // positions must not be mixed up.
    ASSERT_EQ(spans.size(), 3);
    EXPECT_EQ(spans[2].link, ref("B"));
    EXPECT_EQ(spans[2].nameIndex, 1);
    EXPECT_EQ(spans[0].link, ref("A", "s~1"));
}

TEST(CreditLineRules, tracksOfOpenedFilesAndAlbumsWithoutArtistsShowPlainText) {
    ks::Track opened;
    opened.id = QStringLiteral("o~/music/a.flac");
    opened.artistName = QStringLiteral("Ann & Bob");
    opened.artists = {ref("Ann"), ref("Bob")};
    // The id that starts with "o~" is what turns the links off. The same names under "f~9" below
    // become links.
    EXPECT_EQ(shown(trackCreditSpans(opened)), QStringLiteral("Ann & Bob"));
    opened.id = QStringLiteral("f~9");
    EXPECT_EQ(shown(trackCreditSpans(opened)), QStringLiteral("[Ann] & [Bob]"));
    // A credit whose name is blank is left out of the matching.
    opened.artists = {ref("  "), ref("Bob")};
    // If the blank name were kept, it could not be matched and the whole line would fall back to a
    // list of names.
    EXPECT_EQ(shown(trackCreditSpans(opened)), QStringLiteral("Ann & [Bob]"));

    // The album has an artist id but no credited artists, and the id alone makes no link. A link
    // appears only once the list is filled below.
    ks::Album plain = album(QStringLiteral("1"), QStringLiteral("The Band"), QStringLiteral("f~a"));
    EXPECT_EQ(shown(albumCreditSpans(plain, QStringLiteral("More by "))), QStringLiteral("More by The Band"));
    plain.artists = {ref("The Band", "f~a")};
    EXPECT_EQ(shown(albumCreditSpans(plain, QStringLiteral("More by "), QStringLiteral(" · 1999"))),
              QStringLiteral("More by [The Band] · 1999"));
    // Markup in names shows as written.
    plain.artistName = QStringLiteral("<b>Bold</b>");
    plain.artists = {ref("<b>Bold</b>")};
    // The names are escaped before they go into the rich text, so the only tag in it is the link's
    // own. The address holds the credit's position in the list, here 0, and not its name or id.
    EXPECT_EQ(creditSpansText(albumCreditSpans(plain)), QStringLiteral("<a href=\"artist:0\">&lt;b&gt;Bold&lt;/b&gt;</a>"));
}

TEST(CreditLineRules, durationsLengthsAndSummaries) {
    struct Case {
        ks::Duration duration;
        const char* clock;
        const char* length;
    };
    // Both texts cut off and never round up: 59.999 s shows as 0:59. Hours appear in the clock
    // only from 60 minutes on, and the minutes then take two digits. The length drops seconds and
    // a minute part of 0, so 1 h 5 s is "1h". Nothing at all is "0min", while anything from 1 s to
    // below a minute is "under a minute". Hours do not turn into days.
    const Case cases[] = {
        {3min + 7s, "3:07", "3min"},          {59min + 59s, "59:59", "59min"},  {1h + 5s, "1:00:05", "1h"},
        {1h + 2min + 3s, "1:02:03", "1h 2min"}, {60min, "1:00:00", "1h"},      {61min, "1:01:00", "1h 1min"},
        {59s + 999ms, "0:59", "under a minute"}, {1s, "0:01", "under a minute"}, {0s, "0:00", "0min"},
        {25h + 999ms, "25:00:00", "25h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDuration(c.duration), QString::fromLatin1(c.clock));
        EXPECT_EQ(formatLength(c.duration), QString::fromLatin1(c.length));
    }
    // No text, blank text and the two automatic descriptions all give no summary, so a caller has
    // a single case to test for. Other text comes back trimmed.
    EXPECT_EQ(displaySummary(std::nullopt), std::nullopt);
    EXPECT_EQ(displaySummary(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(displaySummary(QStringLiteral("Provided to YouTube by Label\n\nSong")), std::nullopt);
    EXPECT_EQ(displaySummary(QStringLiteral("Topic. Auto-generated by YouTube.")), std::nullopt);
    EXPECT_EQ(displaySummary(QStringLiteral("  Great album \n")), QStringLiteral("Great album"));
}

TEST(AlbumCardRules, titlesSubtitlesAndCreditLines) {
    ks::Album blank = album(QStringLiteral("1"), QStringLiteral("Maren Holt"));
    blank.title = QStringLiteral("  ");
    blank.year = 2001;
    // The flag says whether the artist belongs on the card. Without credited artists the name goes
    // into the plain subtitle and credits stays unset.
    AlbumCardText text = albumCardText(blank, true);
    EXPECT_EQ(text.title, QStringLiteral("Unknown album"));
    EXPECT_EQ(text.subtitle, QStringLiteral("Maren Holt · 2001"));
    EXPECT_FALSE(text.credits);
    EXPECT_EQ(albumCardText(blank, false).subtitle, QStringLiteral("2001"));
    // A year of 0 counts as none, and the dot before it goes too.
    blank.year = 0; // no year
    EXPECT_EQ(albumCardText(blank, true).subtitle, QStringLiteral("Maren Holt"));

    ks::Album credited = album(QStringLiteral("2"), QStringLiteral("Ola & Ines"));
    credited.artists = {ref("Ola", "s~o"), ref("Ines", "s~i")};
    credited.year = 2019;
    text = albumCardText(credited, true);
    // Has to hold before the optional is read in the next line.
    ASSERT_TRUE(text.credits);
    EXPECT_EQ(shown(*text.credits), QStringLiteral("[Ola] & [Ines] · 2019"));
    credited.year.reset();
    EXPECT_EQ(shown(*albumCardText(credited, true).credits), QStringLiteral("[Ola] & [Ines] · "));
    EXPECT_FALSE(albumCardText(credited, false).credits);
}

TEST(AlbumCardRules, theGroupedGridCutsRunsOfOneArtistIntoHeadingsAndRows) {
    QList<ks::Album> albums;
    // The spelling switches between "Abba" and "ABBA" from album to album, and all seven must
    // still end up in one group.
    for (int i = 0; i < 7; ++i) albums.append(album(QString::number(i), i % 2 ? QStringLiteral("ABBA") : QStringLiteral("Abba")));
    albums.append(album(QStringLiteral("b"), QStringLiteral("Blur")));
    // This "abba" comes after Blur. Only neighbours are grouped, so it gets a heading of its own
    // and the albums keep their order.
    albums.append(album(QStringLiteral("c"), QStringLiteral("abba")));
    // 1064 less 64 of padding: five columns of 182.4.
    const ArtistAlbumLayout layout = artistAlbumLayout(albums, 1064, 168);
    EXPECT_EQ(layout.cells.count, 5);
    ASSERT_EQ(layout.groups.size(), 3);
    EXPECT_EQ(layout.groups[0].size(), 7);
    const double cardRow = 182.4 + 52 + 28;
    // Each row gives heading, group, first card, number of cards and height. The seven albums of
    // group 0 fill five columns and leave two, so its second row starts at card 5. First counts
    // within the group and begins at 0 again for the next. The sum of the heights is the length of
    // the whole list.
    const QList<AlbumGridRow> rows{
        {true, 0, 0, 0, 62}, {false, 0, 0, 5, cardRow}, {false, 0, 5, 2, cardRow},
        {true, 1, 0, 0, 62}, {false, 1, 0, 1, cardRow}, {true, 2, 0, 0, 62}, {false, 2, 0, 1, cardRow},
    };
    // Stops here if the counts differ, as the loop reads both lists by the same index.
    ASSERT_EQ(layout.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(layout.rows[i].heading, rows[i].heading) << i;
        EXPECT_EQ(layout.rows[i].group, rows[i].group) << i;
        EXPECT_EQ(layout.rows[i].first, rows[i].first) << i;
        EXPECT_EQ(layout.rows[i].cards, rows[i].cards) << i;
        EXPECT_NEAR(layout.rows[i].height, rows[i].height, 1e-9) << i;
    }
}

TEST(AlbumCardRules, headingsStandForTheirGroup) {
    // The standing album is the first with an artist id; a blank artist shows "Unknown artist".
    QList<ks::Album> unknown{album(QStringLiteral("1"), QStringLiteral(" ")), album(QStringLiteral("2"), QStringLiteral(" "), QStringLiteral("s~x"))};
    // The first album has no artist id, so the second stands for the group and makes the heading
    // tappable, even though the name is blank.
    ArtistHeadingText heading = artistHeadingText(unknown);
    EXPECT_TRUE(heading.unknown);
    EXPECT_TRUE(heading.tappable);
    EXPECT_EQ(heading.standing.id, QStringLiteral("2"));
    EXPECT_EQ(heading.count, 2);
    // With the last id gone there is no artist to open, and the heading must no longer react to a
    // tap.
    unknown[1].artistId.reset();
    EXPECT_FALSE(artistHeadingText(unknown).tappable);

    QList<ks::Album> named{album(QStringLiteral("3"), QStringLiteral("Juniper Vale"), QStringLiteral("s~j"))};
    heading = artistHeadingText(named);
    EXPECT_FALSE(heading.unknown);
    EXPECT_TRUE(heading.tappable); // the whole line opens the filed-under artist
    // No brackets, as the album has no credited artists: the heading can be tapped as a whole
    // while none of its text is a link.
    EXPECT_EQ(shown(heading.credits), QStringLiteral("Juniper Vale"));
}

TEST(AlbumCardRules, libraryColoursByNameThenByPosition) {
    struct Case {
        const char* name;
        int index;
        QRgb colour;
    };
    // A name that matches decides the colour whatever the position, and in "main and LOUNGE" the
    // first word wins. Other names take theirs from seven colours by position, going round: "Jazz"
    // at 7 has the colour of 0, and at -1 that of 6.
    const Case cases[] = {
        {"Oldies 70s", 4, 0xFFEFFF3D}, {"main and LOUNGE", 2, 0xFFFFB199}, {"The Lounge", 0, 0xFFFF4F9A},
        {"Jazz", 0, 0xFFFFB199},       {"Jazz", 3, 0xFFB44BFF},            {"Jazz", 6, 0xFFFCA5A5},
        {"Jazz", 7, 0xFFFFB199},       {"Jazz", -1, 0xFFFCA5A5},           {"Podcasts", 12, 0xFF6FCF97},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FxLibraryColors::forLibrary(QString::fromLatin1(c.name), c.index).rgba(), c.colour) << c.name << c.index;
    // Without a combined library every library counts as the first.
    EXPECT_EQ(libraryColor(nullptr, ks::Library{QStringLiteral("x"), QStringLiteral("Jazz")}).rgba(), 0xFFFFB199);
}
