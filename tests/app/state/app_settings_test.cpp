/*
 * Runs AppSettings against a real preferences file in a temporary folder and checks what its
 * setters leave in memory, what they write to disk and how often they announce a change. Most
 * tests build a Fixture, run a setter's coroutine to its end with runTask, then compare the
 * getters, the notification count and the flushed, freshly parsed file with expected values. The
 * load tests go the other way: they seed the file with JSON, load it and check the getters. Order
 * matters in both directions, because a seed must be on disk before Preferences opens it, and a
 * count means something only from the moment the listener is connected. Table tests that need
 * settings build a new Fixture for each row, so no row sees what another one wrote.
 */
#include "app/state/app_settings.h"
#include "app/state/preferences.h"

#include "ks_core/base/error.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using app::AppSettings;
using app::Preferences;
using kstest::failureOf;
using kstest::runTask;
using nlohmann::ordered_json;
using namespace app;

namespace {

// The settings over a real preferences file, with a count of their notifications.
struct Fixture {
    // The order of these members matters: the path comes from the folder and the preferences from
    // the path. Destruction runs backwards, so the settings go before the Preferences they point
    // to, and the folder goes last.
    kstest::TempAppSupport support;
    QString path = support.filePath(QStringLiteral("preferences.json"));
    // Held by pointer so that the constructor can replace it once a seed file has been written.
    std::unique_ptr<Preferences> preferences = std::make_unique<Preferences>(path);
    AppSettings settings;
    int notified = 0;

    // Seeds the file directly and not through setters, so a test can store unknown names, wrong
    // types and values out of range. With an empty object no file is written, and the settings
    // load from a path where nothing exists yet.
    explicit Fixture(const ordered_json& stored = ordered_json::object()) {
        if (!stored.empty()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(stored.dump()));
            file.close();
            // The Preferences made by the member initializer was opened before the seed existed,
            // so another one is opened on the same path to read it.
            preferences = std::make_unique<Preferences>(path);
        }
        // The settings keep a pointer to the Preferences they load from, so this must come after
        // the replacement above; loading earlier would leave them pointing at a destroyed object.
        settings.load(*preferences);
        // Connected after the load, whose own notification would otherwise be counted. Tests
        // therefore start from zero and count just what they cause themselves.
        QObject::connect(&settings, &AppSettings::changed, [this] { ++notified; });
    }

    // What the file holds now, read back as another reader would, without the mark that every
    // load leaves ("tracks.columns.rating"): what the setters and the load rules wrote.
    ordered_json file() const {
        // Tests that care about the mark itself call wholeFile() instead. Erasing a key that is
        // absent does nothing, so this also works when the file is missing.
        ordered_json all = wholeFile();
        all.erase("tracks.columns.rating");
        return all;
    }
    // Flushes first, so that a write still waiting in Preferences is on disk before the file is
    // read. A file that cannot be opened counts as an empty object, while malformed JSON makes the
    // parse throw and fails the test.
    ordered_json wholeFile() const {
        EXPECT_TRUE(preferences->flush());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return ordered_json::object();
        const QByteArray bytes = file.readAll();
        return ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    }
    // Settings loaded afresh from what the file holds, as at the next start.
    struct Restart {
        // Declared before the settings so that it is destroyed after them. Both sit on the heap,
        // so the pointer the settings hold stays valid when a Restart is moved.
        std::unique_ptr<Preferences> preferences;
        std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>();
    };
    // Leaves the fixture's own settings in use and opens a second Preferences on the same path.
    // Without the flush the new one could read an older state of the file.
    Restart restarted() const {
        EXPECT_TRUE(preferences->flush());
        // The aggregate initializer names just the preferences; the settings come from their
        // default member initializer and are loaded on the next line.
        Restart restart{std::make_unique<Preferences>(path)};
        restart.settings->load(*restart.preferences);
        return restart;
    }
};

// Builds the array explicitly, because nlohmann's brace rules depend on the content: an empty
// brace list becomes null, and a list of pairs that start with a string becomes an object.
ordered_json texts(std::initializer_list<const char*> items) {
    ordered_json list = ordered_json::array();
    for (const char* item : items) list.push_back(item);
    return list;
}

// One row of the setter table: a call, the complete content expected in the file afterwards, and
// the expected count of notifications.
struct SetterCase {
    const char* name;
    // Returns the setter's task without waiting for it; the test loop runs it to completion.
    std::function<QCoro::Task<void>(AppSettings&)> act;
    ordered_json written; // key to stored value, every key the setter writes
    // Zero occurs for two reasons: a guarded setter found nothing to change and wrote nothing, or
    // a silent setter such as the one for bounds or card size wrote its key without notifying.
    int notifications;
};

} // namespace

