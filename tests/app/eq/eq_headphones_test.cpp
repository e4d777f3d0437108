/*
 * Checks how a gzipped JSON list of headphone models is loaded, searched and turned into equalizer
 * corrections. Small databases written in the tests go through the same parser as the shipped one,
 * so each rule can be seen on a few entries. Search results and measurements are pointers into the
 * database, which has to outlive them.
 */
#include "app/eq/eq_headphones.h"

#include "ks_core/base/error.h"
#include "tests/support/gzipped.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using app::EqHeadphone;
using app::EqHeadphones;

namespace {

EqHeadphones parsed(const char* json) { return EqHeadphones::parse(kstest::gzipped(QByteArray(json))); }

QStringList namesOf(const QList<const EqHeadphone*>& models) {
    QStringList names;
    for (const EqHeadphone* model : models) names << model->name;
    return names;
}

// "HD 6000" stands before "HD 600" here, yet the searches return them the other way round, so
// equal ranks do not simply keep the order of the file.
const char* const ranked = R"({"headphones": [
    ["Acme HD600", []], ["HD 6000", []], ["Héadset Dëluxe 600", []], ["HD 600", []], ["Other", []]]})";

} // namespace

TEST(EqHeadphonesTest, TheShippedSetLoadsAndIsSearchedByPartialNames) {
    const std::shared_ptr<const EqHeadphones> database = kstest::runTask(EqHeadphones::load());
    ASSERT_TRUE(database);
    EXPECT_GE(database->models().size(), 5);
    EXPECT_EQ(kstest::runTask(EqHeadphones::load()), database); // loaded once
    // `value(0)` gives an empty string when nothing was found, so a failed search fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(namesOf(database->search("quill")).value(0), "Quillon QX-9");
    // The words of a search match separately: "tars" and "61" are both in the name, but "tars61"
    // is not one piece of it.
    EXPECT_EQ(namesOf(database->search("tars 61")).value(0), "Tarsen HD 610");
    EXPECT_EQ(namesOf(database->search("  ")).size(), database->models().size());
}

TEST(EqHeadphonesTest, SearchRanksNameStartsThenWordStartsThenTheRest) {
    const EqHeadphones database = parsed(ranked);
    EXPECT_EQ(namesOf(database.search("hd 600")), (QStringList{"HD 600", "HD 6000", "Acme HD600"}));
    // No name starts with "600". Three have a word that starts with it, and "Acme HD600" has it
    // inside a word, so it comes last.
    EXPECT_EQ(namesOf(database.search("600")), (QStringList{"HD 600", "HD 6000", "Héadset Dëluxe 600", "Acme HD600"}));
    // Accents and punctuation are ignored on both sides.
    EXPECT_EQ(namesOf(database.search("headset-deluxe")), QStringList{"Héadset Dëluxe 600"});
    EXPECT_EQ(namesOf(database.search("HÉAD")), QStringList{"Héadset Dëluxe 600"});
    EXPECT_TRUE(database.search("hd 700").isEmpty());
    // Æ and ß have no accent to strip, so they must be spelled out as "ae" and "ss"; spaces and
    // signs disappear.
    EXPECT_EQ(app::eqFold(QStringLiteral("Dÿnamic Æon · Straße!")), "dynamicaeonstrasse");
}

