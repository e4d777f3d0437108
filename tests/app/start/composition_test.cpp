/*
 * Runs a composition root on a throwaway profile and checks what comes of it: numbered start
 * steps, a store tree whose objects can be made on demand, kept notices, radio covers, the
 * exclusive-output message and tags read from a server's files. Except for the test of the source
 * moves, the tests go through FreshStart: preferences and secrets are written first, then start()
 * runs the steps, and only then are objects reached through the tree. The source moves are called
 * directly instead, with a silent secret store and a fake clock. Work that can be awaited goes
 * through runTask, and later effects are waited for with runUntil.
 */
#include "app/start/composition.h"

#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_backend.h"
#include "app/eq/eq_controller.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/notices.h"
#include "app/state/preferences.h"
#include "app/state/saved_radios.h"
#include "app/sources/saved_server.h"
#include "app/state/secret_store.h"
#include "app/sources/source_ids.h"
#include "app/start/store_tree.h"
#include "app/ui/shell/frame/library_shell_model.h"
#include "app/ui/shell/frame/toast_host.h"
#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/output_report.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/signal_wait.h"
#include "platform/linux/desktop_secret_store.h"
#include "platform/linux/secrets_file.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/core/file_tags/file_tag_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using app::Composition;
using app::StoreTree;
using kstest::runTask;

namespace {

// A start on a fresh profile in a temporary folder, with no session bus, so that nothing of the
// test reaches the desktop's secret service or media controls.
struct FreshStart {
    // Declared first so that it is destroyed last: the composition below has its support folder
    // and preferences file in here, and must be gone before the folder is removed.
    QTemporaryDir dir;
    // Read while the members are initialised, before the constructor body replaces the variable.
    // Read any later, it would hold the test's own address, and the destructor would put that
    // back.
    QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // No sound leaves the test.
    Composition composition{app::StartInputs{{}, dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("preferences.json")),
                                             {{QStringLiteral("ao"), QStringLiteral("null")}}}};
    // Null until the start hands over the tree through the callback in start(). The tree belongs
    // to the composition, so this pointer is good only as long as the composition is.
    StoreTree* seen = nullptr;

    // Members are built before this body, so the composition already exists here, but its steps
    // run only in start(), which comes later and finds the new address. The path lies in the fresh
    // folder, where the fixture puts no socket to connect to.
    FreshStart() { qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")))); }
    ~FreshStart() { qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus); }

    void start() {
        runTask(composition.start([this](StoreTree& tree) { seen = &tree; }), std::chrono::seconds(60));
    }

    // What the profile holds before the start: preferences, and secrets in the file of last resort.
    void writePreferences(const nlohmann::ordered_json& values) {
        // The path must equal the one given to the composition, and the call must come before
        // start(), which reads it. The file is closed, and so flushed, at the end of the scope.
        // ASSERT_TRUE returns from this helper alone, which is why the helper returns void.
        QFile file(dir.filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(values.dump()));
    }
    // The file lies in the support folder given to the composition, so the start finds the secret
    // there. The key has to be the one the server's own code asks for: the tag "s" goes with
    // "server.s".
    void keepSecret(const QString& key, const QString& value) {
        platform::SecretsFile(dir.filePath(QStringLiteral("support/secrets.json")), [](const QString&) {}).write(key, value);
    }
};

// The preference "servers" is a string that itself holds a JSON array, not a nested array. The
// list is therefore dumped to text here, and the callers store that text as a value.
QString savedList(const QList<app::SavedServer>& servers) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const app::SavedServer& server : servers) list.push_back(server.toJson());
    return QString::fromStdString(list.dump());
}

