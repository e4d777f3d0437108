// The whole start over a real profile: a folder of generated tagged files in the folder library
// and a saved Subsonic server (a real supysonic on 127.0.0.1) with its password in the secrets
// file. The composition root starts as the program does, the app state connects both sources,
// a track of each plays through libmpv into a PCM file, the quit steps keep the queue, and the
// next start on the same profile puts it back at its place. A book left in the player comes back
// the same way, at its place and speed.
#include "app/start/composition.h"
#include "app/backends/local/local_backend.h"
#include "app/books/book.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/playback/queue_entry.h"
#include "app/sources/app_state.h"
#include "app/sources/saved_server.h"
#include "app/start/store_tree.h"
#include "aulo_mevik/aulo_mevik.h"
#include "platform/linux/secrets_file.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::SupysonicServer;

namespace {

kstest::FixtureSound tagged(AudioFormat format, const QString& title, const QString& artist) {
    return kstest::soundOf(format, {{"title", {title}}, {"artist", {artist}}, {"album", {artist + QStringLiteral(" Live")}}});
}

QStringList titlesOf(const QList<ks::Track>& tracks, const QString& tag) {
    QStringList titles;
    for (const ks::Track& track : tracks)
        if (track.id.startsWith(tag + QLatin1Char('~'))) titles.append(track.title);
    titles.sort();
    return titles;
}

qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

// One run of the program over the profile: the real start, the app state loaded.
struct ProgramRun {
    app::Composition composition;
    // Every player of the run writes its sound to the file `pcm`.
    ProgramRun(const QString& root, const QString& pcm)
        : composition(app::StartInputs{{}, root + QStringLiteral("/support"), root + QStringLiteral("/preferences.json"),
                                       {{QStringLiteral("ao"), QStringLiteral("pcm")},
                                        {QStringLiteral("ao-pcm-file"), pcm},
                                        {QStringLiteral("ao-pcm-waveheader"), QStringLiteral("no")},
                                        // A track of another format reopens the output, which must not start the file anew.
                                        {QStringLiteral("ao-pcm-append"), QStringLiteral("yes")}}}) {
        runTask(composition.start([](app::StoreTree&) {}), 60s);
    }
    app::AppState& loaded() {
        app::AppState& state = composition.ensureAppState();
        runTask(state.init(), 60s);
        return state;
    }
};

// The folder library of the profile, scanned once before the start as an earlier run would have
// left it: `files` made in the folder Music.
void scanFolder(const QTemporaryDir& profile, const std::vector<std::pair<QString, kstest::FixtureSound>>& files,
                qint64 total) {
    const QString music = profile.filePath(QStringLiteral("Music"));
    kstest::AudioFixtures::makeAll(music, files);
    const QString support = profile.filePath(QStringLiteral("support"));
    auto local = runTask(app::LocalBackend::open(support + QStringLiteral("/art"), support + QStringLiteral("/library.db")), 30s);
    runTask(local->addFolder(music), 30s);
    runTask(local->resume(), 60s);
    ASSERT_TRUE(runUntil([&] { return !local->isDraining(); }, 60s));
    ASSERT_EQ(runTask(local->trackTotal()), total);
    local->dispose();
}

} // namespace

