/*
 * Pins how artist and album names are compared and how MusicBrainz answers are ranked by that
 * comparison. The first tests run tables of names through the text functions: folding to a plain
 * form, grading two names, cutting edition remarks and quoting a search phrase. The later ones
 * feed hand-written JSON to the ranking functions and check which hits remain, in what order and
 * with which values. No network or event loop is involved, so a failure points at the text or
 * ranking rules.
 */
#include "app/artwork/fold_name.h"
#include "app/artwork/music_brainz_hits.h"
#include "app/artwork/name_match.h"
#include "app/artwork/artwork_errors.h"

#include <gtest/gtest.h>

namespace kstest {
namespace {

using app::NameMatch;

TEST(ArtworkNames, FoldByTheLetterTableAndTheArticleRules) {
    // Each pair is a name and its folded form. "The The" loses one article, not both, so something
    // is left to compare, while a name of punctuation alone folds to an empty string. Greek,
    // Cyrillic, kana, Han and Hangul letters stay.
    const QList<std::pair<QString, QString>> cases{
        {"The Walrus Quartet", "walrus quartet"},
        {"Walrus Quartet, The", "walrus quartet"},
        {"The The", "the"},
        {"Salt & Vinegar", "salt and vinegar"},
        {"Salt&Vinegar", "salt and vinegar"},
        {"Salt + Vinegar", "salt and vinegar"},
        {"Don't Stop", "dont stop"},
        {"Don’t Stop", "dont stop"},
        {"Canción Óptima", "cancion optima"},
        {"Straße", "strasse"},
        {"Æon Œuvre Þorn", "aeon oeuvre thorn"},
        {"Ελένη Ωδή", "ελένη ωδή"},
        {"Звезда", "звезда"},
        {"ひかり 光 빛", "ひかり 光 빛"},
        {"Left/Right", "left right"},
        {"?!...", ""},
        // A letter outside the table and the kept scripts is a blank, like punctuation.
        {"Dvořák", "dvorak"},
        {"Ǎbc", "bc"},
    };
    for (const auto& [name, folded] : cases) EXPECT_EQ(app::foldName(name), folded) << name.toStdString();
}

TEST(ArtworkNames, GradeWholeWordsAndNeverShortNamesPartially) {
    struct Case {
        QString a;
        QString b;
        NameMatch grade;
    };
    // "Moth" is found in "Moth and the Lanterns" but not in "Mothra", where the word goes on. "Ox"
    // matches only as the full name, whatever its case. "?!" folds to nothing, so it does not even
    // match itself.
    const QList<Case> cases{
        {"Blue Harbour", "The Blue Harbour", NameMatch::exact},
        {"Blue Harbour", "Blue Harbour (Live at the Pier)", NameMatch::partial},
        {"Blue Harbour (Live at the Pier)", "Blue Harbour", NameMatch::partial},
        {"Moth", "Moth and the Lanterns", NameMatch::partial},
        {"Moth", "Mothra", NameMatch::none},
        // Only a whole-word place counts, also when a part of a word comes first.
        {"Anna Lee", "Joanna Lee and Anna Lee", NameMatch::partial},
        {"Anna", "Joanna Annabel", NameMatch::none},
        {"Ox", "Ox and Plough", NameMatch::none},
        {"Ox", "OX", NameMatch::exact},
        {"?!", "?!", NameMatch::none},
        {"", "Anything", NameMatch::none},
    };
    // Grading has to be symmetric, so every pair is tried in both orders against the same grade.
    for (const Case& c : cases) {
        EXPECT_EQ(app::matchName(c.a, c.b), c.grade) << c.a.toStdString() << " / " << c.b.toStdString();
        EXPECT_EQ(app::matchName(c.b, c.a), c.grade) << "reversed: " << c.a.toStdString();
    }
    EXPECT_EQ(app::toString(NameMatch::partial), "NameMatch.partial");
}

TEST(ArtworkNames, StripOnlyTrailingEditionRemarks) {
    // "(Bonus Disc) - Remaster" needs two remarks taken off in a row, whereas "(Live)
    // [Remastered]" stops at "(Live)", which names a different recording. A title that is nothing
    // but a remark stays whole, since cutting it would leave an empty title.
    const QList<std::pair<QString, QString>> cases{
        {"Night Garden (2011 Remastered)", "Night Garden"},
        {"Night Garden [Deluxe Edition]", "Night Garden"},
        {"Night Garden - 25th Anniversary Edition", "Night Garden"},
        {"Night Garden – Single", "Night Garden"},
        {"Night Garden (Live) [Remastered]", "Night Garden (Live)"},
        {"Night Garden (Bonus Disc) - Remaster", "Night Garden"},
        {"Night Garden (Live in Oslo)", "Night Garden (Live in Oslo)"},
        {"(Deluxe Edition)", "(Deluxe Edition)"},
        {"  Night Garden  ", "Night Garden"},
    };
    for (const auto& [title, stripped] : cases) EXPECT_EQ(app::stripEdition(title), stripped) << title.toStdString();
}

TEST(ArtworkNames, PhraseEscapesQuotesAndBackslashes) {
    EXPECT_EQ(app::phrase(R"(Say "Hi" \ Bye)"), R"("Say \"Hi\" \\ Bye")");
}

TEST(MusicBrainzRanking, RanksArtistsByGradeThenScoreKeepingTies) {
    const nlohmann::json answer = nlohmann::json::parse(R"json({"artists": [
        {"id": "a1", "name": "Moth Lantern Society", "score": 100},
        {"id": "a2", "name": "Moth Lantern", "sort-name": "Lantern, Moth", "score": "80", "disambiguation": "folk duo"},
        {"id": "a3", "name": "Lanterns", "score": 99},
        {"id": "a4", "name": "The Moth Lantern", "score": 60, "disambiguation": ""},
        {"id": "a5", "name": "Moth Lantern", "score": 80}
    ]})json");
    // The grade outweighs the score: a1 has 100 but matches partially, so it comes after a4, an
    // exact match with 60. a2 and a5 tie on both and keep the order of the answer. a3 matches
    // nothing and is dropped.
    const QList<app::ArtistHit> hits = app::rankArtists(answer, "Moth Lantern");
    QStringList ids;
    for (const app::ArtistHit& hit : hits) ids.append(hit.id);
    EXPECT_EQ(ids, (QStringList{"a2", "a5", "a4", "a1"}));
    EXPECT_EQ(hits.first().disambiguation, QString("folk duo"));
    // a2 gives its score as the text "80", which must count the same as the number 80.
    EXPECT_EQ(hits.first().score, 80);
    // The third hit is a4, whose empty disambiguation has to read as absent.
    EXPECT_FALSE(hits.at(2).disambiguation.has_value());
}

