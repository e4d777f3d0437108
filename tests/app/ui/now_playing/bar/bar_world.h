#pragma once

// The player bar's world: a real app state with one saved server whose source streams real FLAC
// files made by the fixtures and serves its covers from a real HTTP server on 127.0.0.1, a real
// player service over libmpv with no sound output, the book player, the settings and the filter,
// all in a store tree that the bar's QML reads as the program's does.

#include "app/books/book.h"
#include "app/books/book_place.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/ratings_store.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/now_playing/bar/now_playing_art.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "aulo_mevik/aulo_mevik.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlContext>

#include <memory>

namespace kstest {

// A server's source whose streams are its tracks' files and whose covers come from the test's
// HTTP server ("/cover/<key>").
class CoverSource final : public FakeBackend {
public:
    CoverSource(const QString& id, const QString& name, const TestHttpServer& covers)
        : FakeBackend(id, name), covers_(covers) {}
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        return QUrl::fromLocalFile(track.mediaKey);
    }
    std::optional<QUrl> imageUri(const QString& key, int size) const override {
        if (key.isEmpty()) return std::nullopt;
        return covers_.url(QStringLiteral("/cover/%1?size=%2").arg(key).arg(size));
    }

private:
    const TestHttpServer& covers_;
};

// The player bar along the foot of a window of the theme's base colour.
inline const QString barQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    NowPlayingBar { objectName: "bar"; anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom }
}
)");

class BarWorld {
public:
    BarWorld() {
        aulo::AuloMevik::settings() = aulo::AuloMevik::Settings{};
        auto properties = aulo::AuloMevik::startupProperties();
        properties.emplace_back(QStringLiteral("ao"), QStringLiteral("null"));
        aulo::AuloMevik::settings().mpvProperties = std::move(properties);
        bridge_ = aulo::AuloMevik::registerWith();

        covers.routeUnder("GET", QStringLiteral("/cover/"), [](const TestHttpServer::Request&) {
            return TestHttpServer::Reply::text(AudioFixtures::pngPicture(128, 128, 0xd0603a), "image/png");
        });
        scope = std::make_unique<ScopeState>(
            QList<ScopeState::Server>{{QStringLiteral("s"), QStringLiteral("jellyfin"), QStringLiteral("Home"),
                                       QStringLiteral("http://127.0.0.1:9"), {QStringLiteral("Music")}}},
            QStringList{}, [this](const QString& tag, const QString& label) -> FakeBackend* {
                source = new CoverSource(QStringLiteral("fake:") + tag, label, covers);
                return source;
            });
        player = std::make_unique<app::PlayerService>(nullptr, ks::Clock::system());
        player->seedRandom(7);
        player->clearOnPlay = [] { return true; };
        books = std::make_unique<app::BookPlayer>(*player);
        player->setAudiobook(books.get());
        art = std::make_unique<app::NowPlayingArt>([this] { return scope->state->library(); }, *player);
        art->start();

        tree.give(QStringLiteral("AppSettings"), &scope->settings);
        tree.give(QStringLiteral("AppState"), scope->state.get());
        tree.give(QStringLiteral("LibraryFilter"), scope->filter.get());
        tree.give(QStringLiteral("PlayerService"), player.get());
    }

    ~BarWorld() {
        closeScene();
        art.reset();
        runTask(player->dispose());
        player->setAudiobook(nullptr);
        books.reset();
        player.reset();
        runTask(bridge_->disposeAllPlayers());
        // Steps left waiting on a turn of the event loop end now.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The shell's sidebar analyzer decodes the playing track on a worker of its own; it was
        // asked to stop when the scene went, and its thread ends within a turn or two.
        kstest::runUntil([] { return app::TrackPcm::liveWorkers() == 0; }, std::chrono::seconds(10));
        aulo::AuloMevik::settings() = aulo::AuloMevik::Settings{};
        scope.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    app::CombinedBackend& library() const { return *scope->state->library(); }

    // A track of the server on a FLAC file of `seconds` (8 kHz mono), with a cover of key `cover`.
    ks::Track track(const QString& raw, const QString& title, int seconds, const QString& cover = {}) {
        ks::Track t;
        t.id = QStringLiteral("s~") + raw;
        t.title = title;
        t.sortTitle = title;
        t.albumId = QStringLiteral("s~album");
        t.albumTitle = QStringLiteral("Tidewater");
        t.artistId = QStringLiteral("s~artist");
        t.artistName = QStringLiteral("Cy Moor");
        t.duration = std::chrono::seconds(seconds);
        t.library = ks::Library{QStringLiteral("s~1"), QStringLiteral("Music")};
        if (!cover.isEmpty()) t.thumb = QStringLiteral("s~") + cover;
        FixtureSound sound;
        sound.durationMs = seconds * 1000;
        sound.sampleRate = 8000;
        sound.channels = 1;
        t.mediaKey = AudioFixtures::make(scope->dir.path(), QStringLiteral("%1-%2.flac").arg(raw).arg(seconds), sound);
        return t;
    }

    // Plays the tracks from the first; waits until the player is on it.
    void play(const QList<ks::Track>& tracks) {
        runTask(player->playContext(&library(), tracks, QStringLiteral("Tidewater"), {}), std::chrono::seconds(20));
        runUntil([&] { return player->currentIndex() == 0 && player->player().currentIndex() == 0; },
                 std::chrono::seconds(20));
    }

    // A book of one part of `seconds`.
    app::Book book(int seconds) {
        ks::Track part = track(QStringLiteral("part1"), QStringLiteral("Part 1"), seconds, QStringLiteral("book"));
        ks::Album album;
        album.id = QStringLiteral("s~book");
        album.title = QStringLiteral("The Long Book");
        album.artistName = QStringLiteral("An Author");
        album.thumb = part.thumb;
        part.albumId = album.id;
        part.albumTitle = album.title;
        return app::Book::ofAlbum(album, {part});
    }

    // The window goes, before what its screens read when a test gave them more of its own.
    void closeScene() {
        if (!scene) return;
        // The covers' textures are let go while the window still draws (a hidden window would
        // keep them).
        for (QQuickItem* cover : scene->items(QStringLiteral("nowPlayingCover"))) cover->setProperty("address", QString());
        scene->waitForFrame();
        scene.reset();
    }

    // The QML, with the program's image providers and the screens by name.
    QmlScene& show(const QString& qml, QSize size) {
        scene = std::make_unique<QmlScene>(qml, size, [this](QQmlEngine& engine) {
            app::FxArtImages::shared().install(engine);
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
            engine.rootContext()->setContextProperty(QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
        });
        scene->root()->setSize(size);
        return *scene;
    }

    TestHttpServer covers;
    CoverSource* source = nullptr; // the server's source, owned by the library
    std::unique_ptr<ScopeState> scope;
    std::unique_ptr<app::PlayerService> player;
    std::unique_ptr<app::BookPlayer> books;
    std::unique_ptr<app::NowPlayingArt> art;
    app::StoreTree tree;
    std::unique_ptr<QmlScene> scene;

private:
    aulo::AuloMevik* bridge_ = nullptr;
};

} // namespace kstest