TEST(StartEndToEnd, bothSourcesAreListedTheirTracksPlayAndTheQueueComesBackAfterAQuit) {
    if (const auto why = SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
    QTemporaryDir profile;
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + profile.filePath(QStringLiteral("no-bus"))));
    const auto restoreBus = qScopeGuard([&oldBus] { qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus); });

    // The server and its files.
    SupysonicServer server;
    using Files = std::vector<std::pair<QString, kstest::FixtureSound>>;
    kstest::AudioFixtures::makeAll(server.musicFolder(),
                                   Files{{QStringLiteral("Cy Moor/01 Far Shore.flac"), tagged(AudioFormat::Flac, QStringLiteral("Far Shore"), QStringLiteral("Cy Moor"))},
                                         {QStringLiteral("Cy Moor/02 Low Sun.mp3"), tagged(AudioFormat::Mp3, QStringLiteral("Low Sun"), QStringLiteral("Cy Moor"))}});
    ASSERT_NO_THROW(server.start());

    // The folder library, scanned once before the start as an earlier run would have left it.
    scanFolder(profile,
               Files{{QStringLiteral("Di Lark/01 Open Field.flac"), tagged(AudioFormat::Flac, QStringLiteral("Open Field"), QStringLiteral("Di Lark"))},
                     {QStringLiteral("Di Lark/02 Grey Gulls.ogg"), tagged(AudioFormat::OggVorbis, QStringLiteral("Grey Gulls"), QStringLiteral("Di Lark"))}},
               2);
    if (HasFatalFailure()) return;
    const QString support = profile.filePath(QStringLiteral("support"));

    // The saved server and its password, as the add-server flow leaves them.
    app::SavedServer saved;
    saved.id = QStringLiteral("subsonic:127.0.0.1");
    saved.kind = QStringLiteral("subsonic");
    saved.tag = QStringLiteral("s");
    saved.url = server.address().toString();
    saved.user = QString::fromLatin1(SupysonicServer::user);
    {
        nlohmann::ordered_json servers = nlohmann::ordered_json::array({saved.toJson()});
        QFile preferences(profile.filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(QByteArray::fromStdString(nlohmann::ordered_json{{"servers", servers.dump()}}.dump()));
        platform::SecretsFile secrets(support + QStringLiteral("/secrets.json"), [](const QString&) {});
        secrets.write(saved.secretKey(), QStringLiteral(R"({"password":"%1"})").arg(QString::fromLatin1(SupysonicServer::password)));
    }

    const QString pcm = profile.filePath(QStringLiteral("out.pcm"));
    QString playedId;
    {
        ProgramRun run(profile.path(), pcm);

        app::AppState& state = run.loaded();
        ASSERT_EQ(state.stage(), app::AppStage::ready) << state.error().value_or(QString()).toStdString();
        ASSERT_EQ(state.servers().size(), 1);
        EXPECT_EQ(state.servers()[0]->error(), std::nullopt);

        app::CombinedBackend& combined = run.composition.combined();
        const QList<ks::Track> tracks = runTask(combined.tracks(std::nullopt), 60s);
        EXPECT_EQ(titlesOf(tracks, QStringLiteral("f")), (QStringList{"Grey Gulls", "Open Field"}));
        EXPECT_EQ(titlesOf(tracks, QStringLiteral("s")), (QStringList{"Far Shore", "Low Sun"}));

        // One track of each source plays: the PCM file grows while each is current.
        app::PlayerService& player = *run.composition.player();
        QList<ks::Track> picked;
        for (const ks::Track& track : tracks)
            if (track.title == QStringLiteral("Open Field") || track.title == QStringLiteral("Far Shore")) picked.append(track);
        ASSERT_EQ(picked.size(), 2);
        // The size is taken before each track starts, so a short track that has played through
        // by the time the test looks still counts on a slow machine.
        for (int index = 0; index < 2; ++index) {
            SCOPED_TRACE(index);
            const qint64 before = sizeOf(pcm);
            if (index == 0) runTask(player.playContext(&combined, picked, QStringLiteral("Start test"), {}), 30s);
            else runTask(player.next(), 30s);
            ASSERT_TRUE(runUntil([&] { return player.currentIndex() == index; }, 30s));
            EXPECT_TRUE(runUntil([&] { return sizeOf(pcm) > before + 16'000; }, 30s)) << "no samples reached the file";
        }
        playedId = player.currentEntry()->track.id;

        // The quit steps keep the queue where it is.
        runTask(run.composition.quit(), 30s);
    }

    // The next start puts the queue back at its place.
    {
        ProgramRun again(profile.path(), profile.filePath(QStringLiteral("again.pcm")));
        QList<bool> restored;
        QObject::connect(&again.composition, &app::Composition::queueRestored, [&restored](bool back) { restored.append(back); });
        app::AppState& state = again.loaded();
        ASSERT_EQ(state.stage(), app::AppStage::ready);
        ASSERT_TRUE(runUntil([&] { return !restored.isEmpty(); }, 30s));
        EXPECT_TRUE(restored.first());
        app::PlayerService& player = *again.composition.player();
        ASSERT_EQ(player.entries().size(), 2);
        EXPECT_EQ(player.currentIndex(), 1);
        EXPECT_EQ(player.currentEntry()->track.id, playedId);
        runTask(again.composition.quit(), 30s);
    }
    // What the run let go of on its way out goes now, before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A book set to 1.5x and left paused in the player comes back with the next start as it was
// left: in the player, paused, at its part and place, at its speed in libmpv as well.
TEST(StartEndToEnd, theBookLeftInThePlayerComesBackAtItsPlaceAndSpeed) {
    QTemporaryDir profile;
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + profile.filePath(QStringLiteral("no-bus"))));
    const auto restoreBus = qScopeGuard([&oldBus] { qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus); });
    const auto part = [](const char* title, const char* number) {
        kstest::FixtureSound sound = kstest::soundOf(AudioFormat::Flac, {{"title", {title}},
                                                                          {"artist", {"Eli Strand"}},
                                                                          {"albumartist", {"Eli Strand"}},
                                                                          {"album", {"Slow Hours"}},
                                                                          {"genre", {"Audiobook"}},
                                                                          {"tracknumber", {number}}});
        sound.durationMs = 20'000;
        return sound;
    };
    scanFolder(profile,
               {{QStringLiteral("Eli Strand/Slow Hours/01 Morning.flac"), part("Morning", "1")},
                {QStringLiteral("Eli Strand/Slow Hours/02 Evening.flac"), part("Evening", "2")}},
               2);
    if (HasFatalFailure()) return;

    QString bookId;
    {
        ProgramRun run(profile.path(), profile.filePath(QStringLiteral("out.pcm")));
        ASSERT_EQ(run.loaded().stage(), app::AppStage::ready);
        app::CombinedBackend& combined = run.composition.combined();
        const QList<ks::Track> tracks = runTask(combined.tracks(std::nullopt), 60s);
        ASSERT_EQ(tracks.size(), 2);
        ks::Album album;
        album.id = tracks[0].albumId.value_or(QString());
        album.title = tracks[0].albumTitle;
        album.artistName = tracks[0].artistName;
        const app::Book book = app::Book::ofAlbum(album, tracks);
        bookId = book.id;
        app::PlayerService& player = *run.composition.player();
        // Loaded without playing (this run's output plays faster than the clock); the speed is
        // set once the player is at the place, which the change of speed keeps on the shelf.
        ASSERT_TRUE(runTask(player.books()->playBook(&combined, book, app::BookPlace{.file = 1, .offset = 6s}, false, false), 30s));
        ASSERT_TRUE(runUntil([&] { return player.positionNow() >= 5500ms; }, 30s));
        runTask(player.setSpeed(1.5), 30s);
        runTask(run.composition.quit(), 30s);
    }

    ProgramRun again(profile.path(), profile.filePath(QStringLiteral("again.pcm")));
    QList<bool> restored;
    QObject::connect(&again.composition, &app::Composition::queueRestored, [&restored](bool back) { restored.append(back); });
    ASSERT_EQ(again.loaded().stage(), app::AppStage::ready);
    ASSERT_TRUE(runUntil([&] { return !restored.isEmpty(); }, 30s));
    app::PlayerService& player = *again.composition.player();
    app::BookPlayer& books = *player.books();
    ASSERT_TRUE(books.book().has_value()) << "the book is back in the player";
    EXPECT_EQ(books.book()->id, bookId);
    EXPECT_EQ(books.bookFile(), 1);
    // Paused at the place, as the engine's seek lands there (within a second here).
    EXPECT_TRUE(runUntil([&] { return player.positionNow() >= 5s; }, 10s)) << "back at its place";
    EXPECT_LT(player.positionNow(), 7s);
    EXPECT_FALSE(player.playing());
    EXPECT_DOUBLE_EQ(books.speed(), 1.5);
    const QString uri = player.player().sequence().value(1).uri;
    ASSERT_TRUE(runUntil([&] { return runTask(aulo::AuloMevik::propertyOf(uri, QStringLiteral("speed"))).has_value(); }));
    EXPECT_DOUBLE_EQ(runTask(aulo::AuloMevik::propertyOf(uri, QStringLiteral("speed")))->toDouble(), 1.5);
    runTask(again.composition.quit(), 30s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
