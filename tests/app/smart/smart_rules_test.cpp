/*
 * Checks smart rules as plain values: their JSON and description forms, their sentences, matching,
 * picking and the plan that changes a playlist. The pieces build on one another: the description
 * embeds the JSON, a pick keeps the tracks that match, and the plan compares a pick with the
 * playlist's entries. Tracks are made in place and the time is a fixed instant, so no source is
 * needed. Sentences and JSON are compared letter by letter, so a change of wording has to be
 * followed here.
 */
#include "app/smart/smart_rules.h"

#include "tests/support/task_runner.h"
#include "tests/support/ids_of.h"

#include <gtest/gtest.h>

using app::SmartChange;
using app::SmartContext;
using app::SmartField;
using app::SmartOp;
using app::SmartRule;
using app::SmartRules;
using app::SmartSort;
using nlohmann::ordered_json;

namespace {

// A fixed instant keeps the day windows below independent of when the tests run.
const ks::TimePoint now{std::chrono::milliseconds(1'767'225'600'000)};

// Everything but the id and title stays at its default, so a plain song has no year, rating,
// duration or last play.
ks::Track song(const QString& id) {
    ks::Track track;
    track.id = id;
    track.title = QStringLiteral("Title ") + id;
    return track;
}

// The defaults give a random order, no limit and rules that must all hold, so a test names only
// what it is about.
SmartRules rulesOf(QList<SmartRule> rules, SmartSort sort = SmartSort::random, std::optional<int> limit = std::nullopt,
                   bool any = false) {
    SmartRules made;
    made.rules = std::move(rules);
    made.sort = sort;
    made.limit = limit;
    made.any = any;
    return made;
}

} // namespace

