/*
 * Pins down how small app stores behave: artist splits and the library filter, which persist
 * through Preferences, and ratings, notices and track selection, which are driven in memory. The
 * persistent tests use a preferences file in a temporary folder and check both the store's answers
 * and what is left under its key. Such a store takes up its sources before a test changes it,
 * because the keys are derived from them. Lambdas counting the changed signal show which calls
 * announce themselves.
 */
#include "app/state/artist_splits.h"
#include "app/state/library_filter.h"
#include "app/state/notices.h"
#include "app/state/preferences.h"
#include "app/state/ratings_store.h"
#include "app/state/track_selection.h"

#include "tests/support/fake_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

using app::ArtistSplit;
using app::ArtistSplits;
using app::Preferences;
using app::SourceIds;
using app::SplitName;
using kstest::runTask;
using nlohmann::ordered_json;

namespace {

// The tests call this before building Preferences on the same path. Leaving the scope closes the
// QFile, which flushes the text to disk. A failed ASSERT_TRUE returns from this helper alone; the
// calling test carries on.
void writeStorePreferences(const QString& path, const ordered_json& values) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(values.dump()));
}

// Maps the short prefix that ids carry in memory to the name that preference keys carry: the
// decision for s~x is stored as entry x under artists.split.plex:m1.
SourceIds sources() {
    SourceIds ids;
    ids[QStringLiteral("s")] = QStringLiteral("plex:m1");
    ids[QStringLiteral("s2")] = QStringLiteral("jellyfin:j");
    return ids;
}

} // namespace

// fromJson gets the source prefix and the bare artist id separately and puts the prefix on the
// artist, library and part ids: s with a1 gives s~a1. Fewer than two usable parts make no split,
// so the result is nullopt.
TEST(ArtistSplitsRead, storedDecisionsAreReadPerSourceAndBadOnesSkipped) {
    struct Case {
        const char* name;
        ordered_json value;
        std::optional<ArtistSplit> read;
    };
    // In the third row four parts go in and two come out: the one named 1 and the bare text B are
    // dropped, while the one with id 7 keeps its name and loses its id.
    const Case cases[] = {
        {"two names, one an artist", {{"name", "A & B"}, {"library", "lib"}, {"names", {{{"name", "A"}, {"id", "a1"}}, {{"name", "B"}}}}},
         ArtistSplit{"s~x", "A & B", "s~lib", {SplitName{"A", QStringLiteral("s~a1")}, SplitName{"B", std::nullopt}}}},
        {"one name only", {{"name", "A"}, {"library", "lib"}, {"names", {{{"name", "A"}}}}}, std::nullopt},
        {"a part without a text name is skipped",
         {{"name", "A & B"}, {"library", "lib"}, {"names", {{{"name", 1}}, {{"name", "A"}}, "B", {{"name", "B"}, {"id", 7}}}}},
         ArtistSplit{"s~x", "A & B", "s~lib", {SplitName{"A", std::nullopt}, SplitName{"B", std::nullopt}}}},
        {"no library", {{"name", "A & B"}, {"names", ordered_json::array()}}, std::nullopt},
        {"not an object", "A & B", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArtistSplits::fromJson(QStringLiteral("s"), QStringLiteral("x"), c.value), c.read);
    }
}

TEST(ArtistSplitsRead, useSourcesRereadsOnlyForNewSourcesAndLogsUnreadableOnes) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    const ordered_json split = {{"name", "A & B"}, {"library", "lib"}, {"names", {{{"name", "A"}}, {{"name", "B"}}}}};
    // The stored value is a string that itself contains JSON, hence the inner dump(). Entry y is
    // the number 3, which is no decision and is passed over without spoiling x beside it.
    writeStorePreferences(path, {{"artists.split.plex:m1", ordered_json{{"x", split}, {"y", 3}}.dump()},
                            {"artists.split.jellyfin:j", "[oops"}});
    Preferences preferences(path);
    ArtistSplits splits(&preferences);
    int notified = 0;
    QObject::connect(&splits, &ArtistSplits::changed, [&] { ++notified; });
    splits.useSources(sources());
    ASSERT_EQ(splits.all().size(), 1u);
    EXPECT_EQ(splits.all().at(QStringLiteral("s~x")).names.size(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("artist splits for jellyfin:j unreadable: not JSON")));

    // The same sources again read nothing: a decision added to the file meanwhile stays unseen.
    runTask(preferences.remove(QStringLiteral("artists.split.plex:m1")));
    // The key is gone by now, so a fresh read would empty the map. A size that stays 1 shows that
    // an unchanged set of sources skips the reading.
    splits.useSources(sources());
    EXPECT_EQ(splits.all().size(), 1u);
    SourceIds other;
    other[QStringLiteral("s")] = QStringLiteral("plex:m1");
    // Dropping s2 makes the set differ, which triggers the read that was skipped before; it finds
    // no key for plex:m1 and leaves nothing. The count of 0 below shows that loading does not emit
    // changed, even when it empties the map.
    splits.useSources(other);
    EXPECT_TRUE(splits.all().empty());
    EXPECT_EQ(notified, 0);
}

