/*
 * Runs tables of inputs through the ks helpers that split, trim, search, join and compare artist
 * names, with the expected result beside each input. The tests share no state, so they can run in
 * any order. Their checks are EXPECT ones: a failing row prints its input and the rows after it
 * still run. The last test ties the helpers together, since names with equal keys must also count
 * as one in DistinctNames and in splitNames.
 */
#include "ks_core/names.h"

#include <gtest/gtest.h>

// The first spelling and its position win: "A; B" and " a ;C" give the pieces A, B, a, C, and a
// repeats A, so A, B, C remain. Blank pieces vanish, and a slash does not cut.
TEST(Names, splitNamesCutsAtSemicolonsAndDropsRepeatsInAnyCase) {
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"A; B", " a ;C"}, {"A", "B", "C"}},
        {{";;"}, {}},
        {{}, {}},
        {{"A/B", "  "}, {"A/B"}},
        {{QStringLiteral("Ärzte"), QStringLiteral("ärzte;Ö")}, {QStringLiteral("Ärzte"), QStringLiteral("Ö")}},
    };
    // Joined with a bar, because the values themselves may hold semicolons.
    for (const auto& [values, names] : cases) EXPECT_EQ(ks::splitNames(values), names) << values.join('|').toStdString();
}

// Blank and absent text both come out as nullopt, while spaces inside the text stay.
TEST(Names, cleanTextIsTheTrimmedTextOrNothing) {
    EXPECT_EQ(ks::cleanText(QStringLiteral("  x y ")), "x y");
    EXPECT_EQ(ks::cleanText(QStringLiteral(" \t\n")), std::nullopt);
    EXPECT_EQ(ks::cleanText(std::nullopt), std::nullopt);
}

TEST(Names, namesArtistFindsWholeWordsOfAnyScriptAndTakesNamesLiterally) {
    struct Case {
        QString line, name;
        bool found;
    };
    // A digit continues a word, so "Ann2" does not name Ann. Read as a regular expression, "A+B"
    // would match "AAB". "(X) y.z." begins and ends with punctuation, so its edges cannot rely on
    // a letter being there.
    const std::vector<Case> cases = {
        {"Ann & Bo", "Ann", true},
        {"Bo, ann", "Ann", true},
        {"Anna", "Ann", false},
        {"Joanne", "Ann", false},
        {"Ann2", "Ann", false},
        {QStringLiteral("Бориска"), QStringLiteral("Борис"), false},
        {QStringLiteral("Борис и Глеб"), QStringLiteral("борис"), true},
        {QStringLiteral("東京事変"), QStringLiteral("東京"), false},
        {"A+B & C", "A+B", true},
        {"AAB", "A+B", false},
        {"feat. (X) y.z. live", "(X) y.z.", true},
        {"(X) yAzA", "(X) y.z.", false},
        {QStringLiteral("x\U0001D400y"), "y", false}, // a letter outside the basic plane stands before it
    };
    for (const Case& c : cases)
        EXPECT_EQ(ks::namesArtist(c.line, c.name), c.found) << c.line.toStdString() << " / " << c.name.toStdString();
}

TEST(Names, artistLineKeepsALineThatStillNamesEveryone) {
    struct Case {
        QStringList names;
        std::optional<QString> line;
        // Decides the fate of "A & B" for the names A and B: kept as it is when true, rebuilt as
        // "A; B" when false. "A feat. B" is kept either way.
        bool listTag;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"A", "B"}, "A feat. B", true, "A feat. B"},
        {{"A", "B"}, "A feat. B", false, "A feat. B"},
        {{"A", "B"}, "A & B", true, "A & B"},
        {{"A", "B"}, "A & B", false, "A; B"},
        {{"A", "B"}, "B; A", false, "A; B"},
        {{"A", "B"}, "Anna & B", true, "A; B"},
        {{"A", "B"}, std::nullopt, true, "A; B"},
        {{"A"}, "Something else", true, "A"},
        {{}, "Something else", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ks::artistLine(c.names, c.line, c.listTag), c.expected) << c.line.value_or("-").toStdString();
}

// Names match under full case folding: what differs only in case is one name, whatever the script
// and however many letters a letter folds to; accents and other letters keep names apart.
TEST(Names, nameKeysMatchNamesThatDifferOnlyInCase) {
    struct Case {
        QString one, other;
        bool same;
    };
    const std::vector<Case> cases = {
        {"ABBA", " abba ", true},
        {QStringLiteral("Σίσυφος"), QStringLiteral("ΣΊΣΥΦΟΣ"), true}, // a final sigma
        {QStringLiteral("Οδυσσέας"), QStringLiteral("ΟΔΥΣΣΈΑΣ"), true},
        {QStringLiteral("straße"), QStringLiteral("STRASSE"), true},
        {QStringLiteral("Straße"), QStringLiteral("strasse"), true},
        {QStringLiteral("ẞ"), QStringLiteral("ss"), true},
        {QStringLiteral("ﬁre"), QStringLiteral("FIRE"), true},
        {QStringLiteral("Ǆemal"), QStringLiteral("ǅemal"), true},
        {QStringLiteral("Björk"), QStringLiteral("BJÖRK"), true},
        {QStringLiteral("Сплин"), QStringLiteral("СПЛИН"), true},
        {QStringLiteral("\U00010400"), QStringLiteral("\U00010428"), true}, // outside the basic plane
        {QStringLiteral("Björk"), QStringLiteral("Bjork"), false},
        {QStringLiteral("straße"), QStringLiteral("strase"), false},
        {QStringLiteral("İstanbul"), QStringLiteral("istanbul"), false}, // the default folding, not the Turkic one
        {QStringLiteral("Σίσυφος"), QStringLiteral("Σισυφος"), false},
        {"A B", "AB", false},
    };
    for (const auto& [one, other, same] : cases) {
        EXPECT_EQ(ks::nameKey(one) == ks::nameKey(other), same) << one.toStdString() << " / " << other.toStdString();
        // A new set for each row, so that names from earlier rows cannot change the count.
        ks::DistinctNames names;
        names.add(one);
        names.add(other);
        EXPECT_EQ(names.names().size(), same ? 1 : 2) << one.toStdString() << " / " << other.toStdString();
    }
    // Repeats are dropped within one value and across values, even where the lengths differ:
    // "Straße" has six letters, "STRASSE" seven.
    EXPECT_EQ(ks::splitNames({QStringLiteral("Straße; STRASSE; Σίσυφος"), QStringLiteral("ΣΊΣΥΦΟΣ")}),
              QStringList({QStringLiteral("Straße"), QStringLiteral("Σίσυφος")}));
}