// The id comes from the tag, while sourceId is given apart from it: tag "s2" makes the id
// "ksserver:s2" beside a source id such as "ksserver:old2". A test can so tell whether a move
// changed the source id.
app::SavedServer savedKsServer(const QString& tag, const QString& sourceId) {
    app::SavedServer server;
    server.id = QStringLiteral("ksserver:") + tag;
    server.kind = QStringLiteral("ksserver");
    server.tag = tag;
    server.url = QStringLiteral("https://127.0.0.1:9/");
    server.sourceId = sourceId;
    return server;
}

// A protected store that never answers until released, noting what it was asked.
class SilentSecrets : public platform::SecretStore {
public:
    QStringList asked;
    ks::OneShot released;
    int waiting = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Noted before the wait, so that a question shows in the list even while its answer is
        // still held back.
        asked.append(QStringLiteral("read ") + key);
        co_await answered();
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString key, std::optional<QString>) override {
        asked.append(QStringLiteral("write ") + key);
        co_await answered();
    }

private:
    // Both read and write wait here, and a single release lets go of them all. The count goes up
    // before the wait and down after it, so zero means that no call is held any more.
    QCoro::Task<void> answered() {
        // A call made after the release must not wait: the signal has fired by then, and waiting
        // for the next one could last forever.
        if (released.signalled()) co_return;
        ++waiting;
        co_await ks::nextSignal(&released, &ks::OneShot::fired);
        --waiting;
    }
};

} // namespace