// The whole file is compared, not just the key of interest, so a setter that writes a key too many
// or leaves one out fails its row.
TEST(AppSettingsSetters, eachFamilyWritesItsKeyInItsStoredFormAndNotifiesAsItShould) {
    // Some rows expect a corrected value, not the argument. Ports from 1024 to 65535 are kept,
    // while 1023 and 65536 are both stored as 47812; speed 9 is clamped to 5. Bounds are stored as
    // left, top, width and height, so the corners (10, 20) and (110, 70) give 100.0 and 50.0 as
    // the last two texts.
    const SetterCase cases[] = {
        {"bool", [](AppSettings& s) { return s.setCloseToTray(true); }, {{"window.closeToTray", true}}, 1},
        {"bool false", [](AppSettings& s) { return s.setFileManagerEntry(false); }, {{"shell.openWith", false}}, 1},
        {"enum by name", [](AppSettings& s) { return s.setOpenFileView(OpenFileView::last); }, {{"openFile.view", "last"}}, 1},
        {"enum with a keyword name", [](AppSettings& s) { return s.setAnalyzerPeaks(PeakHold::long_); },
         {{"sidebar.analyzer.peaks", "long"}}, 1},
        {"stream quality", [](AppSettings& s) { return s.setRemoteQuality(ks::StreamQuality::low); },
         {{"quality.remote", "low"}}, 1},
        {"codec", [](AppSettings& s) { return s.setTranscodeCodec(ks::StreamCodec::mp3); }, {{"quality.codec", "mp3"}}, 1},
        {"int", [](AppSettings& s) { return s.setAnalyzerBands(64); }, {{"sidebar.analyzer.bands", 64}}, 1},
        {"text unchanged", [](AppSettings& s) { return s.setMiniDisplay(QStringLiteral("\\\\.\\DISPLAY2")); },
         {{"mini.display", "\\\\.\\DISPLAY2"}}, 1},
        {"source mode", [](AppSettings& s) { return s.setSourceMode(QString()); }, {{"source.mode", ""}}, 1},
        {"hidden set", [](AppSettings& s) { return s.setPlaybarShows(PlaybarButton::lyrics, false); },
         {{"playbar.hidden", texts({"lyrics"})}}, 1},
        {"ordered list", [](AppSettings& s) { return s.setHomeOrder({HomeSection::random, HomeSection::added}); },
         {{"home.order", texts({"random", "added"})}}, 1},
        {"guarded set", [](AppSettings& s) { return s.setHasComposers(QStringLiteral("subsonic:x:bob"), true); },
         {{"composers.sources", texts({"subsonic:x:bob"})}}, 1},
        {"guarded set unchanged", [](AppSettings& s) { return s.setHasComposers(QStringLiteral("folders"), false); },
         ordered_json::object(), 0},
        {"book library", [](AppSettings& s) { return s.setBookLibrary(QStringLiteral("s~7"), true); },
         {{"books.libraries", texts({"s~7"})}}, 1},
        {"loudness, four keys", [](AppSettings& s) { return s.setLoudness({false, true, -3.5, false}); },
         {{"loudness.on", false}, {"loudness.byAlbum", true}, {"loudness.preamp", -3.5}, {"loudness.preventClipping", false}},
         1},
        {"loudness preamp stays a double", [](AppSettings& s) { return s.setLoudness({true, false, 2.0, true}); },
         {{"loudness.on", true}, {"loudness.byAlbum", false}, {"loudness.preamp", 2.0}, {"loudness.preventClipping", true}},
         1},
        {"port in range", [](AppSettings& s) { return s.setRemotePort(1024); }, {{"commands.remote.port", 1024}}, 1},
        {"port at the top", [](AppSettings& s) { return s.setRemotePort(65535); }, {{"commands.remote.port", 65535}}, 1},
        {"port 1023", [](AppSettings& s) { return s.setRemotePort(1023); }, {{"commands.remote.port", 47812}}, 1},
        {"port 65536", [](AppSettings& s) { return s.setRemotePort(65536); }, {{"commands.remote.port", 47812}}, 1},
        {"visualizer speed clamped", [](AppSettings& s) { return s.setVisualizerSpeed(9); }, {{"visualizer.speed", 5}}, 1},
        {"mini mode, two keys", [](AppSettings& s) { return s.setMiniMode(MiniPlayerMode::auto_); },
         {{"mini.mode", "auto"}, {"mini.lastMode", "always"}}, 1},
        {"mini mode unchanged", [](AppSettings& s) { return s.setMiniMode(MiniPlayerMode::off); }, ordered_json::object(), 0},
        {"bounds as shortest decimals", [](AppSettings& s) { return s.setTagSheetBounds(QRectF(QPointF(10, 20), QPointF(110, 70))); },
         {{"tagSheet.bounds", texts({"10.0", "20.0", "100.0", "50.0"})}}, 0},
        {"bounds with fractions", [](AppSettings& s) { return s.setTagSheetBounds(QRectF(-0.5, 37.5, 0.25, 1e21)); },
         {{"tagSheet.bounds", texts({"-0.5", "37.5", "0.25", "1e+21"})}}, 0},
        {"mini position", [](AppSettings& s) { return s.setMiniPosition(QPointF(1920, 12.25)); },
         {{"mini.position", texts({"1920.0", "12.25"})}}, 0},
        {"key map as JSON text", [](AppSettings& s) {
             // The key map is stored as one string that holds JSON, not as a nested object. A
             // command with no shortcuts stays in it as an empty list, and the commands keep the
             // order in which they were added here.
             Keymap keymap;
             keymap[QStringLiteral("play")] = {QStringLiteral("Ctrl+P")};
             keymap[QStringLiteral("next")] = {};
             return s.setKeymap(keymap);
         },
         {{"commands.keymap", R"({"play":["Ctrl+P"],"next":[]})"}}, 1},
        {"preset folders as JSON text", [](AppSettings& s) {
             // The preset is placed in "f1" although the list of folders is empty; the placement
             // is stored as given.
             return s.setMilkdropFolders(PresetFolders::fromJson({{"folders", ordered_json::array()}, {"placed", {{"a.milk", "f1"}}}}));
         },
         {{"visualizer.milkdrop.favoriteFolders", R"({"folders":[],"placed":{"a.milk":"f1"}})"}}, 1},
        {"preset folders unchanged", [](AppSettings& s) { return s.setMilkdropFolders(s.milkdropFolders()); },
         ordered_json::object(), 0},
        {"bulk set", [](AppSettings& s) { return s.setMilkdropFavorites({QStringLiteral("b"), QStringLiteral("a")}, true); },
         {{"visualizer.milkdrop.favorites", texts({"b", "a"})}}, 1},
        {"presets tab unchanged", [](AppSettings& s) { return s.setMilkdropPresetsTab(QStringLiteral("all")); },
         ordered_json::object(), 0},
        {"grid notifies and keeps no property", [](AppSettings& s) { return s.setGrid(QStringLiteral("tracks"), true); },
         {{"view.tracks.grid", true}}, 1},
        {"last view", [](AppSettings& s) { return s.setLastView(StartView::genres); }, {{"startup.lastView", "genres"}}, 0},
        {"card size", [](AppSettings& s) { return s.setCardSize(200); }, {{"view.albums.cardSize", 200.0}}, 0},
        {"suggest offer", [](AppSettings& s) { return s.hideSuggestOffer(); }, {{"suggestions.offerHidden", true}}, 1},
        {"update time in whole milliseconds", [](AppSettings& s) {
             // The last three digits are not zero, so rounding to whole seconds would show, and
             // the value does not fit in 32 bits.
             return s.setUpdateCheckedAt(QDateTime::fromMSecsSinceEpoch(1700000000123));
         },
         {{"updates.checkedAt", 1700000000123}}, 1},
        {"tag sheet columns", [](AppSettings& s) { return s.setTagSheetColumns(QStringList{QStringLiteral("title")}); },
         {{"tagSheet.columns", texts({"title"})}}, 1},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The task has to finish before the count and the file are read.
        runTask(c.act(f.settings));
        EXPECT_EQ(f.notified, c.notifications);
        // A row that expects an empty object proves that the setter wrote nothing at all.
        EXPECT_EQ(f.file(), c.written) << f.file().dump();
    }
}

