/*
 * Builds the program's own object tree over a temporary profile, cut off from the session bus and
 * from other hosts, and drives it from tests. The constructor sets the proxy factory and the bus
 * address before the composition starts, since both hold for the whole process; the destructor
 * undoes them after the composition has gone. Asynchronous work goes through runTask with a time
 * limit, and states that come about later are awaited with runUntil. Stores, app state, library
 * and player are all reached through composition_, so what these methods return must not outlive
 * the world.
 */
#include "tests/support/program_world.h"

#include "app/backends/local/local_backend.h"
#include "app/start/composition.h"
#include "app/core/lyrics/app_lyrics.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/launch/screen_components.h"
#include "app/visualizer/analysis/track_analysis.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "app/visualizer/analysis/visualizer_feed.h"
#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QQmlContext>
#include <QQmlEngine>

#include <stdexcept>

using namespace std::chrono_literals;

namespace kstest {
namespace {

// Requests to this computer go straight; any other goes to a proxy that is not there, so that it
// fails at once.
class LoopbackOnly : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.peerHostName();
        const QHostAddress address(host);
        if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9)};
    }
};

} // namespace

ProgramWorld::ProgramWorld(bool load) {
    // Qt takes ownership of the factory, and deletes it when the destructor sets a null one.
    QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnly);
    // A session bus that is not there: the media controls and the secret store find none, as on
    // a machine without a desktop session.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) bus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Nothing makes a socket at this path, so connecting to it fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus"))));

    const QString support = dir_.filePath(QStringLiteral("support"));
    app::StartInputs inputs;
    inputs.supportFolder = support;
    inputs.preferencesFile = dir_.filePath(QStringLiteral("preferences.json"));
    inputs.playerProperties = {{QStringLiteral("ao"), QStringLiteral("null")}};
    composition_ = std::make_unique<app::Composition>(std::move(inputs));
    runTask(composition_->start([](app::StoreTree&) {}), 60s);
    // Makes the app state without loading it; with `load` false the world stays at this point.
    composition_->ensureAppState();
    if (load) this->load();
}

void ProgramWorld::load() {
    if (loaded_) return;
    // Set before the task runs, so a later call returns at once, even when the first load failed.
    loaded_ = true;
    runTask(state().init(), 60s);
}

ProgramWorld::~ProgramWorld() {
    if (composition_) {
        try {
            // The quit gets 30 s, and a failure of it is swallowed, because an exception must not
            // leave a destructor.
            runTask(composition_->quit(), 30s);
        } catch (const std::exception&) {
            // The objects go all the same.
        }
        composition_.reset();
    }
    // An analysis or decode that the quit's limit left running stops, and its worker and thread go; the waits
    // on what has gone end on these turns too.
    (void)runUntil([] { return app::TrackAnalysis::liveWorkers() == 0 && app::TrackPcm::liveWorkers() == 0; }, 30s);
    // What the quit let go of goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only now, with the program's objects gone, are the proxy rule and the bus address lifted, so
    // nothing of the world's can reach the real network or session while it shuts down.
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    if (bus_) qputenv("DBUS_SESSION_BUS_ADDRESS", *bus_);
    else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

app::StoreTree& ProgramWorld::stores() const { return composition_->storeTree(); }
app::AppState& ProgramWorld::state() const { return composition_->ensureAppState(); }

app::CombinedBackend& ProgramWorld::library() const {
    app::CombinedBackend* library = state().library();
    // There is no library until a source has been added, so call addFolder first; the exception
    // names the cause where a null reference would not.
    if (!library) throw std::runtime_error("the library has no source yet");
    return *library;
}

app::PlayerService& ProgramWorld::player() const { return *composition_->player(); }

void ProgramWorld::addFolder(const QString& path) {
    // Does nothing in a world that is already loaded; one made with `load` false is loaded here.
    load();
    app::AppState& app = state();
    runTask(app.addFolder(path), 60s);
    // The end of the addFolder task is not enough. The app must be ready and its local backend
    // present, idle and past generation 0, all at the same moment. The backend is fetched anew on
    // each check, as it may still be null on the first ones.
    const bool scanned = runUntil(
        [&] {
            app::LocalBackend* local = app.local();
            return app.stage() == app::AppStage::ready && local && !local->scanning() && !local->isDraining() &&
                   local->generation() > 0;
        },
        60s);
    if (!scanned) throw std::runtime_error("the folder was not scanned within a minute");
    // local() is not null here, since the wait above succeeded only with a backend present. A scan
    // that ended with an error is thrown as the test's failure.
    if (const auto failure = app.local()->lastError()) throw std::runtime_error(failure->toStdString());
}

std::optional<ks::Album> ProgramWorld::album(const QString& title) const {
    // The title must match exactly, case included; of several albums with the same title the first
    // one listed is taken.
    for (const ks::Album& each : runTask(library().albums(std::nullopt), 30s))
        if (each.title == title) return each;
    return std::nullopt;
}

QList<ks::Track> ProgramWorld::tracksOf(const ks::Album& album) const {
    return runTask(library().tracksForAlbum(album.id), 30s);
}

void ProgramWorld::playAlbum(const QString& title, int index) {
    const std::optional<ks::Album> found = album(title);
    if (!found) throw std::runtime_error("no album " + title.toStdString());
    const QList<ks::Track> tracks = tracksOf(*found);
    app::PlayerService& service = player();
    runTask(service.playContext(&library(), tracks, found->title, {}, false, index, found->thumb, found->id), 30s);
    // Waits for the player itself to report the track: with `index` 2 it has to be playing with
    // currentIndex() at 2, or the call throws after 30 s.
    if (!runUntil([&] { return service.currentIndex() == index && service.playing(); }, 30s))
        throw std::runtime_error("the album did not start playing");
}

void ProgramWorld::prepare(QQmlEngine& engine) {
    app::FxArtImages::shared().install(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("stores"), &stores());
    // The engine is the parent, so this object is deleted along with it.
    engine.rootContext()->setContextProperty(QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
    engine.rootContext()->setContextProperty(QStringLiteral("appLyrics"), static_cast<QObject*>(composition().lyrics()));
    engine.rootContext()->setContextProperty(QStringLiteral("visualizerFeed"), static_cast<QObject*>(composition().feed()));
}

std::unique_ptr<QmlScene> ProgramWorld::show(const QString& qml, QSize size) {
    // The setup runs inside the scene's constructor, before the QML is compiled, so the names are
    // there for its first bindings. The engine holds plain pointers to the world's objects, so the
    // scene returned must be destroyed before the world.
    auto scene = std::make_unique<QmlScene>(qml, size, [this](QQmlEngine& engine) { prepare(engine); });
    // The scene's constructor keeps a size that the QML gives itself; here the root fills the
    // window whatever it asked for.
    scene->root()->setSize(size);
    return scene;
}

} // namespace kstest