TEST(Composition, theStartRunsItsStepsInTheirOrderAndNamesTheOwnerOfEveryStepItCannotRun) {
    FreshStart s;
    s.start();
    const QList<app::StepDone>& done = s.composition.stepsDone();
    ASSERT_EQ(done.size(), 64);
    QList<int> order;
    // Collects the numbers of steps that were reached but did not run. Such steps are still
    // reported, which is why the full order 1 to 64 can be expected below.
    QList<int> waiting;
    for (const app::StepDone& step : done) {
        order.append(step.number);
        if (!step.ran) waiting.append(step.number);
    }
    QList<int> expected;
    for (int n = 1; n <= 64; ++n) expected.append(n);
    EXPECT_EQ(order, expected);

    // What this version runs, and what waits for the parts that will make it.
    EXPECT_EQ(waiting, (QList<int>{49, 50, 55, 64}));
    const QList<app::StartStep>& table = app::startSteps();
    ASSERT_EQ(table.size(), 64);
    for (const app::StepDone& step : done) {
        // The table is in step order from 1, so step 49 is found at index 48. The two size checks
        // above, with the order check, keep the index in range.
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

    // The tree's other entries are observed: 32 entries less these 8 give the 24 counted above. A
    // type can be in both lists, as SuggestionFinder is, since how an entry is watched and how it
    // is made are separate matters.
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
        // Exactly one side must hold: an entry with an object or a maker names no owner, and an
        // entry with neither must name one. Both at once fails just as none does.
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
    // value(0) gives an empty string when no signal came, so a missing rebuild fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(rebuilt.value(0), QStringLiteral("AppSettings"));
}

TEST(Composition, aSavedRadioTakesCoversFromTheTracksQueuedUnderItsName) {
    FreshStart s;
    s.start();
    ASSERT_NE(s.seen, nullptr);
    auto* radios = qobject_cast<app::SavedRadios*>(s.seen->reach(QStringLiteral("SavedRadios")));
    ASSERT_NE(radios, nullptr);
    // The profile is fresh, so this radio cannot be there yet and must be reported as added. It is
    // also the only one, which is why the checks below read index 0.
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
    // Opening the files gives the player real entries to copy tracks from. It also serves as the
    // counter-check: the same tracks queued without the radio's name must leave its covers empty.
    runTask(s.composition.openFiles(paths));
    QList<ks::Track> tracks;
    for (const app::QueueEntryPtr& entry : player->entries()) {
        ks::Track track = entry->track;
        // Album and cover are built from the track's id, so the four tracks count as four albums
        // with four different covers. Shared ones could be taken as one and leave the radio short
        // of its maximum.
        track.albumId = QStringLiteral("al-") + track.id;
        track.thumb = QStringLiteral("cover-") + track.id;
        tracks.append(track);
    }
    ASSERT_EQ(tracks.size(), 4);
    EXPECT_TRUE(radios->radios().at(0).covers.isEmpty()) << "the opened files were not queued under the radio's name";

    // The radio's name, passed as the name of what is played, is what ties these tracks to the
    // saved radio.
    runTask(player->playContext(&s.composition.combined(), tracks, radio.name, {}, false));
    const QStringList covers = radios->radios().at(0).covers;
    EXPECT_EQ(covers.size(), app::SavedRadios::maxCovers);
    for (const QString& cover : covers) EXPECT_TRUE(cover.startsWith(QStringLiteral("cover-"))) << cover.toStdString();
    // The queue plays: the quit steps end it and the analysis of what plays, as the program does.
    runTask(s.composition.quit(), std::chrono::seconds(30));
}

TEST(Composition, noticesSaidBeforeAnyScreenListensShowOnceInTheFirstShell) {
    FreshStart s;
    // A damaged equalizer store, and a saved sign-in that only the file of last resort holds: both
    // are told during the start, long before a screen listens.
    s.writePreferences({{"eq.v1", "{torn"},
                        {"servers", savedList({savedKsServer(QStringLiteral("s"), QStringLiteral("ksserver:old"))}).toStdString()}});
    // The key belongs to the server with the tag "s" saved above. Both must be written before the
    // start, since the notice about unprotected secrets is told while the steps run.
    s.keepSecret(QStringLiteral("server.s"), QStringLiteral(R"({"token":"t"})"));
    s.start();
    auto* equalizer = qobject_cast<app::EqController*>(s.composition.storeTree().reach(QStringLiteral("EqController")));
    ASSERT_NE(equalizer, nullptr);
    ASSERT_TRUE(equalizer->loadNotice());
    // The order counts: the secret's notice was said first, and the shell below must show the two
    // in the same order.
    EXPECT_EQ(s.composition.notices().kept(),
              (QStringList{platform::DesktopSecretStore::unprotectedNotice(), *equalizer->loadNotice()}));

    app::LibraryShellModel shell;
    shell.setStores(&s.composition.storeTree());
    // Gives an empty string while no toast is up, so the wait below can ask for the first text
    // without touching a null toast.
    const auto shown = [&shell] { return shell.toasts()->current() ? shell.toasts()->current()->text() : QString(); };
    ASSERT_TRUE(kstest::runUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), platform::DesktopSecretStore::unprotectedNotice());
    shell.toasts()->removeCurrent();
    EXPECT_EQ(shown(), *equalizer->loadNotice());
    shell.toasts()->removeCurrent();
    EXPECT_TRUE(s.composition.notices().kept().isEmpty());

    // Shown once: a later screen does not see them again, but what is said now.
    app::LibraryShellModel later;
    later.setStores(&s.composition.storeTree());
    // Gives anything still queued its turn, so that the missing toast is a real result and not
    // just one that had no time to appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(later.toasts()->current(), nullptr);
    s.composition.notices().say(QStringLiteral("Could not play: gone."));
    EXPECT_EQ(later.toasts()->current()->text(), QStringLiteral("Could not play: gone."));
}