TEST(SmartRulesJson, rulesRoundTripAndMalformedPartsReadAsTheFormSays) {
    const SmartRules jazz = rulesOf({{SmartField::genre, SmartOp::contains, QStringLiteral("jazz")}}, SmartSort::topRated, 50);
    // The exact text also fixes the order of the keys, and shows that "any" is left out when it is
    // false.
    EXPECT_EQ(jazz.toJson().dump(), R"({"v":1,"rules":[["genre","contains","jazz"]],"sort":"topRated","limit":50})");
    // Covers what the first value does not: any set to true, no limit, and a rule with a blank
    // value, which is stored although it does not count when matching.
    const SmartRules anyBlank = rulesOf({{SmartField::title, SmartOp::equals, QString()},
                                         {SmartField::lastPlayed, SmartOp::never, QString()}},
                                        SmartSort::oldest, std::nullopt, true);
    for (const SmartRules& rules : {jazz, anyBlank}) EXPECT_EQ(SmartRules::fromJson(rules.toJson()), rules);

    struct Case {
        const char* name;
        const char* json;
        // Nothing means the whole was refused; an empty set of rules means it was read, with the
        // bad part dropped or put back to its default.
        std::optional<SmartRules> read;
    };
    // In the row about never, the rule on added is dropped because never is not offered there,
    // while the one on last played stays and its value 3 reads as empty. A limit of 0, below 0 or
    // given as text reads as no limit, and an unknown sort as random.
    const Case cases[] = {
        {"not an object", R"([1])", std::nullopt},
        {"rules not a list", R"({"rules":{}})", std::nullopt},
        {"contains is not offered for a number", R"({"rules":[["year","contains","1999"]]})", rulesOf({})},
        {"a missing value is empty", R"({"rules":[["title","equals"]]})", rulesOf({{SmartField::title, SmartOp::equals, QString()}})},
        {"never only for last played", R"({"rules":[["added","never",""],["lastPlayed","never",3]]})",
         rulesOf({{SmartField::lastPlayed, SmartOp::never, QString()}})},
        {"limits that are no limit", R"({"rules":[],"limit":0})", rulesOf({})},
        {"a negative limit", R"({"rules":[],"limit":-5})", rulesOf({})},
        {"a limit as text", R"({"rules":[],"limit":"10"})", rulesOf({})},
        {"an unknown sort", R"({"rules":[],"sort":"loudest"})", rulesOf({})},
        {"any must be true itself", R"({"rules":[],"any":1})", rulesOf({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the texts parse as JSON, so what is tested is their shape and not the parser.
        EXPECT_EQ(SmartRules::fromJson(ordered_json::parse(c.json)), c.read);
    }
}

TEST(SmartRulesJson, theDescriptionCarriesTheRulesAfterTheLastMarker) {
    const SmartRules jazz = rulesOf({{SmartField::genre, SmartOp::contains, QStringLiteral("jazz")}}, SmartSort::topRated, 50);
    // The sentence stands on the first line and the marker with the JSON on a line of its own, so
    // a reader of the description sees plain words first.
    EXPECT_EQ(jazz.summary(), QStringLiteral("Smart playlist: Genre contains jazz. 50 tracks, by highest rated.\n"
                                             "kestrand-smart:") + QString::fromStdString(jazz.toJson().dump()));
    EXPECT_EQ(SmartRules::inSummary(jazz.summary()), jazz);

    // Two marker lines: an indented one with no rules and a later one with the jazz rules. The
    // last one counts, and text may stand on the lines around them.
    const QString two = QStringLiteral("My notes\n  kestrand-smart:{\"rules\":[]}\nkestrand-smart:") +
                        QString::fromStdString(jazz.toJson().dump()) + QStringLiteral("\nmore");
    EXPECT_EQ(SmartRules::inSummary(two), jazz);
    // Both marker lines go, the indented one too, and the user's own lines are joined without a
    // gap.
    EXPECT_EQ(SmartRules::withoutRules(two), QStringLiteral("My notes\nmore"));
    // A description that held nothing but the marker line becomes none at all, not an empty text.
    EXPECT_EQ(SmartRules::withoutRules(QStringLiteral("kestrand-smart:{}")), std::nullopt);
    // Text after the JSON on the same line spoils it, and the whole line then gives no rules.
    EXPECT_EQ(SmartRules::inSummary(QStringLiteral("kestrand-smart:{\"rules\":[]} and more")), std::nullopt);
    EXPECT_EQ(SmartRules::inSummary(QStringLiteral("no marker")), std::nullopt);
    EXPECT_EQ(SmartRules::inSummary(std::nullopt), std::nullopt);
}

TEST(SmartRulesText, sentencesNamesAndTheRulesThatCount) {
    struct Case {
        SmartRules rules;
        const char* sentence;
    };
    // The unit goes by the text of the value: "1" gives "1 star" and "1 day", but "1.0" gives "1.0
    // stars". A blank rule is left out, and when no other remains the sentence says "Every track".
    // With any set the rules are joined by "or".
    const Case cases[] = {
        {rulesOf({{SmartField::title, SmartOp::equals, QStringLiteral("  ")}}, SmartSort::mostPlayed, 25),
         "Every track. 25 tracks, by most played."},
        {rulesOf({{SmartField::rating, SmartOp::atLeast, QStringLiteral("1")}}), "Rating is at least 1 star. At random."},
        {rulesOf({{SmartField::rating, SmartOp::atLeast, QStringLiteral("1.0")}}), "Rating is at least 1.0 stars. At random."},
        {rulesOf({{SmartField::length, SmartOp::atMost, QStringLiteral("3")}, {SmartField::lastPlayed, SmartOp::never, QString()}},
                 SmartSort::artist, std::nullopt, true),
         "Length is at most 3 minutes or Last played never. By artist."},
        {rulesOf({{SmartField::added, SmartOp::inLast, QStringLiteral("1")}}, SmartSort::random, 10), "Added in the last 1 day. 10 tracks, at random."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rules.describe(), QString::fromUtf8(c.sentence));

    // The blanks around the value are cut before it becomes the name.
    EXPECT_EQ(rulesOf({{SmartField::artist, SmartOp::equals, QStringLiteral("  Miles  ")}}).suggestedName(), QStringLiteral("Miles"));
    EXPECT_EQ(rulesOf({}).suggestedName(), QStringLiteral("Smart playlist"));
    // Five rules, of which the name uses the first three. A contains or equals rule on text gives
    // its bare value, here "a"; the plays and lacks rules give their whole phrase, as a bare "3"
    // or "b" would mislead.
    const SmartRules five = rulesOf({{SmartField::genre, SmartOp::contains, QStringLiteral("a")},
                                     {SmartField::plays, SmartOp::atLeast, QStringLiteral("3")},
                                     {SmartField::title, SmartOp::lacks, QStringLiteral("b")},
                                     {SmartField::album, SmartOp::equals, QStringLiteral("c")},
                                     {SmartField::mood, SmartOp::equals, QStringLiteral("d")}});
    EXPECT_EQ(five.suggestedName(), QStringLiteral("a · Plays is at least 3 · Title does not contain b"));

    const SmartRules anyOne = rulesOf({{SmartField::title, SmartOp::equals, QStringLiteral(" x ")},
                                       {SmartField::album, SmartOp::equals, QStringLiteral(" ")}},
                                      SmartSort::newest, 5, true);
    // The blank album rule is dropped, " x " is trimmed to "x", and any becomes false because with
    // one rule left "any" and "all" mean the same. The limit is kept.
    const SmartRules counted = anyOne.effective();
    EXPECT_FALSE(counted.any);
    ASSERT_EQ(counted.rules.size(), 1);
    EXPECT_EQ(counted.rules[0].value, QStringLiteral("x"));
    EXPECT_EQ(counted.limit, 5);
}

TEST(SmartRuleMatch, eachKindMatchesAsTheEditorPromises) {
    // Ratings are stored in half stars while rules count whole ones: 8 is 4 stars and 7 is 3.5,
    // just below the rule's 4.
    ks::Track rated8 = song(QStringLiteral("r8"));
    rated8.rating = 8;
    ks::Track rated7 = song(QStringLiteral("r7"));
    rated7.rating = 7;
    ks::Track unrated = song(QStringLiteral("u"));
    // The names give minutes and seconds: 180 seconds is 3:00, 239 is 3:59 and 181 is 3:01.
    ks::Track len300 = song(QStringLiteral("l300"));
    len300.duration = std::chrono::seconds(180);
    ks::Track len359 = song(QStringLiteral("l359"));
    len359.duration = std::chrono::seconds(239);
    ks::Track len301 = song(QStringLiteral("l301"));
    len301.duration = std::chrono::seconds(181);
    ks::Track played = song(QStringLiteral("p"));
    // 11 and 13 hours ago lie on either side of the 12 hours that a window of 0.5 days covers.
    played.lastPlayed = now - std::chrono::hours(11);
    ks::Track playedLong = song(QStringLiteral("pl"));
    playedLong.lastPlayed = now - std::chrono::hours(13);
    ks::Track trio = song(QStringLiteral("trio"));
    trio.artistName = QStringLiteral("ABC Trio");
    ks::Track year1999 = song(QStringLiteral("y"));
    year1999.year = 1999;
    // The track itself has neither an original year nor a label; both must come from the album
    // below, which the context carries.
    ks::Track original = song(QStringLiteral("o"));
    original.albumId = QStringLiteral("al");
    ks::Album album;
    album.id = QStringLiteral("al");
    album.originalYear = 1970;
    album.label = QStringLiteral("Blue Note");
    ks::Track composed = song(QStringLiteral("c"));
    composed.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Bach")}};

    struct Case {
        const char* name;
        SmartRule rule;
        // A reference, as the album below is a pointer: the table only borrows them, and the
        // objects above outlive it.
        const ks::Track& track;
        bool matches;
        const ks::Album* album = nullptr;
    };
    // Length is compared in two ways: equals drops the seconds, so 239 seconds is 3 minutes, while
    // at most compares exactly, so 181 seconds is over 3 minutes. Missing data differs by field as
    // well: no rating counts as 0 stars, but no year fails even "at least 1900". A year that is
    // not a number switches its rule off, whereas a day count of nan does not match and inf takes
    // a play however old.
    const Case cases[] = {
        {"rating 8 is 4 stars", {SmartField::rating, SmartOp::atLeast, QStringLiteral("4")}, rated8, true},
        {"rating 7 is 3.5 stars", {SmartField::rating, SmartOp::atLeast, QStringLiteral("4")}, rated7, false},
        {"no rating is 0 stars", {SmartField::rating, SmartOp::atMost, QStringLiteral("0")}, unrated, true},
        {"length equals whole minutes: 3:00", {SmartField::length, SmartOp::equals, QStringLiteral("3")}, len300, true},
        {"length equals whole minutes: 3:59", {SmartField::length, SmartOp::equals, QStringLiteral("3")}, len359, true},
        {"at most 3 takes 3:00", {SmartField::length, SmartOp::atMost, QStringLiteral("3")}, len300, true},
        {"at most 3 leaves 3:01", {SmartField::length, SmartOp::atMost, QStringLiteral("3")}, len301, false},
        {"never played is not in the last 30 days", {SmartField::lastPlayed, SmartOp::notInLast, QStringLiteral("30")}, unrated, true},
        {"never matches the never played", {SmartField::lastPlayed, SmartOp::never, QString()}, unrated, true},
        {"never leaves the played", {SmartField::lastPlayed, SmartOp::never, QString()}, played, false},
        {"half a day is 12 hours: 11 h ago", {SmartField::lastPlayed, SmartOp::inLast, QStringLiteral("0.5")}, played, true},
        {"half a day is 12 hours: 13 h ago", {SmartField::lastPlayed, SmartOp::inLast, QStringLiteral("0.5")}, playedLong, false},
        {"an endless window", {SmartField::lastPlayed, SmartOp::inLast, QStringLiteral("inf")}, playedLong, true},
        {"a day count that is not a number", {SmartField::lastPlayed, SmartOp::inLast, QStringLiteral("nan")}, playedLong, false},
        {"a year that is not a number matches all", {SmartField::year, SmartOp::equals, QStringLiteral("199x")}, unrated, true},
        {"no year does not match", {SmartField::year, SmartOp::atLeast, QStringLiteral("1900")}, unrated, false},
        {"a year", {SmartField::year, SmartOp::equals, QStringLiteral(" 1999 ")}, year1999, true},
        {"original year from the album", {SmartField::originalYear, SmartOp::atMost, QStringLiteral("1970")}, original, true, &album},
        {"equals compares whole names", {SmartField::artist, SmartOp::equals, QStringLiteral("abc")}, trio, false},
        {"contains any case", {SmartField::artist, SmartOp::contains, QStringLiteral("abc")}, trio, true},
        {"no grouping fails equals", {SmartField::grouping, SmartOp::equals, QStringLiteral("x")}, unrated, false},
        {"no grouping passes lacks", {SmartField::grouping, SmartOp::lacks, QStringLiteral("x")}, unrated, true},
        {"the album's label", {SmartField::recordLabel, SmartOp::equals, QStringLiteral("blue note")}, original, true, &album},
        {"a composer credit", {SmartField::composer, SmartOp::equals, QStringLiteral("bach")}, composed, true},
        {"a blank rule matches all", {SmartField::title, SmartOp::equals, QStringLiteral(" ")}, unrated, true},
    };
    // No case here gives the context any genres, so the genre field is checked by itself below.
    for (const Case& c : cases) EXPECT_EQ(c.rule.matches(c.track, SmartContext{{}, now, c.album}), c.matches) << c.name;

    ks::Track jazzy = song(QStringLiteral("j"));
    // Genres reach the rule through the context and not the track: "jazz" is handed in and the
    // rule's "Jazz" matches it in spite of the capital.
    EXPECT_TRUE((SmartRule{SmartField::genre, SmartOp::equals, QStringLiteral("Jazz")}.matches(jazzy, SmartContext{{"jazz"}, now})));

    // One rule is enough here: rated8 has no year but reaches 4 stars, while rated7 fails on both.
    const SmartRules either = rulesOf({{SmartField::year, SmartOp::equals, QStringLiteral("1999")},
                                       {SmartField::rating, SmartOp::atLeast, QStringLiteral("4")}},
                                      SmartSort::random, std::nullopt, true);
    EXPECT_TRUE(either.matches(rated8, SmartContext{{}, now}));
    EXPECT_FALSE(either.matches(rated7, SmartContext{{}, now}));
    SmartRules both = either;
    // Only the joining changes, so rated8 now fails for its missing year.
    both.any = false;
    EXPECT_FALSE(both.matches(rated8, SmartContext{{}, now}));
    // A set whose only rule is blank takes every track.
    EXPECT_TRUE(rulesOf({{SmartField::title, SmartOp::equals, QString()}}).matches(rated7, SmartContext{{}, now}));
}

TEST(SmartRulesPick, ordersLimitsAndCountsEachTrackOnce) {
    QList<ks::Track> tracks;
    for (int i = 0; i < 6; ++i) {
        ks::Track track = song(QString::number(i));
        // Tracks 0, 2 and 4 get the years 2000, 2002 and 2004; the odd ones have none, which shows
        // where a sort by year puts them.
        if (i % 2 == 0) track.year = 2000 + i;
        track.playCount = i;
        tracks.append(track);
    }
    tracks.append(tracks[1]); // the same track twice
    const auto noAlbum = [](const ks::Track&) -> const ks::Album* { return nullptr; };
    const auto noGenres = [](const ks::Track&) { return QStringList(); };
    // A fixed seed makes the random order the same in every run.
    std::mt19937 random(7);

    // The tracks without a year come last in both directions and keep their library order 1, 3, 5;
    // turning the order round does not bring them to the front.
    EXPECT_EQ(kstest::idsOf(rulesOf({}, SmartSort::newest).pick(tracks, noAlbum, noGenres, random, now)),
              (QStringList{"4", "2", "0", "1", "3", "5"}));
    EXPECT_EQ(kstest::idsOf(rulesOf({}, SmartSort::oldest).pick(tracks, noAlbum, noGenres, random, now)),
              (QStringList{"0", "2", "4", "1", "3", "5"}));
    // The limit is applied after sorting, so the two most played remain and not the first two of
    // the library.
    EXPECT_EQ(kstest::idsOf(rulesOf({}, SmartSort::mostPlayed, 2).pick(tracks, noAlbum, noGenres, random, now)), (QStringList{"5", "4"}));
    // Tracks 2 to 5 have at least 2 plays, so four are picked; a limit of 10 does not fill up with
    // others.
    const SmartRules fewMatches = rulesOf({{SmartField::plays, SmartOp::atLeast, QStringLiteral("2")}}, SmartSort::random, 10);
    EXPECT_EQ(fewMatches.pick(tracks, noAlbum, noGenres, random, now).size(), 4);
    // Seven entries went in, but track 1 was there twice.
    EXPECT_EQ(rulesOf({}).pick(tracks, noAlbum, noGenres, random, now).size(), 6);

    // In slices, a random pick keeps what the playlist holds and appends the newcomers.
    const QList<ks::Track> current{tracks[3], tracks[5], song(QStringLiteral("gone"))};
    const QList<ks::Track> sliced = kstest::runTask(rulesOf({}).pickInSlices(tracks, noAlbum, current, noGenres, random, now));
    // Tracks 3 and 5 stay in front in the playlist's order, "gone" is left out because the library
    // no longer has it, and four newcomers follow. Those come in random order, so only the size
    // and the first two ids are checked.
    ASSERT_EQ(sliced.size(), 6);
    EXPECT_EQ(kstest::idsOf(sliced.mid(0, 2)), (QStringList{"3", "5"}));
    // With a sorted pick, working in slices must give the same list as picking in one go.
    EXPECT_EQ(kstest::idsOf(kstest::runTask(rulesOf({}, SmartSort::newest).pickInSlices(tracks, noAlbum, {}, noGenres, random, now))),
              (QStringList{"4", "2", "0", "1", "3", "5"}));
}

TEST(SmartRulesPlan, aChangeRemovesLastFirstAndAddsOnlyWhatIsMissing) {
    const auto item = [](const char* itemId, const char* trackId) {
        return ks::PlaylistItem{QString::fromLatin1(itemId), song(QString::fromLatin1(trackId))};
    };
    const QList<ks::PlaylistItem> items{item("i1", "a"), item("i2", "b"), item("i3", "a"), item("i4", "c"), item("i5", "d")};
    const QList<ks::Track> picked{song(QStringLiteral("e")), song(QStringLiteral("a")), song(QStringLiteral("d")),
                                  song(QStringLiteral("f"))};
    // The first "a" (i1) and "d" (i5) are picked and stay. "b" (i2) and "c" (i4) are not picked,
    // and i3 is a second "a", so these three go.
    const SmartChange change = SmartRules::planChange(items, picked);
    // Listed from the end of the playlist to its start: removing i4 leaves the positions of i3 and
    // i2 as they were, which matters to a source that removes by position.
    EXPECT_EQ(change.remove, (QStringList{"i4", "i3", "i2"}));
    // In the order of the pick, without the "a" and "d" already there.
    EXPECT_EQ(change.add, (QStringList{"e", "f"}));

    // Applied in that order the removals never shift an entry still to go.
    QList<ks::PlaylistItem> applied = items;
    for (const QString& id : change.remove)
        applied.removeIf([&id](const ks::PlaylistItem& each) { return each.itemId == id; });
    QStringList result;
    for (const ks::PlaylistItem& each : applied) result.append(each.track.id);
    result += change.add;
    // Kept entries hold their old places and new ones go to the end, so the result has the pick's
    // tracks but not its order e, a, d, f.
    EXPECT_EQ(result, (QStringList{"a", "d", "e", "f"}));
    // Only a and d are left in applied and both are picked, so a second plan removes nothing.
    EXPECT_EQ(SmartRules::planChange(applied, picked).remove, QStringList());
}
