/*
 * Runs tables of cases through the replacing of an artist's credit by its parts and the proposing
 * of several names for a joined one, then checks how split records compare and hash.
 */
#include "ks_core/artist_split.h"

#include <gtest/gtest.h>

#include <QSet>

// The artist is matched without regard to case or outer spaces, parts are trimmed, empty ones are
// dropped and a name already placed is not repeated: parts B, C, A in the place of "B & C" between
// A and D give A, B, C, D.
TEST(ArtistSplit, creditsWithPutsThePartsInTheArtistsPlace) {
    struct Case {
        QStringList names;
        QString artist;
        QStringList parts, expected;
    };
    const std::vector<Case> cases = {
        {{"A", "B & C", "D"}, "b & c", {"B", "C", "A"}, {"A", "B", "C", "D"}},
        {{" B & C "}, "B & C ", {" B ", "", "c"}, {"B", "c"}},
        {{"X", "x", "  "}, "Y", {"Z"}, {"X"}},
        {{}, "A", {"B"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ks::creditsWith(c.names, c.artist, c.parts), c.expected);
}

TEST(ArtistSplit, suggestedSplitProposesNamesAtJoinsButKeepsOddOnesWhole) {
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"A, B and C", {"A", "B", "C"}},
        {"A,B", {"A,B"}},
        {"A/B", {"A", "B"}},
        {"A, B & C", {"A", "B", "C"}},
        {"A & B", {"A", "B"}},
        {"A. B", {"A. B"}},
        {"A and and B", {"A", "and B"}},
        {"A x B WITH C Feat. D ft E + F ; G", {"A", "B", "C", "D", "E", "F", "G"}},
        {"A & a", {"A & a"}},
        {"  Solo  ", {"Solo"}},
        {"Xander", {"Xander"}},
        {"", {""}},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(ks::suggestedSplit(text), names) << text.toStdString();
}

TEST(ArtistSplit, splitsAreEqualOnlyWithTheSameNamesInTheSameOrder) {
    const ks::ArtistSplit split{"r1", "A & B", "l1", {{"A", "r2"}, {"B", std::nullopt}}};
    ks::ArtistSplit reordered = split;
    std::swap(reordered.names[0], reordered.names[1]);
    ks::ArtistSplit withoutId = split;
    withoutId.names[0].id.reset();
    EXPECT_NE(reordered, split);
    EXPECT_NE(withoutId, split);
    // The set drops the equal copy but keeps the reordered split: three go in, two stay.
    EXPECT_EQ(QSet<ks::ArtistSplit>({split, ks::ArtistSplit(split), reordered}).size(), 2);
}