TEST(Composition, theExclusiveOutputNoticeNamesTheOutputInUse) {
    kstest::PrivateSoundServer sound;
    if (!sound.ready()) GTEST_SKIP() << "no pulseaudio server could be started here";
    ASSERT_TRUE(sound.addOutput(QStringLiteral("kstest_desk"), QStringLiteral("Desk Speakers")));
    // The sound server and its default output are set up before the start, so the composition
    // meets them already in place. The output has a name and a description, and the notice is
    // expected to use the description, "Desk Speakers".
    ASSERT_TRUE(sound.pactl({"set-default-sink", "kstest_desk"}));
    FreshStart s;
    s.start();
    QStringList said;
    QObject::connect(&s.composition.notices(), &app::Notices::notice, [&said](const QString& text) { said.append(text); });
    // The listener is connected before the setting is switched on, so a notice caused by the
    // switch itself would be counted too and break the expected total of one.
    runTask(s.composition.settings().setExclusiveOutput(true));

    // A player that asked for the device alone and was refused it, as the bridge reports it.
    aulo::OutputReport refused;
    refused.playerId = QStringLiteral("p1");
    refused.device = QStringLiteral("pulse");
    refused.refused = true;
    refused.playing = true;
    // Calls the sink directly, as a player's report would. The notice is checked right after it
    // with no wait, so it has to be said within this call.
    aulo::AuloMevik::settings().reportSink(refused);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Another program is using Desk Speakers by itself"))) << said[0].toStdString();
}

TEST(Composition, theSourceMovesWaitForASilentSecretStoreAtMostTheirLimitAndAskItOnce) {
    QTemporaryDir dir;
    app::Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    // Stored before settings.load() below, which takes the two servers from these preferences.
    runTask(preferences.setString(QStringLiteral("servers"),
                                  savedList({savedKsServer(QStringLiteral("s"), QStringLiteral("ksserver:old1")),
                                             savedKsServer(QStringLiteral("s2"), QStringLiteral("ksserver:old2"))})));
    app::AppSettings settings;
    settings.load(preferences);
    // The secret store takes ownership on the next line. This plain pointer stays for looking at
    // the questions and for the release, and is good as long as `secrets` lives.
    auto* silent = new SilentSecrets;
    app::SecretStore secrets{std::unique_ptr<platform::SecretStore>(silent)};
    app::Telemetry telemetry{app::TelemetryConfig{}};
    kstest::FakeClock clock;

    bool done = false;
    // Everything comes in as a parameter, because captures would live in the lambda object, which
    // is gone at the end of this statement while the coroutine still waits. The references are to
    // locals that outlive it, and the folder is copied. The task is not awaited, so the test can
    // move the clock meanwhile.
    [](app::AppSettings& settings, app::SecretStore& secrets, QString folder, app::Telemetry& telemetry,
       kstest::FakeClock& clock, bool& done) -> QCoro::Task<void> {
        co_await Composition::moveSourcesAtStart(settings, secrets, folder, telemetry, clock);
        done = true;
    }(settings, secrets, dir.path(), telemetry, clock, done);
    // A due time on the clock shows that the moves have reached their wait. Advancing earlier
    // would pass the time before the limit was set, and the limit would then end later than
    // checked here.
    ASSERT_TRUE(kstest::runUntil([&] { return clock.nextDueMs().has_value(); }));
    EXPECT_EQ(*clock.nextDueMs() - clock.nowMs(), app::SecretStore::startLimitMs);
    // Stops one millisecond short, and lets the event loop turn so that a wait ending too early
    // would show. The last millisecond then has to end it.
    clock.advance(app::SecretStore::startLimitMs - 1);
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advance(1);
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    // The second server keeps its id without waiting again; both keep their ids.
    EXPECT_EQ(silent->asked, QStringList{QStringLiteral("read server.s")});
    EXPECT_EQ(settings.savedServers().at(1).sourceId, QStringLiteral("ksserver:old2"));
    // The read still waiting ends before the store goes.
    silent->released.signal();
    ASSERT_TRUE(kstest::runUntil([&] { return silent->waiting == 0; }));
}