// A setter that corrects its argument must keep the corrected value in memory as well; otherwise
// the running program and the next start would disagree.
TEST(AppSettingsSetters, theValueInMemoryIsWhatWasWritten) {
    Fixture f;
    // Two kinds of correction: a port out of range is replaced by one fixed port, so 80 becomes
    // 47812, while a speed moves to the nearest limit, so -1 becomes 0.
    runTask(f.settings.setRemotePort(80));
    EXPECT_EQ(f.settings.remotePort(), 47812);
    runTask(f.settings.setVisualizerSpeed(-1));
    EXPECT_EQ(f.settings.visualizerSpeed(), 0);
    runTask(f.settings.setLoudness({false, true, -3.5, false}));
    EXPECT_EQ(f.settings.loudness(), (LoudnessSettings{false, true, -3.5, false}));
    // The same rectangle is given as two corners here and as position and size below: 110 - 10 =
    // 100 wide and 70 - 20 = 50 high.
    runTask(f.settings.setTagSheetBounds(QRectF(QPointF(10, 20), QPointF(110, 70))));
    EXPECT_EQ(f.settings.tagSheetBounds(), QRectF(10, 20, 100, 50));
    runTask(f.settings.setGrid(QStringLiteral("albums"), false));
    // The second argument of gridFor is the answer for a view with nothing stored. Albums has a
    // stored false, which wins over the true passed in; artists has no entry and gets the true
    // back.
    EXPECT_FALSE(f.settings.gridFor(QStringLiteral("albums"), true));
    EXPECT_TRUE(f.settings.gridFor(QStringLiteral("artists"), true));
    runTask(f.settings.markIntroPlayed());
    EXPECT_TRUE(f.settings.introPlayed());
    // Port, speed, loudness and grid give one notification each.
    EXPECT_EQ(f.notified, 4); // bounds and the intro mark are silent
}

// The stored moment comes from the clock, so the first half checks just its shape; the exact text
// is checked through introTimeText with a fixed time.
TEST(AppSettingsSetters, introTimeIsLocalIsoWithMillisecondsAndNoZone) {
    Fixture f;
    runTask(f.settings.markIntroPlayed());
    EXPECT_EQ(f.notified, 0);
    const QString stored = QString::fromStdString(f.file()["intro.played"].get<std::string>());
    // Anchored at both ends, so a trailing Z or an offset such as +01:00 fails, as does a fraction
    // that does not have exactly three digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")).match(stored).hasMatch())
        << stored.toStdString();
    // Single digits throughout show the padding: 6 milliseconds must become 006.
    EXPECT_EQ(AppSettings::introTimeText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6))), QStringLiteral("2026-01-02T03:04:05.006"));
}

// The last mode is the one being left when it was on. Going from always to off records always, and
// going from auto to off records auto, so the toggle can bring back the right one.
TEST(AppSettingsSetters, miniModeRemembersTheLastModeThatWasOn) {
    Fixture f;
    runTask(f.settings.setMiniMode(MiniPlayerMode::always));
    runTask(f.settings.setMiniMode(MiniPlayerMode::off));
    EXPECT_EQ(f.file()["mini.mode"], "off");
    EXPECT_EQ(f.file()["mini.lastMode"], "always");
    // The mode is off here, so the toggle restores the last mode.
    runTask(f.settings.toggleMini());
    EXPECT_EQ(f.settings.miniMode(), MiniPlayerMode::always);

    // From off, a new mode leaves the last mode as it was and writes it again.
    runTask(f.settings.setMiniMode(MiniPlayerMode::auto_));
    runTask(f.settings.setMiniMode(MiniPlayerMode::off));
    EXPECT_EQ(f.settings.miniLastMode(), MiniPlayerMode::auto_);
    // Removed behind the settings' back: if the key returns to the file, the next setter wrote it
    // although its value in memory did not change.
    runTask(f.preferences->remove(QStringLiteral("mini.lastMode")));
    // The mode being left is off, which is not worth remembering, so the last mode stays auto
    // although the new mode is always.
    runTask(f.settings.setMiniMode(MiniPlayerMode::always));
    EXPECT_EQ(f.settings.miniLastMode(), MiniPlayerMode::auto_);
    EXPECT_EQ(f.file()["mini.lastMode"], "auto");
    // Five calls of setMiniMode and one toggle so far; removing a key through Preferences does not
    // pass through the settings and adds nothing.
    EXPECT_EQ(f.notified, 6);

    // The first toggle leaves always, which replaces auto as the last mode; the second brings
    // always back. Had auto stayed, the mode would now be auto.
    runTask(f.settings.toggleMini());
    runTask(f.settings.toggleMini());
    EXPECT_EQ(f.settings.miniMode(), MiniPlayerMode::always);
}

// These setters have no guard against an unchanged value, unlike those in the next test: a call
// that changes nothing still writes the complete list and notifies.
TEST(AppSettingsSetters, hiddenSetsAreWrittenWholeEvenWhenNothingChanged) {
    Fixture f;
    runTask(f.settings.setHomeShown(HomeSection::played, true)); // not hidden: still written and notified
    // An empty set is stored as an empty array, so the key exists after the first call.
    EXPECT_EQ(f.file()["home.hidden"], ordered_json::array());
    runTask(f.settings.setHomeShown(HomeSection::radios, false));
    runTask(f.settings.setHomeShown(HomeSection::added, false));
    // A copy taken before the repeated call, to show that hiding a section again neither adds it
    // twice nor moves it.
    const QList<HomeSection> before = f.settings.homeHidden();
    runTask(f.settings.setHomeShown(HomeSection::radios, false)); // already hidden: once, in its place
    // The list keeps the order in which the sections were hidden: radios first, then added.
    EXPECT_EQ(f.file()["home.hidden"], texts({"radios", "added"}));
    EXPECT_EQ(before, f.settings.homeHidden());
    // Four calls, four notifications, including the two that changed nothing.
    EXPECT_EQ(f.notified, 4);

    runTask(f.settings.setNavShown(NavSection::genres, false));
    EXPECT_FALSE(f.settings.navShows(NavSection::genres));
    EXPECT_EQ(f.file()["nav.hidden"], texts({"genres"}));
    runTask(f.settings.setPlaybarShows(PlaybarButton::volume, false));
    // Showing the last hidden button leaves an empty array in the file; the key is not removed.
    runTask(f.settings.setPlaybarShows(PlaybarButton::volume, true));
    EXPECT_TRUE(f.settings.playbarShows(PlaybarButton::volume));
    EXPECT_EQ(f.file()["playbar.hidden"], ordered_json::array());
}