TEST(MusicBrainzRanking, RanksReleaseGroupsByTitleAndCredit) {
    const nlohmann::json answer = nlohmann::json::parse(R"json({"release-groups": [
        {"id": "g1", "title": "Night Garden (Live)", "score": 100, "first-release-date": "2001-05-02",
         "artist-credit": [{"name": "Moth Lantern"}]},
        {"id": "g2", "title": "Night Garden", "score": 90, "first-release-date": "1999",
         "artist-credit": [{"name": "Ada", "joinphrase": " & "}, {"artist": {"name": "Moth Lantern"}}]},
        {"id": "g3", "title": "Night Garden", "score": 95, "artist-credit": [{"name": "Someone Else"}]},
        {"id": "g4", "title": "Day Garden", "score": 100, "artist-credit": [{"name": "Moth Lantern"}]}
    ]})json");
    // The wanted title carries an edition remark, yet g2 still leads: its 4 against 3 for g1
    // decides before the scores, 90 against 100. g3 fails on the credit and g4 on the title. Dates
    // are cut to the year.
    const QList<app::AlbumHit> hits = app::rankAlbums(answer, "Night Garden (Deluxe Edition)", "Moth Lantern");
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits.at(0), (app::AlbumHit{"g2", "Night Garden", QString("1999"), 90, 4}));
    EXPECT_EQ(hits.at(1), (app::AlbumHit{"g1", "Night Garden (Live)", QString("2001"), 100, 3}));
    // Without an artist every title that matches counts, credited to anyone.
    EXPECT_EQ(app::rankAlbums(answer, "Night Garden", " ").size(), 3);
    // The second credit has no name of its own, so the artist's name is used, and the join phrase
    // of the first goes between them.
    EXPECT_EQ(app::creditName(answer["release-groups"][1]["artist-credit"]), "Ada & Moth Lantern");
}

TEST(MusicBrainzRanking, AnAnswerOfAnotherShapeIsATypeFailure) {
    // In turn: an entry that is no object, a missing id, a numeric id, a name that is a list, and
    // an object where the list of artists belongs. Each must throw rather than be passed over as
    // no hit.
    const QList<QByteArray> answers{
        R"json({"artists": ["not an object"]})json",
        R"json({"artists": [{"name": "Moth Lantern"}]})json",
        R"json({"artists": [{"id": 7, "name": "Moth Lantern"}]})json",
        R"json({"artists": [{"id": "a", "name": ["Moth Lantern"]}]})json",
        R"json({"artists": {"id": "a"}})json",
    };
    for (const QByteArray& text : answers)
        EXPECT_THROW(app::rankArtists(nlohmann::json::parse(text.toStdString()), "Moth Lantern"), app::AnswerShapeError)
            << text.toStdString();
    EXPECT_THROW(app::rankAlbums(nlohmann::json::parse(R"json({"release-groups": [{"id": "g", "title": "X", "first-release-date": 1999}]})json"),
                                 "X", ""),
                 app::AnswerShapeError);
}

} // namespace
} // namespace kstest