TEST(ArtistSplitsWrite, aDecisionIsStoredUnderItsSourceAndTheKeyGoesWithTheLastOne) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    Preferences preferences(path);
    ArtistSplits splits(&preferences);
    splits.useSources(sources());
    int notified = 0;
    QObject::connect(&splits, &ArtistSplits::changed, [&] { ++notified; });

    // The prefix s2 selects the key for jellyfin:j and is stripped from the artist, library and
    // part ids on the way to disk. A part without an artist is written without an id field.
    const ArtistSplit decision{"s2~x", "A & B", "s2~lib", {SplitName{"A", QStringLiteral("s2~a1")}, SplitName{"B", std::nullopt}}};
    runTask(splits.set(decision));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(preferences.getString(QStringLiteral("artists.split.jellyfin:j")),
              QStringLiteral(R"({"x":{"name":"A & B","library":"lib","names":[{"name":"A","id":"a1"},{"name":"B"}]}})"));

    Preferences reopened(path);
    ArtistSplits again(&reopened);
    again.useSources(sources());
    EXPECT_EQ(again.all().at(QStringLiteral("s2~x")), decision);

    runTask(splits.remove(QStringLiteral("s2~x")));
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(preferences.contains(QStringLiteral("artists.split.jellyfin:j")));
}

TEST(RatingsStore, aRatingShowsAtOnceAndKeepsWhatTheSourceApplied) {
    kstest::FakeBackend source;
    ks::Track t;
    t.id = QStringLiteral("t1");
    source.allTracks = {t};
    app::RatingsStore ratings;
    int notified = 0;
    QObject::connect(&ratings, &app::RatingsStore::changed, [&] { ++notified; });

    EXPECT_EQ(ratings.ratingOf(QStringLiteral("t1")), 0.0);
    EXPECT_EQ(ratings.ratingOf(QStringLiteral("t1"), 6.0), 6.0);
    source.holdAnswers();
    // The call runs up to the held answer without being awaited, which is why 14 is visible on the
    // next line. The requested value shows unclamped until the source replies; the reply then
    // replaces it with 10 and signals a second time.
    auto task = ratings.set(source, QStringLiteral("t1"), 14.0);
    EXPECT_EQ(ratings.ratingOf(QStringLiteral("t1")), 14.0);
    EXPECT_EQ(notified, 1);
    source.releaseAnswers();
    runTask(std::move(task));
    EXPECT_EQ(ratings.ratingOf(QStringLiteral("t1")), 10.0); // the source keeps 0 to 10
    EXPECT_EQ(notified, 2);

    ratings.clear();
    EXPECT_EQ(ratings.ratingOf(QStringLiteral("t1"), 3.0), 3.0);
    EXPECT_EQ(notified, 3);
}

TEST(RatingsStore, aRefusedRatingIsUndoneOnlyWhileNoNewerOneCameIn) {
    kstest::FakeBackend source;
    ks::Track t;
    t.id = QStringLiteral("t1");
    source.allTracks = {t};
    app::RatingsStore ratings;

    // Refused alone: the old state comes back (here: none) and the refusal reaches the caller.
    source.failOn(QStringLiteral("setRating"), QStringLiteral("Ratings are read-only here."), 1);
    EXPECT_EQ(kstest::failureOf(ratings.set(source, QStringLiteral("t1"), 4.0)), QStringLiteral("Ratings are read-only here."));
    // Asked through holds() because ratingOf() would answer 0 for a missing entry as well as for a
    // stored 0.
    EXPECT_FALSE(ratings.holds(QStringLiteral("t1")));

    // Two quick ratings, the first refused after the second was stored: the second stays.
    source.holdAnswers();
    source.failOn(QStringLiteral("setRating"), QStringLiteral("Busy."), 1);
    // Both calls start while answers are held, so the store goes from nothing to 4 to 8 before the
    // first refusal arrives. Restoring the state from before the first call would wipe out the 8,
    // so the undo has to notice that a newer rating has taken its place.
    auto first = ratings.set(source, QStringLiteral("t1"), 4.0);
    auto second = ratings.set(source, QStringLiteral("t1"), 8.0);
    source.releaseAnswers();
    EXPECT_EQ(kstest::failureOf(std::move(first)), QStringLiteral("Busy."));
    runTask(std::move(second));
    EXPECT_EQ(ratings.ratingOf(QStringLiteral("t1")), 8.0);
}

