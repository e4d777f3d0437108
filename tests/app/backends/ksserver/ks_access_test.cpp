/*
 * Checks how KsAccess is read from JSON, written back, compared and put into words. The tests
 * build their values from short JSON texts through accessOf(), so reading is exercised by nearly
 * all of them. Together they fix a lenient reader: odd levels, flags and rules do not throw but
 * fall back to less access, or are kept aside as unshown rules. A template without its id is
 * different and throws.
 */
#include "app/backends/ksserver/ks_access.h"
#include "ks_core/base/error.h"

#include <gtest/gtest.h>

namespace {

using app::KsAccess;
using app::KsAccessRule;
using app::KsRuleKind;
using app::KsWrite;
using Json = nlohmann::ordered_json;

KsAccess accessOf(const char* json) { return KsAccess::fromJson(Json::parse(json)); }

TEST(KsAccess, ReadsLevelsAndFlagsStrictly) {
    // Only a JSON true switches a flag on; the text "true" and the number 1 both leave it off.
    const KsAccess access = accessOf(R"({"write":"missing","delete":"true","downloadOffline":true,"downloadFile":1})");
    EXPECT_EQ(access.write, KsWrite::missing);
    EXPECT_FALSE(access.deletes);
    EXPECT_TRUE(access.downloadOffline);
    EXPECT_FALSE(access.downloadFile);
    // An unknown level falls back to none, the lowest, so a level this app does not know grants no
    // writing.
    EXPECT_EQ(accessOf(R"({"write":"everything"})").write, KsWrite::none);
    // Here the whole access is a text instead of an object, which gives no access. In the next
    // line the same word is the name of a level and is valid.
    EXPECT_EQ(KsAccess::fromJson(Json("anything")), KsAccess::noAccess());
    EXPECT_EQ(app::ksWriteOf(QStringLiteral("anything")), KsWrite::anything);
    EXPECT_EQ(app::labelOf(KsWrite::missing), "Missing only");
    EXPECT_EQ(app::labelOf(KsRuleKind::playlist), "Playlist");
}

TEST(KsAccess, RulesItCannotReadAreKeptAndWrittenBackAfterTheOthers) {
    // Three of the six entries are readable: album, genre and artist. The unknown kind and the
    // empty id are kept as unshown rules, and the plain text is dropped.
    const char* json = R"({"write":"none","delete":false,"downloadOffline":false,"downloadFile":false,"rules":[
        {"effect":"show","kind":"mood","id":"calm","extra":[1,2]},
        {"effect":"show","kind":"album","id":"al1","name":"Blue"},
        {"kind":"genre","id":"g1"},
        {"effect":"hide","kind":"track","id":""},
        "not an object",
        {"effect":"maybe","kind":"artist","id":"ar1","name":""}]})";
    const KsAccess access = accessOf(json);
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(access.rules.size(), 3);
    EXPECT_TRUE(access.rules[0].show);
    EXPECT_EQ(access.rules[0].name, "Blue");
    EXPECT_FALSE(access.rules[1].show); // no effect is a Hide rule
    EXPECT_EQ(access.rules[1].name, "g1");
    EXPECT_FALSE(access.rules[2].show);
    // An empty name is replaced by the id, just like the missing name of the genre rule above.
    EXPECT_EQ(access.rules[2].name, "ar1");
    ASSERT_EQ(access.unshownRules.size(), 2);

    const Json written = access.toJson();
    // Compared as text because the order counts: readable rules first with effect and name filled
    // in, then the unshown ones with their own fields, such as "extra", untouched.
    EXPECT_EQ(written.dump(),
              R"({"write":"none","delete":false,"downloadOffline":false,"downloadFile":false,"rules":[)"
              R"({"effect":"show","kind":"album","id":"al1","name":"Blue"},)"
              R"({"effect":"hide","kind":"genre","id":"g1","name":"g1"},)"
              R"({"effect":"hide","kind":"artist","id":"ar1","name":"ar1"},)"
              R"({"effect":"show","kind":"mood","id":"calm","extra":[1,2]},)"
              R"({"effect":"hide","kind":"track","id":""}]})");
    // Reading the written form again must give an equal value, although the order of the rules
    // differs from the original text.
    EXPECT_EQ(KsAccess::fromJson(written), access);
}