// Repeats values that already hold, some of them defaults that were never stored, and expects
// neither a write nor a notification.
TEST(AppSettingsSetters, guardedSettersStayQuietWhenNothingChanges) {
    Fixture f;
    runTask(f.settings.setMilkdropFavorites({QStringLiteral("a"), QStringLiteral("b")}, true));
    const ordered_json before = f.file();
    // The same two favorites in another order count as no change, so favorites are compared as a
    // set here.
    runTask(f.settings.setMilkdropFavorites({QStringLiteral("b"), QStringLiteral("a")}, true));
    runTask(f.settings.setMilkdropHiddenAll({QStringLiteral("x")}, false));
    runTask(f.settings.setMilkdropKindOpen(QStringLiteral("fractal"), false));
    runTask(f.settings.setMilkdropAllByKind(false));
    runTask(f.settings.setLastView(StartView::home));
    // With the key removed, a second write of the same view would bring it back and be seen.
    runTask(f.preferences->remove(QStringLiteral("startup.lastView")));
    runTask(f.settings.setLastView(StartView::home)); // the same view again writes nothing
    EXPECT_FALSE(f.preferences->contains(QStringLiteral("startup.lastView")));
    // The single notification belongs to the first setMilkdropFavorites; setLastView is silent
    // even when it writes.
    EXPECT_EQ(f.notified, 1);

    // Not a task, because the cast target is never stored. The count goes from 1 to 2 for the
    // first call, stays at 2 for the same name again and reaches 3 when the target is cleared.
    f.settings.setCastingTo(QStringLiteral("Kitchen"));
    f.settings.setCastingTo(QStringLiteral("Kitchen"));
    f.settings.setCastingTo(std::nullopt);
    EXPECT_EQ(f.notified, 3);
    EXPECT_FALSE(f.file().contains("castingTo"));

    // With false the call removes favorites. "zzz" is not among them and is passed over, so taking
    // "a" out of a and b leaves b.
    runTask(f.settings.setMilkdropFavorites({QStringLiteral("a"), QStringLiteral("zzz")}, false));
    EXPECT_EQ(f.file()["visualizer.milkdrop.favorites"], texts({"b"}));
}