TEST(LibraryFilter, aScopeTakesItsStoredSelectionAndEmptyMeansAll) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    writeStorePreferences(path, {{"libraries.selected.folders", ordered_json::array({"l2", "l1"})},
                            {"libraries.selected.plex:m1", ordered_json::array()}});
    Preferences preferences(path);
    app::LibraryFilter filter(&preferences);
    int notified = 0;
    QObject::connect(&filter, &app::LibraryFilter::changed, [&] { ++notified; });

    filter.useSource(QStringLiteral("folders"));
    EXPECT_EQ(filter.filterKey(), QStringLiteral("folders"));
    ASSERT_TRUE(filter.selected());
    EXPECT_EQ(filter.selected()->items(), (QStringList{"l2", "l1"}));
    EXPECT_EQ(notified, 0);
    // An empty stored list reads as nullopt, meaning no narrowing, the same answer as for the
    // scope without a key below. Taking up the first scope signalled nothing; this switch signals
    // once.
    filter.useSource(QStringLiteral("plex:m1"), true);
    EXPECT_EQ(filter.selected(), std::nullopt);
    EXPECT_EQ(filter.known(), std::nullopt);
    EXPECT_EQ(notified, 1);
    filter.useSource(QStringLiteral("never"));
    EXPECT_EQ(filter.selected(), std::nullopt);
}