TEST(Composition, aServersFirstArtistsPassMovesTheTreesPassAndTheTagsOfItsFilesReachTheLibrary) {
    using namespace std::chrono_literals;
    // A Jellyfin server on 127.0.0.1 whose three files name a work that its answers lack.
    jellyfintest::FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 3}});
    const QByteArray none = R"({"Items":[],"TotalRecordCount":0})";
    for (const char* path : {"/Artists/AlbumArtists", "/Artists", "/Persons"})
        server.http.route("GET", QString::fromLatin1(path), kstest::TestHttpServer::Reply::json(none));
    // Item queries for anything but Audio get an empty list. Returning no value for Audio leaves
    // that query to the fake server, which still lists its three files.
    server.otherItems = [](const kstest::TestHttpServer::Request& request) -> std::optional<jellyfintest::Json> {
        if (request.query.queryItemValue(QStringLiteral("IncludeItemTypes")) != u"Audio")
            return jellyfintest::Json{{"Items", jellyfintest::Json::array()}, {"TotalRecordCount", 0}};
        return std::nullopt;
    };
    const QByteArray file = filetagtest::bytesOfFixture(kstest::soundOf(
        kstest::AudioFormat::Flac, {{QStringLiteral("title"), {QStringLiteral("Song")}},
                                    {QStringLiteral("composer"), {QStringLiteral("Clara Quill")}},
                                    {QStringLiteral("work"), {QStringLiteral("Night Work")}}}));
    // Any path under /Audio/ gets the same bytes, so all three tracks end up with the same work.
    // The handler holds its own copy of them.
    server.http.routeUnder("GET", QStringLiteral("/Audio/"), [file](const kstest::TestHttpServer::Request&) {
        return kstest::TestHttpServer::Reply::text(file, "application/octet-stream");
    });

    // Saved with its files read, as the program keeps it.
    FreshStart s;
    app::SavedServer saved;
    saved.id = QStringLiteral("jellyfin:srv1");
    saved.kind = QStringLiteral("jellyfin");
    saved.tag = QStringLiteral("s");
    saved.url = server.base().toString();
    saved.userId = jellyfintest::userId;
    saved.readFileTags = true;
    s.writePreferences({{"servers", savedList({saved}).toStdString()}});
    // secretKey() gives the key that belongs to this saved server, and the token is the fake
    // server's own, so the start can sign in with it.
    s.keepSecret(saved.secretKey(), QStringLiteral(R"({"token":"%1"})").arg(jellyfintest::token));
    s.start();

    auto* pass = qobject_cast<app::ArtistsPass*>(s.composition.storeTree().reach(QStringLiteral("ArtistsPass")));
    ASSERT_NE(pass, nullptr);
    QStringList passed;
    // The tags are noted at every change, because the pass may be over by the time the call below
    // returns. Looking at it only afterwards could miss that it ever ran.
    QObject::connect(pass, &app::ArtistsPass::changed, [&] { passed.append(pass->tags()); });
    app::AppState& state = s.composition.ensureAppState();
    runTask(state.init(), 60s);
    ASSERT_EQ(state.stage(), app::AppStage::ready) << state.error().value_or(QString()).toStdString();

    app::CombinedBackend& combined = s.composition.combined();
    // A track without a work gives an empty string, so the list keeps one entry for each track and
    // shows their number as well.
    const auto works = [&combined] {
        QStringList found;
        for (const ks::Track& track : runTask(combined.tracks(std::nullopt), 60s)) found.append(track.work.value_or(QString()));
        return found;
    };
    EXPECT_EQ(works(), (QStringList{"", "", ""}));
    // Taken after the library has loaded and before the pass, so that a higher number later can
    // only come from what happened since.
    const qint64 version = state.libraryVersion();

    // The first pass, as the artists page asks it, shows in the tree's pass while it runs.
    runTask(combined.firstArtistsPass(std::nullopt), 60s);
    EXPECT_TRUE(passed.contains(QStringLiteral("s"))) << passed.join(u',').toStdString();
    // Its reading of the files tells the library, which then shows what the files hold.
    ASSERT_TRUE(kstest::runUntil([&] { return state.libraryVersion() > version; }, 60s));
    EXPECT_EQ(works(), (QStringList{"Night Work", "Night Work", "Night Work"}));
    runTask(s.composition.quit(), 30s);
}