TEST(KsAccess, SameItemAndEquality) {
    const auto rule = [](KsRuleKind kind, const char* id, bool show = false) {
        return KsAccessRule{show, kind, QString::fromUtf8(id), QString::fromUtf8(id)};
    };
    // Genre ids match without regard to case, artist ids only exactly. The kind counts too, so the
    // same id under two kinds is not the same item.
    EXPECT_TRUE(rule(KsRuleKind::genre, "Jazz").sameItem(rule(KsRuleKind::genre, "jazz")));
    EXPECT_FALSE(rule(KsRuleKind::artist, "Jazz").sameItem(rule(KsRuleKind::artist, "jazz")));
    EXPECT_FALSE(rule(KsRuleKind::genre, "a1").sameItem(rule(KsRuleKind::artist, "a1")));
    KsAccessRule lower = rule(KsRuleKind::genre, "jazz");
    KsAccessRule upper = rule(KsRuleKind::genre, "JAZZ");
    // The helper uses the id as the name, so the names are made equal here to leave the case of
    // the id as the only difference.
    upper.name = lower.name;
    EXPECT_EQ(lower, upper);
    // Equal values must have equal hashes, or a hashed container would miss one when given the
    // other. The hash therefore has to ignore the case of a genre id as well.
    EXPECT_EQ(lower.hash(), upper.hash());
    EXPECT_NE(rule(KsRuleKind::genre, "jazz", true), rule(KsRuleKind::genre, "jazz", false));

    // Unshown rules count by number, not content; readable rules pairwise in order.
    const KsAccess a = accessOf(R"({"rules":[{"kind":"mood","id":"a"}]})");
    const KsAccess b = accessOf(R"({"rules":[{"kind":"era","id":"b"}]})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // One unshown rule against none: the number differs, so the values do too.
    EXPECT_NE(a, KsAccess::noAccess());
    KsAccess swapped = accessOf(R"({"rules":[{"kind":"album","id":"1"},{"kind":"track","id":"2"}]})");
    KsAccess inOrder = swapped;
    // The same two rules in another order make a different access.
    std::swap(swapped.rules[0], swapped.rules[1]);
    EXPECT_NE(swapped, inOrder);
}

TEST(KsAccess, SummaryTexts) {
    // The rows cover full and no access, show and hide rules mixed, hide rules alone, show rules
    // alone, and only rules that cannot be shown. Rules of one kind are named by it, "2 tracks
    // hidden", while show rules of different kinds become "2 items".
    const struct {
        KsAccess access;
        const char* does;
        const char* visibilityShort;
        const char* visibilityLine;
    } cases[] = {
        {KsAccess::full(), "Listens, changes information, deletes information, downloads for offline, saves files",
         "whole library", "Can see your whole library"},
        {KsAccess::noAccess(), "Listen only", "whole library", "Can see your whole library"},
        {accessOf(R"({"write":"missing","rules":[{"effect":"show","kind":"album","id":"1"},
                    {"kind":"artist","id":"2"},{"kind":"track","id":"3"}]})"),
         "Listens, adds what’s missing", "only 1 album, 2 hidden", "Can see only 1 album, minus 2 hidden"},
        {accessOf(R"({"rules":[{"kind":"track","id":"1"},{"kind":"track","id":"2"}]})"), "Listen only",
         "2 tracks hidden", "Can see everything except 2 hidden tracks"},
        {accessOf(R"({"downloadFile":true,"rules":[{"effect":"show","kind":"genre","id":"1"},
                    {"effect":"show","kind":"playlist","id":"2"}]})"),
         "Listens, saves files", "only 2 items", "Can see only 2 items"},
        {accessOf(R"({"rules":[{"kind":"mood","id":"calm"}]})"), "Listen only", "rules this app can’t show",
         "Has rules this app can’t show"},
    };
    for (const auto& row : cases) {
        // The expected texts hold characters outside ASCII, such as the curly apostrophe, so they
        // are decoded as UTF-8.
        EXPECT_EQ(row.access.doesLine(), QString::fromUtf8(row.does));
        EXPECT_EQ(row.access.visibilityShort(), QString::fromUtf8(row.visibilityShort));
        EXPECT_EQ(row.access.visibilityLine(), QString::fromUtf8(row.visibilityLine));
        // The summary joins the first line with the short visibility text, not with the long one.
        EXPECT_EQ(row.access.summary(), QString::fromUtf8(row.does) + " · " + QString::fromUtf8(row.visibilityShort));
    }
}

TEST(KsAccess, TemplatesCarryTheirAccess) {
    const auto accessTemplate = app::KsAccessTemplate::fromJson(
        Json::parse(R"({"id":"t1","name":"Family","access":{"write":"anything","delete":true}})"));
    EXPECT_EQ(accessTemplate.id, "t1");
    EXPECT_EQ(accessTemplate.name, "Family");
    EXPECT_EQ(accessTemplate.access.write, KsWrite::anything);
    EXPECT_TRUE(accessTemplate.access.deletes);
    // A template with neither id nor access is an error, unlike an access with unreadable parts,
    // which is still accepted.
    EXPECT_THROW(app::KsAccessTemplate::fromJson(Json::parse(R"({"name":"Family"})")), ks::Error);
}

} // namespace