TEST(Notices, aNoticeSaidBeforeAnyListenerWaitsForTheFirstOneInOrderAndTheWorkingIndicatorDoesNot) {
    app::Notices notices;
    notices.say(QStringLiteral("Kept one."));
    notices.working(QStringLiteral("Scanning"));
    notices.say(QStringLiteral("Kept two."));
    QStringList said;
    QList<std::optional<QString>> working;
    QObject::connect(&notices, &app::Notices::notice, [&](const QString& text) { said.append(text); });
    QObject::connect(&notices, &app::Notices::workingChanged, [&](const std::optional<QString>& text) { working.append(text); });
    // Said before the kept ones are handed over: it comes after them.
    notices.say(QStringLiteral("Said meanwhile."));
    // The kept texts are handed over from the event loop, not inside connect(), so events must run
    // before the order can be checked. A text said in between has to queue behind them; delivered
    // at once, it would come first.
    QCoreApplication::processEvents();
    EXPECT_EQ(said, (QStringList{"Kept one.", "Kept two.", "Said meanwhile."}));
    EXPECT_TRUE(notices.kept().isEmpty());

    notices.say(QStringLiteral("Can’t reach Home."));
    notices.working(QStringLiteral("Scanning"));
    notices.working(std::nullopt);
    EXPECT_EQ(said.last(), QStringLiteral("Can’t reach Home."));
    EXPECT_EQ(working, (QList<std::optional<QString>>{QStringLiteral("Scanning"), std::nullopt}));

    // A later listener hears only what is said from then on.
    QStringList later;
    QObject::connect(&notices, &app::Notices::notice, [&](const QString& text) { later.append(text); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(later.isEmpty());
}

TEST(TrackSelection, onlySelectsOneTrackAndAnchorsThere) {
    app::TrackSelection selection;
    selection.ids = {QStringLiteral("a"), QStringLiteral("b")};
    selection.only(QStringLiteral("c"));
    EXPECT_EQ(selection.ids, QSet<QString>{QStringLiteral("c")});
    EXPECT_EQ(selection.anchor, QStringLiteral("c"));
}

namespace {

ks::Track trackWithId(const QString& id) {
    ks::Track t;
    t.id = id;
    return t;
}

QList<ks::Track> tracksNumbered(int count) {
    QList<ks::Track> tracks;
    for (int i = 1; i <= count; ++i) tracks.append(trackWithId(QString::number(i)));
    return tracks;
}

QSet<QString> numbered(int from, int to) {
    QSet<QString> ids;
    for (int i = from; i <= to; ++i) ids.insert(QString::number(i));
    return ids;
}

} // namespace

TEST(TrackSelection, clicksSelectRangesTogglesAndSingleTracks) {
    const QList<ks::Track> shown = tracksNumbered(10);
    app::TrackSelection selection;
    // click() takes the list as shown, the track, a toggle flag and a range flag. This plain click
    // selects 3 and anchors there. The range click on 7 fills 3 to 7 and leaves the anchor alone,
    // so the next range, up to 9, starts at 3 again.
    selection.click(shown, shown[2]);
    selection.click(shown, shown[6], false, true);
    EXPECT_EQ(selection.ids, numbered(3, 7));
    EXPECT_EQ(selection.anchor, QStringLiteral("3"));
    selection.click(shown, shown[8], true, true);
    EXPECT_EQ(selection.ids, numbered(3, 9));
    selection.click(shown, shown[4]);
    EXPECT_EQ(selection.ids, numbered(5, 5));
    // Toggling 6 on gives 5 and 6; toggling 5 off leaves 6. The anchor follows the last toggled
    // track even when that track has just been deselected, hence anchor 5 with 6 selected.
    selection.click(shown, shown[5], true);
    selection.click(shown, shown[4], true);
    EXPECT_EQ(selection.ids, numbered(6, 6));
    EXPECT_EQ(selection.anchor, QStringLiteral("5"));
    EXPECT_EQ(selection.of(shown).size(), 1);

    selection.clear();
    selection.click(shown, shown[3], false, true); // no anchor: a plain click
    EXPECT_EQ(selection.ids, numbered(4, 4));
    selection.click(shown, trackWithId(QStringLiteral("gone")), false, true); // not shown: selected alone
    EXPECT_EQ(selection.ids, QSet<QString>{QStringLiteral("gone")});
    selection.selectAll(shown);
    EXPECT_EQ(selection.ids.size(), 11);
}

TEST(LibraryFilter, choosingAndTogglingLibrariesKeepsTheSortedSelectionOrNone) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    Preferences preferences(path);
    app::LibraryFilter filter(&preferences);
    filter.useSource(QStringLiteral("folders"));
    int notified = 0;
    QObject::connect(&filter, &app::LibraryFilter::changed, [&] { ++notified; });
    const ks::Library a{QStringLiteral("f~b"), QStringLiteral("A")}, b{QStringLiteral("f~a"), QStringLiteral("B")},
        c{QStringLiteral("f~c"), QStringLiteral("C")};
    const QList<ks::Library> all{a, b, c};
    const QString key = QStringLiteral("libraries.selected.folders");

    filter.only({a, b, ks::Library{QStringLiteral("f~gone"), {}}}, all);
    EXPECT_EQ(preferences.getStringList(key), (QStringList{"f~a", "f~b"}));
    EXPECT_FALSE(filter.isSelected(c));
    // Adding the one missing library makes the selection cover everything, which is kept as no key
    // at all instead of a full list.
    filter.toggle(c, all);
    EXPECT_FALSE(preferences.contains(key));
    EXPECT_TRUE(filter.isSelected(c));
    filter.only({ks::Library{QStringLiteral("f~gone"), {}}}, all); // nothing among all: no change
    EXPECT_EQ(notified, 2);

    // With everything selected, toggling starts from the full list: taking away a leaves f~a and
    // f~c, taking away b leaves f~c. Removing that one too is declined without a signal, since an
    // empty list would read as everything.
    filter.toggle(a, all);
    filter.toggle(b, all);
    EXPECT_EQ(preferences.getStringList(key), QStringList{"f~c"});
    filter.toggle(c, all); // the last shown library stays
    EXPECT_EQ(preferences.getStringList(key), QStringList{"f~c"});
    EXPECT_EQ(notified, 4);
    filter.selectAll();
    EXPECT_FALSE(preferences.contains(key));
    EXPECT_EQ(notified, 5);
    filter.selectAll();
    EXPECT_EQ(notified, 5);
}

TEST(LibraryFilter, reconcileShowsTheLibrariesOfASourceThatCameBack) {
    kstest::TempAppSupport support;
    Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    app::LibraryFilter filter(&preferences);
    filter.useSource(QStringLiteral("folders"));
    const ks::Library local{QStringLiteral("f~1"), {}}, other{QStringLiteral("f~2"), {}}, s1{QStringLiteral("s~1"), {}},
        s2{QStringLiteral("s~2"), {}};
    filter.only({local}, {local, other});
    int notified = 0;
    QObject::connect(&filter, &app::LibraryFilter::changed, [&] { ++notified; });

    filter.reconcile({local, other}, {QStringLiteral("f")});
    // Source s appears here for the first time, so s~1 and s~2 join the selection: f~1 plus two
    // makes 3. f~2 stays out, because its source was reachable before and the library had been
    // left unselected. The additions do not emit changed.
    filter.reconcile({local, other, s1, s2}, {QStringLiteral("f"), QStringLiteral("s")});
    ASSERT_TRUE(filter.selected());
    EXPECT_EQ(filter.selected()->size(), 3);
    EXPECT_TRUE(filter.isSelected(s1) && filter.isSelected(s2));
    EXPECT_EQ(notified, 0);

    // A selection that shows nothing while none of its sources is reachable becomes every library.
    filter.only({s1}, {local, other, s1, s2});
    // The selection is just s~1, whose source is not in the reachable set, so neither library
    // shown would match. The filter gives up the narrowing and erases its key.
    filter.reconcile({local, other}, {QStringLiteral("f")});
    EXPECT_EQ(filter.selected(), std::nullopt);
    EXPECT_FALSE(preferences.contains(QStringLiteral("libraries.selected.folders")));
}

TEST(ArtistSplitsChange, undoMovesAndNamingKeepTheStoredDecisionsInStep) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    // Unreadable text is copied to a key ending in .bad when the sources are taken up. The later
    // set() calls write over the original key, so the copy is what preserves the text, and it
    // outlives the last undo.
    writeStorePreferences(path, {{"artists.split.plex:m1", "[oops"}});
    Preferences preferences(path);
    ArtistSplits splits(&preferences);
    splits.useSources(sources());
    EXPECT_EQ(preferences.getString(QStringLiteral("artists.split.plex:m1.bad")), QStringLiteral("[oops"));
    int notified = 0;
    QObject::connect(&splits, &ArtistSplits::changed, [&] { ++notified; });

    const ArtistSplit first{"s~x", "A & B", "s~lib", {SplitName{"A", QStringLiteral("s~a1")}, SplitName{"B", std::nullopt}}};
    const ArtistSplit second{"s~y", "B & C", "s~lib", {SplitName{"b", std::nullopt}, SplitName{"C", std::nullopt}}};
    runTask(splits.set(first));
    runTask(splits.set(second));
    runTask(splits.set(first)); // equal: nothing
    EXPECT_EQ(notified, 2);
    // A part without an artist id gets one derived from its library and its lower-cased name, so B
    // in the first decision and b in the second share this id and naming() finds both.
    const QString madeUpB = QStringLiteral("s~@split:lib:b");
    EXPECT_EQ(splits.naming(madeUpB).size(), 2);
    EXPECT_EQ(splits.naming(QStringLiteral("s~a1")).size(), 1);
    EXPECT_TRUE(splits.isSplit(QStringLiteral("s~x")));

    // Renaming the made-up B renames that part in both decisions.
    runTask(splits.moveArtist(madeUpB, QStringLiteral("s~@split:lib:bee"), QStringLiteral("Bee")));
    EXPECT_EQ(splits.all().at(QStringLiteral("s~x")).names[1].name, QStringLiteral("Bee"));
    EXPECT_EQ(splits.all().at(QStringLiteral("s~y")).names[0].name, QStringLiteral("Bee"));
    EXPECT_EQ(notified, 3);

    // Moving x onto y, which has a decision: y's stays and x's goes.
    runTask(splits.moveArtist(QStringLiteral("s~x"), QStringLiteral("s~y"), QStringLiteral("Y")));
    EXPECT_EQ(splits.all().size(), 1u);
    EXPECT_EQ(splits.all().at(QStringLiteral("s~y")).name, QStringLiteral("B & C"));

    runTask(splits.undo({QStringLiteral("s~nope")}));
    EXPECT_EQ(notified, 4);
    runTask(splits.undo({QStringLiteral("s~y")}));
    EXPECT_EQ(notified, 5);
    EXPECT_FALSE(preferences.contains(QStringLiteral("artists.split.plex:m1")));
    EXPECT_EQ(preferences.getString(QStringLiteral("artists.split.plex:m1.bad")), QStringLiteral("[oops"));
}
