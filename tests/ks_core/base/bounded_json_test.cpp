#include "ks_core/base/bounded_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ks::BoundedJson;
using ks::UnreadableJson;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// An object of `members` members named "m0", "m1", …, then `tail` (members of its own, each after a ",").
std::string wideObject(int members, const std::string& tail = {}) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return text + tail + "}";
}

std::string nested(std::size_t levels) {
    return std::string(levels, '[') + "1" + std::string(levels, ']');
}

QString reasonOf(const std::string& text) {
    try {
        (void)BoundedJson::parse(text);
    } catch (const UnreadableJson& failure) {
        return failure.reason();
    }
    return {};
}

} // namespace

// Narrow and wide objects (whose names are looked up in an index of their own) read as the
// library's own parse reads them: a name given twice keeps its first place and takes its last
// value, in the ordered form; in the sorted one it takes its last value.
TEST(BoundedJson, readsWhatTheLibrarysOwnParseReadsWideObjectsAndRepeatedNamesIncluded) {
    const std::vector<std::string> texts = {
        R"({"z":1,"a":{"y":[1,-2,3.5,1e300,18446744073709551615,-9223372036854775808],"b":null},"m":[[],{},[{}]]})",
        R"({"same":1,"other":2,"same":{"inner":[1]},"same":"last"})",
        wideObject(31, R"(,"m3":"again")"),  // the repeat is the 32nd name: looked up along the members
        wideObject(100, R"(,"m3":"again","m99":[true],"m3":"last")"),
        R"([)" + wideObject(40) + "," + wideObject(40, R"(,"m0":"other")") + "]", // the index is made anew per object
        R"({"outer":)" + wideObject(50) + R"(,"outer":"replaced","next":)" + wideObject(33, R"(,"m32":0)") + "}",
        R"("only a text")",
        "  42  ",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const ordered_json ours = BoundedJson::parse(text);
        EXPECT_EQ(ours.dump(), ordered_json::parse(text).dump()); // the same order of members too
        EXPECT_EQ(BoundedJson::parse<json>(text), json::parse(text));
    }
}

TEST(BoundedJson, refusesTextsThatAreNotJsonNestTooDeepOrHaveTooManyMembers) {
    std::string repeated = "{";
    for (std::size_t i = 0; i <= BoundedJson::memberLimit; ++i) repeated += i ? ",\"a\":0" : "\"a\":0";
    repeated += "}";
    struct Case {
        const char* name;
        std::string text;
        QString reason; // how the reason begins; empty: read
    };
    const QString notJson = QStringLiteral("it is not valid JSON (");
    const std::vector<Case> cases{
        {"not JSON", R"({"a" 1})", notJson},
        {"a number too large", "1e999", notJson},
        {"invalid UTF-8", "\"a\xff\"", notJson},
        {"nested to the limit", nested(BoundedJson::depthLimit), {}},
        {"nested past the limit", nested(BoundedJson::depthLimit + 1), "it is nested more than 256 levels deep"},
        {"a hostile nesting", nested(100'000), "it is nested more than 256 levels deep"},
        // Every name given counts, repeated ones too.
        {"one name more than the limit", repeated, "it has an object of more than 1,000,000 members"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = reasonOf(c.text);
        EXPECT_TRUE(c.reason.isEmpty() ? reason.isEmpty() : reason.startsWith(c.reason)) << reason.toStdString();
    }
    for (const std::string text : {std::string(R"({"a" 1})"), nested(300)}) {
        EXPECT_TRUE(BoundedJson::parseOrDiscarded(text).is_discarded());
        EXPECT_TRUE(BoundedJson::parseOrDiscarded<json>(text).is_discarded());
    }
    try {
        (void)BoundedJson::parse<json>(nested(300));
        ADD_FAILURE() << "a deep text was read";
    } catch (const UnreadableJson& failure) {
        EXPECT_EQ(failure.message(), "The text could not be read: it is nested more than 256 levels deep.");
    }
}
