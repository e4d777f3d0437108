#include "app/composition.h"

#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/state/app_state.h"
#include "app/state/saved_radios.h"
#include "app/state/source_ids.h"
#include "app/store_tree.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using app::Composition;
using app::StoreTree;
using kstest::runTask;

namespace {

// A start on a fresh profile in a temporary folder, with no session bus, so that nothing of the
// test reaches the desktop's secret service or media controls.
struct FreshStart {
    QTemporaryDir dir;
    QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // No sound leaves the test.
    Composition composition{app::StartInputs{{}, dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("preferences.json")),
                                             {{QStringLiteral("ao"), QStringLiteral("null")}}}};
    StoreTree* seen = nullptr;

    FreshStart() { qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")))); }
    ~FreshStart() { qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus); }

    void start() {
        runTask(composition.start([this](StoreTree& tree) { seen = &tree; }), std::chrono::seconds(60));
    }
};

} // namespace

TEST(Composition, theStartRunsItsStepsInTheirOrderAndNamesTheOwnerOfEveryStepItCannotRun) {
    FreshStart s;
    s.start();
    const QList<app::StepDone>& done = s.composition.stepsDone();
    ASSERT_EQ(done.size(), 64);
    QList<int> order;
    QList<int> waiting;
    for (const app::StepDone& step : done) {
        order.append(step.number);
        if (!step.ran) waiting.append(step.number);
    }
    QList<int> expected;
    for (int n = 1; n <= 64; ++n) expected.append(n);
    EXPECT_EQ(order, expected);

    // What this version runs, and what waits for the parts that will make it.
    EXPECT_EQ(waiting, (QList<int>{12, 13, 14, 15, 44, 47, 48, 49, 50, 54, 55, 63, 64}));
    const QList<app::StartStep>& table = app::startSteps();
    ASSERT_EQ(table.size(), 64);
    for (const app::StepDone& step : done) {
        const app::StartStep& planned = table.at(step.number - 1);
        EXPECT_EQ(planned.number, step.number);
        if (!step.ran) {
            EXPECT_FALSE(planned.owner.isEmpty()) << step.number;
        }
    }
    EXPECT_EQ(s.seen, &s.composition.storeTree()); // the app view got the tree
}

TEST(Composition, theStoreTreeHasItsThirtyTwoEntriesAndMakesTheCreatedOnesWhenFirstRead) {
    FreshStart s;
    s.start();
    StoreTree& tree = s.composition.storeTree();
    EXPECT_EQ(StoreTree::types().size(), 32);
    EXPECT_EQ(tree.observedCount(), 24);
    EXPECT_EQ(StoreTree::types().first(), QStringLiteral("AppSettings"));
    EXPECT_EQ(StoreTree::types().at(19), QStringLiteral("ArtistsPass"));
    EXPECT_EQ(StoreTree::types().last(), QStringLiteral("RemoteControl"));

    const QStringList plain = {"PlaybackFailures", "Notices", "ArtworkFinder", "SuggestionFinder",
                               "ApplePreviews", "MiniPlayer", "Tray", "CommandRunner"};
    const QStringList created = {"AppState",         "RatingsStore",  "SmartPlaylists",
                                 "SuggestionFinder", "ApplePreviews", "PreviewPlayer"};
    for (int i = 0; i < StoreTree::size; ++i) {
        const StoreTree::Entry& entry = tree.entry(i);
        SCOPED_TRACE(entry.type.toStdString());
        EXPECT_EQ(entry.watch == StoreTree::Watch::plain, plain.contains(entry.type));
        // Each entry holds its object, makes it on demand, or names the part that will make it.
        const bool filled = entry.object || entry.created;
        EXPECT_NE(filled, !entry.owner.isEmpty());
        if (entry.created) {
            EXPECT_TRUE(created.contains(entry.type));
        }
    }

    // The app state is made by the first reader, once, and fills the composition's slot.
    EXPECT_EQ(s.composition.appState(), nullptr);
    EXPECT_EQ(tree.entry(1).object, nullptr);
    QObject* state = tree.reach(QStringLiteral("AppState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state, s.composition.appState());
    EXPECT_EQ(tree.reach(QStringLiteral("AppState")), state);
    EXPECT_EQ(s.composition.appState()->stage(), app::AppStage::loading);
    EXPECT_EQ(tree.reach(QStringLiteral("PlayerService")), s.composition.player());
    EXPECT_NE(tree.reach(QStringLiteral("EqController")), nullptr);

    // An observed entry tells its readers to rebuild when its object changes; a plain one does not.
    QStringList rebuilt;
    QObject::connect(&tree, &StoreTree::rebuild, [&rebuilt](int, const QString& type) { rebuilt.append(type); });
    runTask(s.composition.settings().setSidebarCollapsed(true));
    EXPECT_EQ(rebuilt.value(0), QStringLiteral("AppSettings"));
}

TEST(Composition, aSavedRadioTakesCoversFromTheTracksQueuedUnderItsName) {
    FreshStart s;
    s.start();
    ASSERT_NE(s.seen, nullptr);
    auto* radios = qobject_cast<app::SavedRadios*>(s.seen->reach(QStringLiteral("SavedRadios")));
    ASSERT_NE(radios, nullptr);
    const auto [radio, added] = radios->keep(app::SourceIds{}, std::nullopt, ks::RadioSeed::genre(QStringLiteral("Ambient")));
    ASSERT_TRUE(added);

    // Four short files, opened as the program opens files it is handed, then given covers of their own.
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths.append(s.dir.filePath(QStringLiteral("%1.wav").arg(i)));
        kstest::runTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                                   "sine=frequency=440:duration=1", "-y", paths.last()});
    }
    app::PlayerService* player = s.composition.player();
    runTask(s.composition.openFiles(paths));
    QList<ks::Track> tracks;
    for (const app::QueueEntryPtr& entry : player->entries()) {
        ks::Track track = entry->track;
        track.albumId = QStringLiteral("al-") + track.id;
        track.thumb = QStringLiteral("cover-") + track.id;
        tracks.append(track);
    }
    ASSERT_EQ(tracks.size(), 4);
    EXPECT_TRUE(radios->radios().at(0).covers.isEmpty()) << "the opened files were not queued under the radio's name";

    runTask(player->playContext(&s.composition.combined(), tracks, radio.name, {}, false));
    const QStringList covers = radios->radios().at(0).covers;
    EXPECT_EQ(covers.size(), app::SavedRadios::maxCovers);
    for (const QString& cover : covers) EXPECT_TRUE(cover.startsWith(QStringLiteral("cover-"))) << cover.toStdString();
    // The queue plays: the quit steps end it and the analysis of what plays, as the program does.
    runTask(s.composition.quit(), std::chrono::seconds(30));
}