TEST(EqHeadphonesTest, MeasurementsBecomeCorrections) {
    const EqHeadphones database = parsed(R"({"autoeq": {"date": "2026-01-01"}, "headphones": [
        ["Model A", [
            ["Lab", null, "over-ear", ["PK", 100, 3, 1, "xx", 200, 1, 1, "PK", 0, 1, 1, "lsc", 105, 4, 0.7, "PK", 900]],
            ["Rig", "KR coupler", "in-ear", []],
            ["Rig", "Head", "in-ear", []],
            ["Two", null, "in-ear", []],
            ["Two", null, "on-ear", []]]],
        ["Model B", [["Lab", null, "earbud", []]]]]})");
    const EqHeadphone& a = database.models()[0];
    QStringList labels;
    for (const app::EqMeasurement& measurement : a.measurements) labels << measurement.source;
    // A source that occurs twice in one model is told apart by its coupler or, without one, by its
    // form. "Lab" occurs once in Model A, and the "Lab" of Model B does not count against it.
    EXPECT_EQ(labels, (QStringList{"Lab", "Rig on KR coupler", "Rig on Head", "Two, in-ear", "Two, on-ear"}));
    EXPECT_EQ(a.measurements[0].formLabel(), "Over-ear");
    EXPECT_EQ(a.measurements[4].formLabel(), "on-ear");
    EXPECT_EQ(database.models()[1].measurements[0].formLabel(), "Earbud");

    // Unknown types, no frequency and an incomplete last group are left out.
    const app::EqCorrection correction = a.correction(a.measurements[0]);
    EXPECT_EQ(correction.model, "Model A");
    EXPECT_EQ(correction.source, "AutoEq · Lab");
    // The list is read in groups of four: type, frequency, gain and q. "xx" is unknown, the third
    // group has frequency 0 and the last has two parts of four, which leaves the bell at 100 and
    // the shelf at 105.
    ASSERT_EQ(correction.bands.size(), 2);
    EXPECT_EQ(correction.bands[0].freq, 100);
    EXPECT_EQ(correction.bands[1].shape, app::EqShape::lowShelf);
    EXPECT_FALSE(correction.modified());
    EXPECT_TRUE(correction.on);

    EXPECT_EQ(database.of(correction), &a);
    EXPECT_EQ(a.measurementOf(correction), &a.measurements[0]);
    app::EqCorrection renamed = correction;
    renamed.source = "Lab";
    // A correction is found again by its model and its source, and the source must carry the
    // "AutoEq · " prefix.
    EXPECT_EQ(database.of(renamed), nullptr);
    renamed.source = "AutoEq · Elsewhere";
    EXPECT_EQ(database.of(renamed), nullptr);
    // Model B has a "Lab" measurement too, so the model's name must be compared as well as the
    // source.
    EXPECT_EQ(database.models()[1].measurementOf(correction), nullptr);
}

TEST(EqHeadphonesTest, ADatabaseOfTheWrongFormDoesNotLoad) {
    // A value of the wrong type or a missing part rejects the whole database, whereas an unknown
    // filter type or an incomplete last group of bands is merely skipped.
    const char* const broken[] = {
        R"([])",
        R"({"autoeq": {}})",
        R"({"autoeq": {"date": 2026}, "headphones": []})",
        R"({"headphones": [["Name"]]})",
        R"({"headphones": [[3, []]]})",
        R"({"headphones": [["Name", [["Lab", null, "over-ear"]]]]})",
        R"({"headphones": [["Name", [["Lab", 4, "over-ear", []]]]]})",
        R"({"headphones": [["Name", [["Lab", null, "over-ear", ["PK", "100", 3, 1]]]]]})",
    };
    for (const char* json : broken) EXPECT_THROW(parsed(json), ks::Error) << json;
    EXPECT_THROW(EqHeadphones::parse(QByteArray(ranked)), ks::Error); // not gzipped
    // The start is proper gzip but the stream breaks off, so the cut must be noticed while
    // unpacking.
    EXPECT_THROW(EqHeadphones::parse(kstest::gzipped(ranked).first(20)), ks::Error);
}

TEST(EqHeadphonesTest, AFailedLoadIsTriedAgain) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("headphones.json.gz"));
    EXPECT_THROW(kstest::runTask(EqHeadphones::load(path)), ks::Error);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kstest::gzipped(ranked));
    // Closing writes out what QFile still buffers; the load below opens the same path anew.
    file.close();
    // The same path failed above, so a failure must not be remembered as the result for that path.
    const auto database = kstest::runTask(EqHeadphones::load(path));
    EXPECT_EQ(database->models().size(), 5);
}
