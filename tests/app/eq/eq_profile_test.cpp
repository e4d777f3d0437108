/*
 * Pins down the stored JSON form of equalizer bands, corrections and profiles, and the parsing of
 * typed numbers. Most tests go one of two ways: a value is written with toJson and compared as
 * text, or JSON is read with fromJson and compared with an expected value. Bands sit inside
 * corrections and profiles, so the limits and errors of reading a band carry through to both.
 * Reading has two answers to bad input: some falls back to defaults or is clamped, the rest throws
 * ks::JsonFormatError. The tests share no state and can run in any order.
 */
#include "app/eq/eq_band.h"
#include "app/eq/eq_number.h"
#include "app/eq/eq_profile.h"
#include "ks_core/models/json_format_error.h"

#include <gtest/gtest.h>

#include <cmath>

using app::EqBand;
using app::EqCorrection;
using app::EqPlace;
using app::EqProfile;
using app::EqShape;
using Json = nlohmann::json;

namespace {

// The text must be valid JSON: a syntax error throws the parser's own exception, not the
// ks::JsonFormatError that the tests of unreadable bands expect.
EqBand bandFrom(const char* text) { return EqBand::fromJson(Json::parse(text)); }

// The dumps are compared as text, so the order of the keys and the ".0" of the doubles are part of
// the expectation. The slope is a whole number, written 24 and not 24.0.
TEST(EqBandTest, ADefaultBandWritesOnlyItsFourKeysAndACutAddsItsSlope) {
    EXPECT_EQ(EqBand{}.toJson().dump(), R"({"s":"bell","f":1000.0,"g":0.0,"q":1.0})");
    EqBand cut;
    cut.shape = EqShape::lowCut;
    EXPECT_EQ(cut.toJson().dump(), R"({"s":"lowcut","f":1000.0,"g":0.0,"q":1.0,"sl":24})");
    // A band that is not dynamic keeps its changed dynamics under "dk"; off and place come before.
    EqBand kept;
    kept.on = false;
    kept.place = EqPlace::side;
    // One changed value is enough to write the whole list, in the order threshold, range, attack,
    // release: here -30, -4 and 20 are defaults and only 300 is new.
    kept.release = 300;
    EXPECT_EQ(kept.toJson().dump(), R"({"s":"bell","f":1000.0,"g":0.0,"q":1.0,"off":true,"p":"side","dk":[-30.0,-4.0,20.0,300.0]})");
    kept.dyn = true;
    EXPECT_EQ(kept.toJson()["d"], nlohmann::ordered_json::parse("[-30.0,-4.0,20.0,300.0]"));
    EXPECT_FALSE(kept.toJson().contains("dk"));
}

TEST(EqBandTest, ReadingClampsAndFallsBackToDefaults) {
    struct Case {
        const char* json;
        EqBand expected;
    };
    EqBand lowCut;
    lowCut.shape = EqShape::lowCut;
    lowCut.freq = 20;
    // Each value ends at its nearest limit: 99999 Hz becomes 20000, -30 dB becomes -24, a q of 40
    // becomes 18.
    EqBand clamped;
    clamped.freq = 20'000;
    clamped.gain = -24;
    clamped.q = 18;
    EqBand shortList;
    shortList.threshold = -20;
    EqBand dynamic;
    dynamic.dyn = true;
    dynamic.threshold = -20;
    dynamic.range = -6;
    // The limits of the dynamics, reached from -70, 30, 0 and 5000. Read from "dk" they leave the
    // band not dynamic; the same list under "d" also sets dyn.
    EqBand keptLimits;
    keptLimits.threshold = -60;
    keptLimits.range = 24;
    keptLimits.attack = 0.5;
    keptLimits.release = 2000;
    EqBand steep;
    steep.shape = EqShape::highCut;
    steep.slope = 96;
    EqBand off;
    off.on = false;
    // A "d" list needs two entries to make a band dynamic, and it wins over "dk" when both are
    // there. An entry that is no number keeps the default of its position, so ["x",-6,null]
    // changes only the range. A slope of 30 is not one of the steps and is passed over, and "off"
    // counts only as a real true.
    const std::vector<Case> cases{
        {R"({"s":"lowcut","f":10})", lowCut},
        {R"({"f":99999,"g":-30,"q":40})", clamped},
        {R"({"s":"LowCut","p":"Mid"})", EqBand{}},     // ids are compared exactly
        {R"({"s":null,"f":null})", EqBand{}},
        {R"({"d":[-20]})", shortList},                 // too short to be dynamic, but read
        {R"({"d":[-20,-6]})", dynamic},
        {R"({"dk":[-70,30,0,5000]})", keptLimits},
        {R"({"d":[-70,30,0,5000],"dk":[-10]})", [] { EqBand b; b.dyn = true; b.threshold = -60; b.range = 24; b.attack = 0.5; b.release = 2000; return b; }()},
        {R"({"d":["x",-6,null]})", [] { EqBand b; b.dyn = true; b.range = -6; return b; }()},
        {R"({"s":"highcut","sl":96})", steep},
        {R"({"sl":30})", EqBand{}},
        {R"({"sl":"24"})", EqBand{}},
        {R"({"off":true})", off},
        {R"({"off":"yes"})", EqBand{}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        EXPECT_EQ(bandFrom(testCase.json), testCase.expected) << bandFrom(testCase.json).toString().toStdString();
    }
}

// Null falls back to the default, as the cases above show, but another type in these keys throws.
// 24.0 is a floating-point number to the JSON library and is refused as a slope, although the
// string "24" is merely passed over.
TEST(EqBandTest, AKeyOfTheWrongTypeMakesTheBandUnreadable) {
    for (const char* json : {R"({"s":1})", R"({"p":true})", R"({"f":"1000"})", R"({"g":[]})", R"({"q":{}})",
                             R"({"sl":24.0})", R"([1,2])"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(bandFrom(json), ks::JsonFormatError);
    }
}

// The values have to lie within the limits of reading, or clamping would change them on the way
// back and the comparison would fail.
TEST(EqBandTest, EveryBandSurvivesItsJsonForm) {
    EqBand band;
    band.shape = EqShape::tilt;
    band.freq = 123.25;
    band.gain = -3.5;
    band.q = 0.3;
    band.place = EqPlace::left;
    band.dyn = true;
    band.threshold = -12;
    band.range = 5;
    band.attack = 2;
    band.release = 50;
    EXPECT_EQ(EqBand::fromJson(band.toJson()), band);
    // Now the dynamics travel under "dk" instead of "d"; without that key the changed threshold,
    // range, attack and release would be lost when dyn is switched off.
    band.dyn = false;
    EXPECT_EQ(EqBand::fromJson(band.toJson()), band);
    // The text names shape, frequency, gain and q only: the left channel and the changed dynamics
    // do not show in it.
    EXPECT_EQ(band.toString(), QStringLiteral("EqBand(tilt 123.25Hz -3.5dB q0.3)"));
    band.on = false;
    EXPECT_EQ(band.toString(), QStringLiteral("EqBand(tilt 123.25Hz -3.5dB q0.3 off)"));
}

// The ids are what the JSON stores, so changing one would make saved bands fall back to the
// default shape or place. Labels and tags are separate texts, and a band on both channels has an
// empty tag.
TEST(EqBandTest, NamesOfShapesAndPlaces) {
    EXPECT_EQ(toString(EqShape::highShelf), QStringLiteral("highshelf"));
    EXPECT_EQ(labelOf(EqShape::tilt), QStringLiteral("Tilt shelf"));
    EXPECT_EQ(app::eqShapeFromId(QStringLiteral("notch")), EqShape::notch);
    EXPECT_EQ(app::eqShapeFromId(QString()), EqShape::bell);
    EXPECT_EQ(labelOf(EqPlace::left), QStringLiteral("L"));
    EXPECT_EQ(tagOf(EqPlace::both), QString());
    EXPECT_EQ(tagOf(EqPlace::side), QStringLiteral("S"));
    EXPECT_EQ(app::eqPlaceFromId(QStringLiteral("right")), EqPlace::right);
}

// The steps are 12, 24, 48 and 96, and delta moves along them, stopping at either end: 96 by -3
// reaches 12, 96 by 2 stays. A slope that is no step, such as 30, gives 12 in both directions.
TEST(EqBandTest, SlopeSteps) {
    struct Case {
        qint64 slope;
        int delta;
        qint64 expected;
    };
    for (const Case& c : std::vector<Case>{{24, 1, 48}, {96, 2, 96}, {12, -1, 12}, {30, 1, 12}, {30, -1, 12}, {96, -3, 12}}) {
        SCOPED_TRACE(testing::Message() << c.slope << " by " << c.delta);
        EXPECT_EQ(app::eqSlopeStep(c.slope, c.delta), c.expected);
    }
}

TEST(EqCorrectionTest, JsonForm) {
    EqBand cut;
    cut.shape = EqShape::lowCut;
    // The bands and the last list start out equal, so the correction is not modified and the JSON
    // has no "saved" key. Reading it back must fill that list from "bands" for the round trip to
    // hold.
    EqCorrection correction{QStringLiteral("HD 600"), QStringLiteral("Yours"), {EqBand{}, cut}, true, {EqBand{}, cut}};
    EXPECT_FALSE(correction.modified());
    EXPECT_EQ(correction.toJson().dump(),
              R"({"model":"HD 600","source":"Yours","bands":[{"s":"bell","f":1000.0,"g":0.0,"q":1.0},{"s":"lowcut","f":1000.0,"g":0.0,"q":1.0,"sl":24}]})");
    EXPECT_EQ(EqCorrection::fromJson(correction.toJson()), correction);

    correction.bands[0].gain = 2;
    correction.on = false;
    EXPECT_TRUE(correction.modified());
    const auto json = correction.toJson();
    EXPECT_TRUE(json.contains("saved"));
    // The key is the inverse of the field and, as for a band, is written only when on is false.
    EXPECT_EQ(json["off"], true);
    EXPECT_EQ(EqCorrection::fromJson(json), correction);

    // Without "model" there is no correction; a wrong "source" or "bands" is an error.
    EXPECT_EQ(EqCorrection::fromJson(Json::parse(R"({"source":"x"})")), std::nullopt);
    EXPECT_EQ(EqCorrection::fromJson(Json::parse(R"("HD 600")")), std::nullopt);
    const auto bare = EqCorrection::fromJson(Json::parse(R"({"model":"M"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->source, QString());
    EXPECT_TRUE(bare->bands.isEmpty());
    EXPECT_TRUE(bare->on);
    // Once "model" is a string the correction counts as real, and errors inside it are thrown
    // instead of dropping it; that includes a single entry of "bands" that is no object.
    EXPECT_THROW(EqCorrection::fromJson(Json::parse(R"({"model":"M","source":3})")), ks::JsonFormatError);
    EXPECT_THROW(EqCorrection::fromJson(Json::parse(R"({"model":"M","bands":{}})")), ks::JsonFormatError);
    EXPECT_THROW(EqCorrection::fromJson(Json::parse(R"({"model":"M","bands":[3]})")), ks::JsonFormatError);
}

// Band i has the frequency 100 + i, so the last frequency left after a limit tells which bands
// were kept.
Json bandsJson(int count) {
    Json bands = Json::array();
    for (int i = 0; i < count; ++i) bands.push_back({{"f", 100 + i}});
    return bands;
}

TEST(EqProfileTest, JsonForm) {
    const EqProfile flat = EqProfile::flat();
    EXPECT_EQ(flat.preset(), QStringLiteral("Flat"));
    ASSERT_EQ(flat.bands().size(), 10);
    EXPECT_EQ(flat.bands().front().freq, 31.5);
    EXPECT_EQ(flat.bands().back().freq, 16000);
    EXPECT_EQ(flat.bands()[4].q, 1.41);
    EXPECT_TRUE(flat.preampAuto());
    EXPECT_TRUE(flat.isFlat());
    // The missing key is what stands for Auto: any "preamp" number makes the profile manual when
    // it is read.
    EXPECT_FALSE(flat.toJson().contains("preamp"));
    EXPECT_FALSE(flat.toJson().contains("correction"));
    EXPECT_EQ(EqProfile::fromJson(flat.toJson()), flat);

    // The 20 is clamped to 12, and a missing "preset" reads as "Flat". The name alone brings no
    // bands with it: the list stays empty.
    const EqProfile manual = EqProfile::fromJson(Json::parse(R"({"preamp":20})"));
    EXPECT_FALSE(manual.preampAuto());
    EXPECT_EQ(manual.preampDb(), 12);
    EXPECT_EQ(manual.preset(), QStringLiteral("Flat"));
    EXPECT_TRUE(manual.bands().isEmpty());
    EXPECT_EQ(manual.toJson().dump(), R"({"preset":"Flat","bands":[],"preamp":12.0})");
    const EqProfile automatic = EqProfile::fromJson(Json::parse(R"({"preset":"Rock"})"));
    EXPECT_TRUE(automatic.preampAuto());
    EXPECT_EQ(automatic.preampDb(), 0);

    // A profile keeps the first 31 bands, so the last one is 100 + 30 = 130 Hz. A correction keeps
    // all 40, but they are cut to 31 as soon as withBands makes them the profile's own.
    Json many = {{"bands", bandsJson(40)}, {"correction", {{"model", "M"}, {"bands", bandsJson(40)}}}};
    const EqProfile long_ = EqProfile::fromJson(many);
    EXPECT_EQ(long_.bands().size(), 31);
    EXPECT_EQ(long_.bands().back().freq, 130);
    ASSERT_TRUE(long_.correction());
    EXPECT_EQ(long_.correction()->bands.size(), 40);
    EXPECT_EQ(long_.withBands(long_.correction()->bands).bands().size(), 31);
    // A correction that is not one is no correction.
    EXPECT_FALSE(EqProfile::fromJson(Json::parse(R"({"correction":{"model":1}})")).correction());

    // Here, unlike in a correction, a top level that is no object throws. A bad band or a broken
    // correction makes the whole profile unreadable.
    for (const char* json : {R"({"preamp":"3"})", R"({"preset":1})", R"({"bands":{}})", R"({"bands":[1]})",
                             R"({"correction":{"model":"M","bands":"x"}})", R"({"bands":[{"f":"x"}]})", R"(7)"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(EqProfile::fromJson(Json::parse(json)), ks::JsonFormatError);
    }
}

TEST(EqProfileTest, FlatnessAndTheCurveKeyFollowTheActiveBands) {
    EqBand cut;
    cut.shape = EqShape::lowCut;
    cut.gain = 6;
    EqBand quiet;
    quiet.gain = 0.04;
    // The size of the gain counts, not its sign, and 0.05 dB itself is already not flat.
    EqBand loud;
    loud.gain = -0.05;
    EqBand offCut = cut;
    offCut.on = false;
    struct Case {
        const char* name;
        QList<EqBand> bands;
        bool flat;
    };
    for (const Case& c : std::vector<Case>{{"a cut", {cut}, false},
                                           {"every band off", {offCut, [&] { EqBand b = loud; b.on = false; return b; }()}, true},
                                           {"under 0.05 dB", {quiet}, true},
                                           {"0.05 dB", {quiet, loud}, false},
                                           {"no bands", {}, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EqProfile(QStringLiteral("P"), c.bands, std::nullopt, true, 0).isFlat(), c.flat);
    }

    // The key lists the profile's bands, then null, then the bands of a correction that is on. The
    // null keeps the same band in one list from giving the same key as in the other. The 0.04 dB
    // band is in the key although the profile counts as flat.
    const EqProfile plain(QStringLiteral("P"), {quiet}, std::nullopt, true, 0);
    EXPECT_EQ(plain.curveKey(), QStringLiteral(R"([{"s":"bell","f":1000.0,"g":0.04,"q":1.0},null])"));
    EqCorrection correction{QStringLiteral("M"), QString(), {cut}, false, {cut}};
    // A correction that is off adds nothing to the key or to the flatness, so switching it on is
    // what changes both.
    const EqProfile correctedOff = plain.withCorrection(correction);
    EXPECT_EQ(correctedOff.curveKey(), plain.curveKey());
    EXPECT_TRUE(correctedOff.isFlat());
    correction.on = true;
    const EqProfile corrected = plain.withCorrection(correction);
    EXPECT_TRUE(corrected.curveKey().endsWith(QStringLiteral(R"(null,{"s":"lowcut","f":1000.0,"g":6.0,"q":1.0,"sl":24}])")));
    EXPECT_FALSE(corrected.isFlat());
    EXPECT_FALSE(corrected.withCorrection(std::nullopt).correction());
    EXPECT_TRUE(corrected.withPreset(QStringLiteral("Q")).correction());
    // The preset's key changes with its bands.
    EXPECT_NE(plain.withBands({loud}).curveKey(), plain.curveKey());
}

TEST(EqNumberTest, ReadsTypedAndImportedNumbers) {
    struct Case {
        QString text;
        bool hz;
        std::optional<double> expected;
    };
    // With hz a comma before three digits groups thousands, so "1,000" is 1000; without it the
    // comma is decimal and gives 1. "1,234.5" therefore reads only with hz, as it would otherwise
    // have two decimal marks. The factor k multiplies by 1000: "12,000k" is 12.000 times 1000. A
    // unit, an exponent or a second sign is refused, and 400 nines overflow a double.
    const std::vector<Case> cases{
        {"2.5k", false, 2500},
        {"1,000", true, 1000},
        {"1,000", false, 1},
        {"1,5", false, 1.5},
        {"+3 dB", false, std::nullopt},
        {QStringLiteral("\u22123,5"), false, -3.5},
        {"1,234.5", true, 1234.5},
        {"1,234.5", false, std::nullopt},
        {"1.2.3", false, std::nullopt},
        {".5k", false, 500},
        {" + 12 ", false, 12},
        {"-0", false, -0.0},
        {"12,000k", true, 12000}, // with a factor the comma is a decimal comma
        {"1,2,3", false, std::nullopt},
        {"1e3", false, std::nullopt},
        {"", false, std::nullopt},
        {"k", false, std::nullopt},
        {"5.", false, std::nullopt},
        {"++5", false, std::nullopt},
        {QString(400, QLatin1Char('9')), false, std::nullopt}, // not finite
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.hz ? " (Hz)" : ""));
        const auto read = app::parseEqNumber(c.text, c.hz);
        EXPECT_EQ(read.has_value(), c.expected.has_value());
        // Compared only when both hold a value, since the check above does not stop the test and
        // an empty optional must not be dereferenced. The comparison allows a few rounding steps
        // and takes -0 and 0 as equal.
        if (read && c.expected) EXPECT_DOUBLE_EQ(*read, *c.expected);
    }
}

} // namespace
