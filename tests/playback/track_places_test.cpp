/*
 * Checks how playback positions are kept for each track, aged out, written to the preferences and
 * read back. A call to keep changes the places in memory and starts a two-second wait, after which
 * they are stored under TrackPlaces::key as one JSON object, from track id to a pair of position
 * in milliseconds and time of keeping. The tests move a fake clock by hand, so the wait and the
 * age of a place are exact. Preferences live in a temporary folder, and a second TrackPlaces over
 * the same preferences stands in for a restart.
 */
#include "app/playback/track_places.h"
#include "app/state/preferences.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace kstest {
namespace {

using app::TrackPlaces;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

ks::Track trackOf(const QString& id, ks::Duration length = 240s) {
    ks::Track t;
    t.id = id;
    t.duration = length;
    return t;
}

class TrackPlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<app::Preferences>(QDir(dir_.path()).filePath(QStringLiteral("preferences.json")));
    }
    // A JSON null means that nothing has been written under the key, which sets a write still
    // waiting apart from an empty object that was written.
    ordered_json stored() const {
        const std::optional<QString> text = prefs_->getString(TrackPlaces::key);
        return text ? ordered_json::parse(text->toStdString()) : ordered_json(nullptr);
    }
    void store(const QString& text) { runTask(prefs_->setString(TrackPlaces::key, text)); }
    void store(const ordered_json& value) { store(QString::fromStdString(value.dump())); }

    QTemporaryDir dir_;
    std::unique_ptr<app::Preferences> prefs_;
    FakeClock clock_;
};

TEST_F(TrackPlacesTest, OnlyPlacesAwayFromBothEndsAreKept) {
    struct Case {
        const char* what;
        ks::Duration length;
        ks::Duration at;
        std::optional<ks::Duration> kept;
    };
    // A place counts from exactly 1 s in, and is dropped close to the end: with 240 s, 236.999999
    // s is kept and 238 s is not. A length of 0 means unknown, so the end rule cannot apply.
    const std::vector<Case> cases{
        {"half a second in", 240s, 500ms, std::nullopt},
        {"exactly one second in", 240s, 1s, 1s},
        {"just under one second in", 240s, 999'999us, std::nullopt},
        {"one and a half seconds in", 240s, 1500ms, 1500ms},
        {"at 3:58 of 4:00", 240s, 238s, std::nullopt},
        {"just over 3 s before the end", 240s, 236'999'999us, 236'999'999us},
        {"ten seconds into a track of unknown length", 0s, 10s, 10s},
    };
    TrackPlaces places(*prefs_, clock_);
    for (const Case& c : cases) {
        const ks::Track t = trackOf(QString::fromLatin1(c.what), c.length);
        places.keep(t, 60s); // a place from before, which a stop near an end drops
        places.keep(t, c.at);
        EXPECT_EQ(places.placeOf(t), c.kept) << c.what;
    }
}

TEST_F(TrackPlacesTest, TheTwoThousandAndFirstPlaceDropsTheOldest) {
    TrackPlaces places(*prefs_, clock_);
    // The loop runs from 0 to 2000 inclusive, so 2,001 tracks are kept and t0 has to go. The clock
    // moves 1 ms each time, which gives every place its own age.
    for (int i = 0; i <= 2000; ++i) {
        places.keep(trackOf(QStringLiteral("t%1").arg(i)), 10s);
        clock_.advance(1);
    }
    EXPECT_EQ(places.places().size(), 2000u);
    EXPECT_FALSE(places.placeOf(trackOf(QStringLiteral("t0"))));
    places.keep(trackOf(QStringLiteral("t1")), 20s);
    places.keep(trackOf(QStringLiteral("t2001")), 20s);
    EXPECT_EQ(places.placeOf(trackOf(QStringLiteral("t1"))), 20s) << "kept again, it became the newest";
    EXPECT_FALSE(places.placeOf(trackOf(QStringLiteral("t2"))));
}

TEST_F(TrackPlacesTest, PlacesAreWrittenTwoSecondsAfterTheLastChangeAndReadBackInKeptOrder) {
    TrackPlaces places(*prefs_, clock_);
    places.keep(trackOf(QStringLiteral("b")), 90'500'700us);
    clock_.advance(1000);
    places.keep(trackOf(QStringLiteral("a")), 30s);
    // This is 1,999 ms after the second change but 2,999 ms after the first. A wait that the
    // second change did not restart would have written by now.
    clock_.advance(1999);
    EXPECT_TRUE(stored().is_null());
    clock_.advance(1);
    const ordered_json written = stored();
    ASSERT_TRUE(written.is_object());
    // The position 90.5007 s is stored as 90500, without the part below a millisecond. Comparing
    // the dumped text checks the order as well: b was kept 3,000 ms ago and a 2,000 ms ago.
    EXPECT_EQ(written.dump(), (ordered_json{{"b", {90500, clock_.nowMs() - 3000}}, {"a", {30000, clock_.nowMs() - 2000}}}.dump()));

    // A stop in the first second of a track without a place changes nothing, so writes nothing.
    places.keep(trackOf(QStringLiteral("c")), 200ms);
    EXPECT_FALSE(places.writePending());
    places.keep(trackOf(QStringLiteral("a")), 200ms);
    EXPECT_TRUE(places.writePending());
    places.flush();
    EXPECT_FALSE(places.writePending());
    EXPECT_EQ(stored().size(), 1u);

    // The object lists the newer place first, so the order found after reading must come from the
    // second number of each pair and not from the order in the text.
    ordered_json shuffled = ordered_json::object();
    shuffled["late"] = {5000, 300};
    shuffled["early"] = {6000, 100};
    store(shuffled);
    TrackPlaces read(*prefs_, clock_);
    read.read();
    ASSERT_EQ(read.places().size(), 2u);
    EXPECT_EQ(read.places().begin()->first, QStringLiteral("early"));
    EXPECT_EQ(read.placeOf(trackOf(QStringLiteral("late"))), 5s);
}

TEST_F(TrackPlacesTest, AValueThatIsNotTwoNumbersEndsTheReadingWithWhatCameBefore) {
    LogCapture lines;
    // The entry b has one number where two are needed. The well-formed c after it is lost too,
    // since reading stops there.
    const QString text = QStringLiteral(R"({"a":[5000,100],"b":[7000],"c":[8000,300]})");
    store(text);
    TrackPlaces places(*prefs_, clock_);
    places.read();
    EXPECT_TRUE(lines.contains(QStringLiteral("track places read failed: ")));
    EXPECT_EQ(places.placeOf(trackOf(QStringLiteral("a"))), 5s);
    EXPECT_FALSE(places.placeOf(trackOf(QStringLiteral("c"))));
    EXPECT_EQ(prefs_->getString(TrackPlaces::key + QStringLiteral(".bad")), text) << "the damaged value is kept aside";
}

} // namespace
} // namespace kstest
