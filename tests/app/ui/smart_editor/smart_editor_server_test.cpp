// Saving a new smart playlist with a Subsonic server connected: a real server (supysonic) on
// 127.0.0.1 beside a music folder, combined by the real program. A new smart playlist lives on
// the server, so the editor says so, counts only the server's tracks and makes a real playlist
// there, with the rules kept.
#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/state/playlists_store.h"
#include "app/ui/smart_editor/smart_editor_model.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>

using kstest::runTask;
using kstest::runUntil;

namespace {
namespace smart_server {

// Builds one combined library from two sources and drives the smart editor model against it. The
// fixture writes three songs for the server, two Jazz and one Rock, adds a local folder with one
// Jazz track, and returns only when the server's album is visible. The test then waits for the
// preview, narrows a title rule, saves, and reads the playlist and its rules back through the same
// backend and stores the model was given.
kstest::FixtureSound serverSong(const QString& title, const QString& genre, int number) {
    kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Flac,
                                                 {{QStringLiteral("title"), {title}},
                                                  {QStringLiteral("artist"), {QStringLiteral("Harbour Collective")}},
                                                  {QStringLiteral("albumartist"), {QStringLiteral("Harbour Collective")}},
                                                  {QStringLiteral("album"), {QStringLiteral("Harbour Songs")}},
                                                  {QStringLiteral("genre"), {genre}},
                                                  {QStringLiteral("tracknumber"), {QString::number(number)}}});
    sound.durationMs = 2000;
    return sound;
}

class SmartEditorServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is not run, so nothing below or in the
        // test meets a null server.
        if (const auto why = kstest::SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
        server = std::make_unique<kstest::SupysonicServer>();
        kstest::AudioFixtures::makeAll(server->musicFolder(),
                                       {{QStringLiteral("Harbour/01 Low Tide.flac"), serverSong(QStringLiteral("Low Tide"), QStringLiteral("Jazz"), 1)},
                                        {QStringLiteral("Harbour/02 High Tide.flac"), serverSong(QStringLiteral("High Tide"), QStringLiteral("Jazz"), 2)},
                                        {QStringLiteral("Harbour/03 Gulls.flac"), serverSong(QStringLiteral("Gulls"), QStringLiteral("Rock"), 3)}});
        server->start();
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        // The local track is what makes the first count meaningful: were it included, the
        // unfiltered count would be 4 instead of 3.
        kstest::makeFolderLibrary(music, {{.artist = QStringLiteral("Ada Vale"), .title = QStringLiteral("Night Shift"),
                                           .genre = QStringLiteral("Jazz"), .tracks = {QStringLiteral("Blue Hour")}}});
        world.addFolder(music);
        runTask(world.state().connectSubsonic(server->address().toString(), QString::fromLatin1(kstest::SupysonicServer::user),
                                              QString::fromLatin1(kstest::SupysonicServer::password)),
                std::chrono::seconds(60));
        // A finished connect is not taken as enough: the server must be listed and its album
        // found. A timeout here is fatal, so the body does not run on a half-filled library.
        ASSERT_TRUE(runUntil([&] { return world.library().servers().size() == 1 && world.album(QStringLiteral("Harbour Songs")); },
                             std::chrono::seconds(60)));
    }

    // Members are destroyed in reverse order, so the world goes before the server it is connected
    // to.
    std::unique_ptr<kstest::SupysonicServer> server;
    kstest::ProgramWorld world;
};

TEST_F(SmartEditorServerTest, aNewSmartPlaylistIsCountedAndMadeOnTheServer) {
    app::SmartEditorModel::Services services;
    services.backend = &world.library();
    services.smart = world.stores().reachAs<app::SmartPlaylists>("SmartPlaylists");
    services.playlists = world.stores().reachAs<app::PlaylistsStore>("PlaylistsStore");
    app::CombinedBackend* backend = &world.library();
    const qint64 revision = world.state().libraryVersion();
    // The revision is read once and captured by value, so each call passes the same library
    // version. The raw backend pointer stays valid because the world outlives the model, a local
    // of the test.
    services.library = [backend, revision] { return app::smartLibrary(*backend, revision); };
    app::SmartRules tides;
    tides.rules = {app::SmartRule{app::SmartField::title, app::SmartOp::contains, QString()}};
    app::SmartEditorModel model(services, std::nullopt, tides);
    // The preview becomes ready asynchronously, so the texts below are read only after this wait.
    ASSERT_TRUE(runUntil([&] { return model.previewState() == QStringLiteral("ready"); }, std::chrono::seconds(30)));

    EXPECT_TRUE(model.footerText().startsWith(QStringLiteral("Saved to your server as an ordinary playlist")));
    // Only the server's tracks count, and the line says where they come from.
    EXPECT_EQ(model.countText(), QStringLiteral("3"));
    const QString tag = world.library().playlistHomes().first();
    EXPECT_EQ(model.fromLine(), QStringLiteral("From ") + world.library().nameOf(tag) + QStringLiteral(" · random"));

    // Lower-case "tide" has to match "Low Tide" and "High Tide" and drop "Gulls", taking the count
    // from 3 to 2. The count is read straight away, with no second wait.
    model.pickValue(0, QStringLiteral("tide"));
    EXPECT_EQ(model.countText(), QStringLiteral("2"));
    runTask(model.saveNow(), std::chrono::seconds(60));
    // Fatal on failure because the saved playlist is dereferenced from here on.
    ASSERT_TRUE(model.saved()) << model.error().toStdString();
    EXPECT_EQ(app::CombinedBackend::tagOf(model.saved()->id), tag);

    // The server holds the playlist with the two tracks.
    QStringList titles;
    for (const ks::PlaylistItem& item : runTask(world.library().playlistItems(model.saved()->id))) titles.append(item.track.title);
    // The order is random, as the line checked above says, so the titles are sorted before
    // comparing.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"High Tide", "Low Tide"}));
    const std::optional<app::SmartRules> stored = services.smart->rulesOf(world.library(), *model.saved());
    ASSERT_TRUE(stored);
    // Compared with the model's current rules, not the initial ones, because the title value was
    // picked after construction.
    EXPECT_EQ(stored->toJson(), model.current().toJson());
}

} // namespace smart_server
} // namespace
