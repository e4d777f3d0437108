/*
 * Pins down how a track list is split into disc and work groups, and how movement text is worded,
 * by comparing results with literal expectations. The grouping and numeral tests run tables of
 * cases through one expectation in a loop, while the movement test changes a single track step by
 * step. Groups carry half-open index ranges into the track list, so {1, "Live", 0, 2} covers
 * tracks 0 and 1.
 */
#include "ks_core/works.h"

#include <gtest/gtest.h>

namespace {

ks::Track onDisc(std::optional<qint64> disc, std::optional<QString> subtitle = std::nullopt) {
    return ks::Track{.discNumber = disc, .discSubtitle = std::move(subtitle)};
}

// The initialisers must keep the order in which ks::Track declares its fields, so a new one has to
// go in at its declared place.
ks::Track titled(const QString& title, std::optional<QString> work = std::nullopt, std::optional<qint64> disc = {}) {
    return ks::Track{.title = title, .discNumber = disc, .work = std::move(work)};
}

} // namespace

TEST(Works, discGroupsNeedSeveralDiscsOrASubtitleAndNoInterleaving) {
    using Groups = QList<ks::DiscGroup>;
    struct Case {
        const char* name;
        QList<ks::Track> tracks;
        Groups groups;
    };
    // A track without a disc number does not break a run: in 1, none, 2 it falls into disc 1's
    // range 0 to 2. Subtitles are trimmed, and a blank one is passed over for the next in the run,
    // so " ", "B", "C" gives "B".
    const std::vector<Case> cases = {
        {"interleaved discs", {onDisc(1), onDisc(1), onDisc(2), onDisc(1)}, {}},
        {"one disc with a subtitle", {onDisc(1, "  Live  "), onDisc(1)}, {{1, "Live", 0, 2}}},
        {"two discs without subtitles", {onDisc(1), onDisc(std::nullopt), onDisc(2)}, {{1, {}, 0, 2}, {2, {}, 2, 3}}},
        {"one disc without a subtitle", {onDisc(std::nullopt), onDisc(1)}, {}},
        {"the first non-blank subtitle of a run", {onDisc(2, " "), onDisc(2, "B"), onDisc(2, "C"), onDisc(3)},
         {{2, "B", 0, 3}, {3, {}, 3, 4}}},
        {"no tracks", {}, {}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the row name is needed to tell which case
    // failed.
    for (const Case& c : cases) EXPECT_EQ(ks::discGroups(c.tracks), c.groups) << c.name;
    EXPECT_EQ((ks::DiscGroup{2, "Live", 0, 1}.label()), QStringLiteral("Disc 2 · Live"));
    EXPECT_EQ((ks::DiscGroup{3, std::nullopt, 0, 1}.label()), "Disc 3");
}

TEST(Works, workGroupsAreRunsOfOneWorkOnOneDisc) {
    using Groups = QList<ks::WorkGroup>;
    struct Case {
        const char* name;
        QList<ks::Track> tracks;
        Groups groups;
    };
    // A run needs at least two tracks to become a group. With "Sonata" tags on the first two
    // tracks, "W: III" is left as a run of one and dropped; likewise, a disc change splits two "S"
    // tracks into two single runs, giving no group.
    const std::vector<Case> cases = {
        {"works from titles", {titled("W: I"), titled("W: II"), titled("X")}, {{"W", 0, 2}}},
        {"the last colon counts", {titled("A: B: one"), titled("A: B: two")}, {{"A: B", 0, 2}}},
        {"a colon at the start is no work", {titled(": one"), titled(": two")}, {}},
        {"a lone tagged track", {titled("I", "Sonata"), titled("Song")}, {}},
        {"tags win over titles", {titled("W: I", " Sonata "), titled("W: II", "Sonata"), titled("W: III")},
         {{"Sonata", 0, 2}}},
        {"a new disc ends the run", {titled("I", "S", 1), titled("II", "S", 2)}, {}},
        {"runs of the same work come apart",
         {titled("I", "S"), titled("II", "S"), titled("x", "T"), titled("III", "S"), titled("IV", "S")},
         {{"S", 0, 2}, {"S", 3, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ks::workGroups(c.tracks), c.groups) << c.name;
}

TEST(Works, romanNumeralsCoverOneTo3999) {
    // Numbers outside 1 to 3999 come back as plain decimal digits. Inside it, subtractive pairs
    // are used: 1994 is M, CM, XC, IV.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0"}, {-3, "-3"}, {4000, "4000"}, {1, "I"}, {4, "IV"}, {9, "IX"}, {14, "XIV"},
        {40, "XL"}, {90, "XC"}, {400, "CD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"},
    };
    for (const auto& [number, numeral] : cases) EXPECT_EQ(ks::romanNumeral(number), numeral) << number;
}

TEST(Works, movementLinesAndTitlesUnderAWork) {
    ks::Track track{.title = "Symphony No. 5: I. Allegro", .work = " Symphony No. 5 ",
                    .movementName = "  Allegro ", .movementNumber = 1};
    EXPECT_EQ(ks::movementLabel(track), "I. Allegro");
    EXPECT_EQ(ks::workLine(track), QStringLiteral("Symphony No. 5 · I. Allegro"));
    EXPECT_EQ(ks::titleInWork(track, "Symphony No. 5"), "I. Allegro");
    EXPECT_EQ(ks::titleInWork(track, "symphony no. 5"), "I. Allegro");

    // The title no longer starts with the work, so the movement label takes its place.
    track.title = "Allegro con brio";
    EXPECT_EQ(ks::titleInWork(track, "Symphony No. 5"), "I. Allegro");
    track.movementNumber.reset();
    EXPECT_EQ(ks::movementLabel(track), "Allegro");
    EXPECT_EQ(ks::titleInWork(track, "Symphony No. 5"), "Allegro");

    // A blank name counts as absent. The number alone still yields a label, but it does not
    // displace the track's own title.
    track.movementName = " ";
    track.movementNumber = 4;
    EXPECT_EQ(ks::movementLabel(track), "Movement IV");
    EXPECT_EQ(ks::titleInWork(track, "Symphony No. 5"), "Allegro con brio");
    track.movementNumber.reset();
    EXPECT_EQ(ks::movementLabel(track), std::nullopt);
    EXPECT_EQ(ks::workLine(track), "Symphony No. 5");
    track.work.reset();
    EXPECT_EQ(ks::workLine(track), std::nullopt);

    // The work is cut off only when a colon follows it, spaces allowed between, and some text
    // remains after the colon. Otherwise, with no movement name set here, the title comes back
    // unchanged, trailing space included.
    const std::vector<std::pair<QString, QString>> underWork = {
        {"Sonata :  Presto ", "Presto"},
        {"Sonata: ", "Sonata: "},       // nothing after the colon
        {"Sonata No. 2: X", "Sonata No. 2: X"}, // another work that begins alike
        {"Sonata", "Sonata"},           // the title is the work
        {"Sonata - Presto", "Sonata - Presto"},
    };
    for (const auto& [title, shown] : underWork)
        EXPECT_EQ(ks::titleInWork(ks::Track{.title = title}, "Sonata"), shown) << title.toStdString();
}