// The last argument lists the groups that are open while nothing has been saved. After the first
// write the saved list counts and the defaults passed in are ignored.
TEST(AppSettingsSetters, theSourceMenuStartsFromItsDefaultsAndWritesSortedGroups) {
    Fixture f;
    // Group b is already open by default, yet the call has to save: it turns the defaults c and b
    // into a stored list, sorted as b, c.
    runTask(f.settings.setSourceGroupOpen(QStringLiteral("b"), true, {QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(f.file()["sources.open"], texts({"b", "c"})); // written although nothing changed, since never saved
    EXPECT_EQ(f.notified, 1);
    // Now b is in the saved list, so nothing changes and nobody is notified, whatever defaults are
    // passed.
    runTask(f.settings.setSourceGroupOpen(QStringLiteral("b"), true, {}));
    EXPECT_EQ(f.notified, 1);
    // The defaults are empty here. If they were used, the result would be just a; b and c are
    // still there because the saved list is the starting point.
    runTask(f.settings.setSourceGroupOpen(QStringLiteral("a"), true, {}));
    EXPECT_EQ(f.file()["sources.open"], texts({"a", "b", "c"}));
}

// Settings that were never loaded have no Preferences behind them. Setters must still finish, and
// values kept in memory must still change.
TEST(AppSettingsSetters, withoutAStoreSettersNotifyAndWriteNothing) {
    AppSettings settings;
    int notified = 0;
    QObject::connect(&settings, &AppSettings::changed, [&] { ++notified; });
    runTask(settings.setQueuePinned(true));
    runTask(settings.setGrid(QStringLiteral("albums"), false));
    runTask(settings.setServers({}));
    EXPECT_TRUE(settings.queuePinned());
    // Three setters ran, but just two notifications are expected.
    EXPECT_EQ(notified, 2);
    // The grid choice is kept in the store and not in memory, so without a store the false set
    // above is lost and the default passed in comes back.
    EXPECT_TRUE(settings.gridFor(QStringLiteral("albums"), true));
    EXPECT_EQ(settings.cardSizeFor(), 168.0);
}

// Fixes the order inside a setter: memory first, then the listeners, then the write. A failed
// write reaches the caller through the task and does not roll back the first two.
TEST(AppSettingsSetters, aFailedWriteFailsTheSetterAfterMemoryAndListenersChanged) {
    Fixture f;
    // The load's own mark is written first, so that no write of it lands where the folder goes.
    ASSERT_TRUE(f.preferences->flush());
    // A folder with something in it takes the place of the file, so the path can neither be opened
    // for writing nor replaced by a new file.
    QFile::remove(f.path);
    ASSERT_TRUE(QDir().mkpath(f.path + QStringLiteral("/blocker")));
    // An empty text would mean that the task ended without an error.
    EXPECT_FALSE(failureOf(f.settings.setRadioOnline(true)).isEmpty());
    EXPECT_TRUE(f.settings.radioOnline());
    EXPECT_EQ(f.notified, 1);
}

// The trim rule runs before memory, file and listeners are touched, so an exception from it leaves
// the previous key map fully in force.
TEST(AppSettingsSetters, anUnknownCommandFailsTheKeymapBeforeAnythingChanges) {
    Fixture f;
    KeymapRules rules = KeymapRules::withoutCommandTable();
    rules.trim = [](const Keymap& keymap) {
        if (keymap.contains(QStringLiteral("nope"))) throw ks::Error(QStringLiteral("No such command."));
        Keymap trimmed = keymap;
        trimmed.erase(QStringLiteral("play")); // equal to its defaults
        return trimmed;
    };
    f.settings.setKeymapRules(rules);
    Keymap keymap;
    keymap[QStringLiteral("play")] = {QStringLiteral("Space")};
    keymap[QStringLiteral("next")] = {QStringLiteral("Ctrl+Right")};
    runTask(f.settings.setKeymap(keymap));
    // Two commands went in, but "play" was trimmed away, so just the difference from the defaults
    // is stored.
    EXPECT_EQ(f.file()["commands.keymap"], R"({"next":["Ctrl+Right"]})");
    // The map still holds the two valid commands, so the unknown one alone causes the failure.
    keymap[QStringLiteral("nope")] = {};
    EXPECT_THROW(runTask(f.settings.setKeymap(keymap)), ks::Error);
    // The size is 1 because the trimmed map from the first call is the one in memory; the rejected
    // map had three entries.
    EXPECT_EQ(f.settings.keymap().size(), 1u);
    EXPECT_EQ(f.notified, 1);
}

// The opening view is found in two steps: "last" is replaced by the remembered view, then home
// gives way to albums when none of its sections is shown.
TEST(AppSettingsReaders, openingViewResolvesTheLastViewAndFallsBackToAlbums) {
    struct Case {
        const char* name;
        StartView start;
        // Without a value, setLastView is not called at all, which is different from remembering
        // home.
        std::optional<StartView> last;
        std::optional<const char*> storedLast; // written straight into the file
        bool hideAllHome;
        StartView opening;
    };
    // A remembered view of "last" would point at itself, so it counts as none and gives home. The
    // final row takes both steps: last becomes home, and home without sections becomes albums.
    const Case cases[] = {
        {"a plain view", StartView::genres, std::nullopt, std::nullopt, false, StartView::genres},
        {"last resolved", StartView::last, StartView::radios, std::nullopt, false, StartView::radios},
        {"last with none", StartView::last, std::nullopt, std::nullopt, false, StartView::home},
        {"last naming last", StartView::last, StartView::last, std::nullopt, false, StartView::home},
        {"last naming nothing", StartView::last, std::nullopt, "lyrics", false, StartView::home},
        {"home without sections", StartView::home, std::nullopt, std::nullopt, true, StartView::albums},
        {"last to home without sections", StartView::last, StartView::home, std::nullopt, true, StartView::albums},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json stored = ordered_json::object();
        // "lyrics" names no start view, so it cannot go through the setter and must be in the file
        // before the Fixture loads it.
        if (c.storedLast) stored["startup.lastView"] = *c.storedLast;
        Fixture f(stored);
        runTask(f.settings.setStartView(c.start));
        if (c.last) runTask(f.settings.setLastView(*c.last));
        if (c.hideAllHome)
            for (HomeSection section : allOf<HomeSection>()) runTask(f.settings.setHomeShown(section, false));
        EXPECT_EQ(f.settings.openingView(), c.opening);
        EXPECT_EQ(f.settings.homeOn(), !c.hideAllHome);
    }
}

// From random, shuffle, added the hidden shuffle drops out and the rest keep their order. The
// order setter takes a partial list as it is, so sections not named in it do not appear either.
TEST(AppSettingsReaders, homeShownFollowsTheOrderWithoutHiddenSections) {
    Fixture f;
    runTask(f.settings.setHomeOrder({HomeSection::random, HomeSection::shuffle, HomeSection::added}));
    runTask(f.settings.setHomeShown(HomeSection::shuffle, false));
    EXPECT_EQ(f.settings.homeShown(), (QList<HomeSection>{HomeSection::random, HomeSection::added}));
}

// The backend's localConnection flag picks between the two stored qualities. They are set to
// different values so that a mix-up would show.
TEST(AppSettingsReaders, qualityFollowsTheSourcesConnection) {
    Fixture f;
    runTask(f.settings.setLocalQuality(ks::StreamQuality::original));
    runTask(f.settings.setRemoteQuality(ks::StreamQuality::medium));
    kstest::FakeBackend nearby, far;
    nearby.capabilities.localConnection = true;
    far.capabilities.localConnection = false;
    EXPECT_EQ(f.settings.qualityFor(nearby), ks::StreamQuality::original);
    EXPECT_EQ(f.settings.qualityFor(far), ks::StreamQuality::medium);
}

TEST(AppSettingsNavigation, movingKeepsHiddenSectionsInTheirPlacesAndResetRestoresAll) {
    Fixture f;
    runTask(f.settings.setNavShown(NavSection::composers, false));
    // moveNav counts positions among the visible sections, as the user sees them, so the caller
    // passes that list along with the two indexes.
    QList<NavSection> visible;
    for (NavSection section : f.settings.navOrder())
        if (f.settings.navShows(section)) visible.append(section);
    // Move "tracks" (visible position 3) to the front.
    runTask(f.settings.moveNav(visible, 3, 0));
    // Hidden composers keeps index 3 of the full order. The visible ones, home, albums, artists,
    // tracks and so on, become tracks, home, albums, artists and fill the places around it, which
    // puts artists behind composers.
    EXPECT_EQ(f.settings.navOrder(),
              (QList<NavSection>{NavSection::tracks, NavSection::home, NavSection::albums, NavSection::composers,
                                 NavSection::artists, NavSection::genres, NavSection::radios, NavSection::favorites,
                                 NavSection::books}));
    EXPECT_EQ(f.file()["nav.order"][0], "tracks");
    const int before = f.notified;
    // Moving a section to where it already is must not notify.
    runTask(f.settings.moveNav(visible, 2, 2));
    EXPECT_EQ(f.notified, before);

    // Resetting removes the stored key instead of saving an empty list, so the file looks as if
    // nothing had ever been hidden.
    runTask(f.settings.resetNav());
    EXPECT_EQ(f.settings.navOrder(), allOf<NavSection>());
    EXPECT_TRUE(f.settings.navShows(NavSection::composers));
    EXPECT_FALSE(f.file().contains("nav.hidden"));
}

// Seeds the file, loads it and reads the getters. A bad value must give its default or a corrected
// value without making the load fail.
TEST(AppSettingsLoad, storedValuesAreReadWithTheirRulesAndDefaults) {
    struct Case {
        const char* name;
        ordered_json stored;
        std::function<void(const AppSettings&)> check;
    };
    const Case cases[] = {
        {"defaults", ordered_json::object(), [](const AppSettings& s) {
             // With nothing stored, these are the values of a first start.
             EXPECT_TRUE(s.analyzerOpen());
             EXPECT_FALSE(s.analyzerScope());
             EXPECT_EQ(s.analyzerColors(), AnalyzerColors::classic);
             EXPECT_EQ(s.analyzerMeter(), LevelMeter::vu);
             EXPECT_EQ(s.analyzerRange(), 36);
             EXPECT_EQ(s.analyzerBands(), 20);
             EXPECT_EQ(s.openFileView(), OpenFileView::miniPlayer);
             EXPECT_EQ(s.miniCorner(), ScreenCorner::bottomRight);
             EXPECT_EQ(s.miniLastMode(), MiniPlayerMode::always);
             EXPECT_EQ(s.booksFrom(), PlayFrom::lastPlace);
             EXPECT_EQ(s.tracksFrom(), PlayFrom::start);
             EXPECT_EQ(s.remoteQuality(), ks::StreamQuality::high);
             EXPECT_EQ(s.transcodeCodec(), ks::StreamCodec::opus);
             EXPECT_EQ(s.loudness(), LoudnessSettings{});
             EXPECT_TRUE(s.crashReports());
             EXPECT_TRUE(s.findLyricsOnline());
             EXPECT_FALSE(s.findArtworkOnline());
             EXPECT_EQ(s.startView(), StartView::home);
             EXPECT_EQ(s.homeOrder(), allOf<HomeSection>());
             EXPECT_EQ(s.milkdropPresetsTab(), QStringLiteral("all"));
             EXPECT_EQ(s.visualizerKind(), QStringLiteral("milkdrop"));
             EXPECT_EQ(s.visualizerSpeed(), 3);
             EXPECT_FALSE(s.introPlayed());
             EXPECT_FALSE(s.serversKnown());
             EXPECT_EQ(s.sourceMode(), QString());
             // No value means that nothing was ever saved, which a caller can tell apart from a
             // saved empty list.
             EXPECT_EQ(s.openSourceGroups(), std::nullopt);
             EXPECT_EQ(s.tagSheetColumns(), std::nullopt);
         }},
        {"ranges and clamps", {{"sidebar.analyzer.range", 40}, {"sidebar.analyzer.bands", 48},
                               {"commands.remote.port", 1023}, {"visualizer.speed", 9}},
         [](const AppSettings& s) {
             // A range of 40 is not accepted and gives the default 36, while 48 bands are
             // accepted. The port falls back to 47812, and the speed is clamped from 9 to 5.
             EXPECT_EQ(s.analyzerRange(), 36);
             EXPECT_EQ(s.analyzerBands(), 48);
             EXPECT_EQ(s.remotePort(), 47812);
             EXPECT_EQ(s.visualizerSpeed(), 5);
         }},
        {"ports at the edges", {{"commands.remote.port", 65535}, {"visualizer.speed", -1}},
         [](const AppSettings& s) {
             // 65535 is the highest port still kept; the next row shows 65536 falling back.
             EXPECT_EQ(s.remotePort(), 65535);
             EXPECT_EQ(s.visualizerSpeed(), 0);
         }},
        {"port past the top", {{"commands.remote.port", 65536}}, [](const AppSettings& s) { EXPECT_EQ(s.remotePort(), 47812); }},
        {"unknown names and other types", {{"sidebar.analyzer.colors", "plaid"}, {"quality.local", "ultra"},
                                           {"queue.pinned", "yes"}, {"loudness.preamp", "3"}, {"startup.view", 4}},
         [](const AppSettings& s) {
             // Values of another type are not converted: the text "yes" does not pin the queue,
             // and the text "3" leaves the preamp at 0.0.
             EXPECT_EQ(s.analyzerColors(), AnalyzerColors::classic);
             EXPECT_EQ(s.localQuality(), ks::StreamQuality::original);
             EXPECT_FALSE(s.queuePinned());
             EXPECT_EQ(s.loudness().preampDb, 0.0);
             EXPECT_EQ(s.startView(), StartView::home);
         }},
        {"a stored off last mode", {{"mini.mode", "auto"}, {"mini.lastMode", "off"}},
         [](const AppSettings& s) {
             // Off is no use as a last mode, since the toggle would have nothing to turn on, so it
             // is read as always.
             EXPECT_EQ(s.miniMode(), MiniPlayerMode::auto_);
             EXPECT_EQ(s.miniLastMode(), MiniPlayerMode::always);
         }},
        {"orders keep known names once and append the rest",
         {{"nav.order", texts({"tracks", "albums", "tracks", "lyrics"})}, {"nav.hidden", texts({"genres", "x"})}},
         [](const AppSettings& s) {
             // The second "tracks" and the unknown "lyrics" drop out, which leaves tracks and
             // albums. The other sections follow in their default order, so a section missing from
             // an older list still shows up.
             EXPECT_EQ(s.navOrder(), (QList<NavSection>{NavSection::tracks, NavSection::albums, NavSection::home,
                                                        NavSection::artists, NavSection::composers, NavSection::genres,
                                                        NavSection::radios, NavSection::favorites, NavSection::books}));
             EXPECT_EQ(s.navHidden(), QList<NavSection>{NavSection::genres});
         }},
        {"positions and bounds need every number", {{"mini.position", texts({"1", "2", "3"})},
                                                    {"tagSheet.bounds", texts({"1", "2", "x", "4"})}},
         [](const AppSettings& s) {
             // One wrong part rejects the whole value: three numbers are not a point, and the "x"
             // makes the other three bounds useless.
             EXPECT_EQ(s.miniPosition(), std::nullopt);
             EXPECT_EQ(s.tagSheetBounds(), std::nullopt);
         }},
        {"positions and bounds", {{"mini.position", texts({"10.5", "-3.0"})},
                                  {"tagSheet.bounds", texts({"10.0", "20.0", "100.0", "50.0"})}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.miniPosition(), QPointF(10.5, -3.0));
             // The last two numbers are width and height, so 10 + 100 and 20 + 50 give the corner
             // (110, 70).
             EXPECT_EQ(s.tagSheetBounds(), QRectF(QPointF(10, 20), QPointF(110, 70)));
         }},
        {"loudness and texts", {{"loudness.on", false}, {"loudness.preamp", -6.5}, {"intro.played", "2026-01-01T00:00:00.000"},
                                {"visualizer.kind", "tunnel"}, {"source.mode", "plex"}},
         [](const AppSettings& s) {
             // The two loudness keys that are not stored keep their defaults: not by album, and
             // clipping prevented.
             EXPECT_EQ(s.loudness(), (LoudnessSettings{false, false, -6.5, true}));
             EXPECT_TRUE(s.introPlayed());
             EXPECT_EQ(s.visualizerKind(), QStringLiteral("tunnel"));
             EXPECT_EQ(s.sourceMode(), QStringLiteral("plex"));
         }},
        {"a key map that is not JSON", {{"commands.keymap", "{play"}}, [](const AppSettings& s) { EXPECT_TRUE(s.keymap().empty()); }},
        {"a key map is cleaned", {{"commands.keymap", R"({"play":["Space","Space",3],"next":"Ctrl+N"})"}},
         [](const AppSettings& s) {
             // In "play" the repeated "Space" and the number 3 drop out; "next" is a text and not
             // a list, so the whole entry goes. The assert stops the check here, because at()
             // below would throw on a missing command.
             ASSERT_EQ(s.keymap().size(), 1u);
             EXPECT_EQ(s.keymap().at(QStringLiteral("play")), QStringList{QStringLiteral("Space")});
         }},
        {"preset folders that are not an object", {{"visualizer.milkdrop.favoriteFolders", "[1]"}},
         [](const AppSettings& s) { EXPECT_TRUE(s.milkdropFolders().sameAs(PresetFolders())); }},
        {"preset folders that are not JSON", {{"visualizer.milkdrop.favoriteFolders", "{\"folders\":"}},
         [](const AppSettings& s) { EXPECT_TRUE(s.milkdropFolders().sameAs(PresetFolders())); }},
        {"sets", {{"books.libraries", texts({"s~1", "s~1", "s2~4"})}, {"composers.sources", texts({"folders"})}},
         [](const AppSettings& s) {
             // A repeated entry is kept once, at its first place.
             EXPECT_EQ(s.bookLibraries(), (QStringList{"s~1", "s2~4"}));
             EXPECT_TRUE(s.hasComposersFor(QStringLiteral("folders")));
         }},
        {"update time", {{"updates.checkedAt", 1700000000123}},
         [](const AppSettings& s) { EXPECT_EQ(s.updateCheckedAt()->toMSecsSinceEpoch(), 1700000000123); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed is on disk and loaded by the end of this line, so the check sees the same state
        // as after a real start.
        Fixture f(c.stored);
        c.check(f.settings);
        // The load changes nothing else in the file: unreadable values stay until they are written.
        EXPECT_EQ(f.file(), c.stored.empty() ? ordered_json::object() : c.stored);
    }
}

// Does without the Fixture, which connects its counter after the load and would miss this
// notification.
TEST(AppSettingsLoad, notifiesOnceAtTheEnd) {
    kstest::TempAppSupport support;
    Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    AppSettings settings;
    int notified = 0;
    QObject::connect(&settings, &AppSettings::changed, [&] { ++notified; });
    settings.load(preferences);
    EXPECT_EQ(notified, 1);
    // The settings refer to this very object and not to a copy, so it has to outlive them; here it
    // does, being declared first.
    EXPECT_EQ(settings.preferences(), &preferences);
}

namespace {

QList<TrackColumn> columnsOf(std::initializer_list<TrackColumn> columns) {
    return QList<TrackColumn>(columns);
}

} // namespace

// Loading adds the rating column to a stored list once and then sets the "tracks.columns.rating"
// mark. Artist, duration becomes title, artist, rating, duration; with the mark already true the
// same list stays without a rating, so a user who removed the column does not get it back.
TEST(AppSettingsTrackColumns, storedListsGetTitleFirstAndTheRatingColumnOnce) {
    using C = TrackColumn;
    struct Case {
        const char* name;
        ordered_json stored;
        QList<TrackColumn> columns;
        // True when the rating was added, which saves the corrected list. Putting the title first
        // or dropping unknown names happens in memory alone and leaves the stored list as it was.
        bool writtenBack;
    };
    const Case cases[] = {
        {"an old list gains the rating before the duration", {{"tracks.columns", texts({"artist", "duration"})}},
         columnsOf({C::title, C::artist, C::rating, C::duration}), true},
        {"an empty list", {{"tracks.columns", ordered_json::array()}}, columnsOf({C::title, C::rating}), true},
        {"no duration: the rating goes last", {{"tracks.columns", texts({"year"})}}, columnsOf({C::title, C::year, C::rating}),
         true},
        {"already fixed once", {{"tracks.columns", texts({"artist", "duration"})}, {"tracks.columns.rating", true}},
         columnsOf({C::title, C::artist, C::duration}), false},
        {"title moves first, unknown names drop",
         {{"tracks.columns", texts({"duration", "title", "lyrics", "album", "title"})}, {"tracks.columns.rating", true}},
         columnsOf({C::title, C::duration, C::album}), false},
        {"a list with the rating needs nothing", {{"tracks.columns", texts({"rating", "album"})}},
         columnsOf({C::title, C::rating, C::album}), false},
        {"nothing stored", ordered_json::object(), columnsOf({C::title, C::album, C::format, C::rating, C::duration}), false},
        {"not a list of texts", {{"tracks.columns", texts({"artist"})}, {"tracks.columns.rating", "yes"}},
         columnsOf({C::title, C::artist, C::rating}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.stored);
        EXPECT_EQ(f.settings.trackColumns(), c.columns);
        // Read whole, because file() would strip the mark that is checked next.
        const ordered_json file = f.wholeFile();
        // Holds for all rows, even with nothing stored; the text "yes" does not count as the mark
        // and is replaced by true.
        EXPECT_EQ(file["tracks.columns.rating"], true);
        if (c.writtenBack) {
            ordered_json names = ordered_json::array();
            // The saved list is the corrected one, so it includes the title even where the seed
            // had none.
            for (TrackColumn column : c.columns) names.push_back(toString(column).toStdString());
            EXPECT_EQ(file["tracks.columns"], names);
        } else {
            // The null fallback on both sides makes an absent key equal to an absent key, which
            // covers the row with nothing stored.
            EXPECT_EQ(file.value("tracks.columns", ordered_json()), c.stored.value("tracks.columns", ordered_json()));
        }
        // The next start finds the list as this one left it.
        EXPECT_EQ(f.restarted().settings->trackColumns(), c.columns);
    }
}

// The title is fixed in first place: it cannot be hidden or moved, and nothing can go before it. A
// move that has nowhere to go leaves the list alone.
TEST(AppSettingsTrackColumns, togglingAndMovingKeepTitleFirstAndStepOverWhatIsNotShown) {
    using C = TrackColumn;
    struct Case {
        const char* name;
        QList<TrackColumn> start;
        // With false, the format column stays in the list but is not shown, so a move must step
        // over it.
        bool showFormat;
        std::function<QCoro::Task<void>(AppSettings&)> act;
        QList<TrackColumn> result;
    };
    const QList<TrackColumn> standard = columnsOf({C::title, C::album, C::format, C::rating, C::duration});
    // A move passes one visible column plus the unseen ones in between. With format hidden, album
    // going right skips format and passes rating, giving title, format, rating, album, duration.
    // The last argument names further columns that the current list does not show: year going left
    // skips album and passes artist. If the skipping reaches the title, nothing moves.
    const Case cases[] = {
        {"showing a column puts it after those declared before it", standard, true,
         [](AppSettings& s) { return s.toggleTrackColumn(C::year); }, columnsOf({C::title, C::album, C::year, C::format, C::rating, C::duration})},
        {"showing the first declared after title", standard, true, [](AppSettings& s) { return s.toggleTrackColumn(C::artist); },
         columnsOf({C::title, C::artist, C::album, C::format, C::rating, C::duration})},
        {"hiding a column", standard, true, [](AppSettings& s) { return s.toggleTrackColumn(C::album); },
         columnsOf({C::title, C::format, C::rating, C::duration})},
        {"the title stays", standard, true, [](AppSettings& s) { return s.toggleTrackColumn(C::title); }, standard},
        {"the second column cannot go before the title", standard, true,
         [](AppSettings& s) { return s.moveTrackColumn(C::album, -1, {}); }, standard},
        {"the title does not move", standard, true, [](AppSettings& s) { return s.moveTrackColumn(C::title, 1, {}); }, standard},
        {"the last column does not move past the end", standard, true,
         [](AppSettings& s) { return s.moveTrackColumn(C::duration, 1, {}); }, standard},
        {"a step right", standard, true, [](AppSettings& s) { return s.moveTrackColumn(C::album, 1, {}); },
         columnsOf({C::title, C::format, C::album, C::rating, C::duration})},
        {"a step over the hidden format column", standard, false,
         [](AppSettings& s) { return s.moveTrackColumn(C::album, 1, {}); },
         columnsOf({C::title, C::format, C::rating, C::album, C::duration})},
        {"a step left over a column the list does not show",
         columnsOf({C::title, C::artist, C::album, C::year, C::duration}), true,
         [](AppSettings& s) { return s.moveTrackColumn(C::year, -1, {C::album}); },
         columnsOf({C::title, C::year, C::artist, C::album, C::duration})},
        {"skipping down to the title moves nothing", columnsOf({C::title, C::album, C::year}), true,
         [](AppSettings& s) { return s.moveTrackColumn(C::year, -1, {C::album}); }, columnsOf({C::title, C::album, C::year})},
        {"a list without title gets it first", standard, true,
         [](AppSettings& s) { return s.setTrackColumns({C::year, C::title, C::year, C::album}); },
         columnsOf({C::title, C::year, C::album})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set up before the tested call, since the move depends on it.
        runTask(f.settings.setShowFormat(c.showFormat));
        runTask(f.settings.setTrackColumns(c.start));
        // Forgets the notifications of the two setup calls, so that the check below sees just the
        // tested one.
        f.notified = 0;
        runTask(c.act(f.settings));
        EXPECT_EQ(f.settings.trackColumns(), c.result);
        // A result equal to the start marks the rows where nothing may happen, and those must stay
        // silent.
        EXPECT_EQ(f.notified, c.result == c.start ? 0 : 1);
        ordered_json names = ordered_json::array();
        for (TrackColumn column : c.result) names.push_back(toString(column).toStdString());
        // Also holds for the silent rows, because the setup already stored the starting list.
        EXPECT_EQ(f.file()["tracks.columns"], names);
    }
}

// Leaving out the format column affects just what is shown. The list itself keeps it, along with
// its place between album and rating.
TEST(AppSettingsTrackColumns, theFormatColumnIsLeftOutWhileBadgesAreOff) {
    Fixture f;
    EXPECT_EQ(f.settings.visibleTrackColumns(), f.settings.trackColumns());
    runTask(f.settings.setShowFormat(false));
    EXPECT_EQ(f.settings.visibleTrackColumns(),
              columnsOf({TrackColumn::title, TrackColumn::album, TrackColumn::rating, TrackColumn::duration}));
    EXPECT_TRUE(f.settings.trackColumns().contains(TrackColumn::format));
}

TEST(AppSettingsNumbers, positionsAreWrittenAsTheShortestTextThatReadsBackWholeNumbersWithAPoint) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {100.0, "100.0"},          {1920, "1920.0"},
        {1e6, "1000000.0"},        {12.25, "12.25"},
        {-0.5, "-0.5"},            {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000.0"}, {1e21, "1e+21"},
        {1.5e22, "1.5e+22"},       {0.000001, "0.000001"},
        {1e-7, "1e-7"},            {1.5e-10, "1.5e-10"},
        {-0.0, "-0.0"},            {0.0, "0.0"},
        {123456789.5, "123456789.5"}, {-3840, "-3840.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppSettings::numberText(c.value), QString::fromLatin1(c.text)) << c.text;
        bool ok = false;
        // Checks the table itself: the expected text must read back as the value. Since -0.0
        // equals 0.0 in this comparison, the sign of zero is checked by the text above alone.
        EXPECT_EQ(QString::fromLatin1(c.text).toDouble(&ok), c.value);
        EXPECT_TRUE(ok);
    }
    // Any double reads back as itself.
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    // The start value is fixed, so a failure can be repeated. It must not be zero, because
    // shifting and xoring zero gives zero forever.
    for (int i = 0; i < 2000; ++i) {
        // A xorshift step. Working on raw bits reaches very large, very small and negative numbers
        // that a random decimal range would rarely hit.
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        double value;
        // Copies the bits into a double; reading them through a cast pointer would break the
        // aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        // Some bit patterns are infinities or NaN. A NaN never equals itself, so it could not pass
        // the comparison below.
        if (!std::isfinite(value)) continue;
        bool ok = false;
        ASSERT_EQ(AppSettings::numberText(value).toDouble(&ok), value) << AppSettings::numberText(value).toStdString();
        ASSERT_TRUE(ok);
    }
}

// Joins the load rule to the toggle: with both keys stored as off, the last mode is read as
// always, so the toggle turns the player on instead of going from off to off.
TEST(AppSettingsLoad, aStoredOffLastModeTurnsTheMiniPlayerBackOnAsAlways) {
    Fixture f({{"mini.mode", "off"}, {"mini.lastMode", "off"}});
    runTask(f.settings.toggleMini());
    EXPECT_EQ(f.settings.miniMode(), MiniPlayerMode::always);
    // The file must follow too, or the next start would find the player off again.
    EXPECT_EQ(f.file()["mini.mode"], "always");
}
