/*
 * Runs the app's own stores, library and player without its main window, and fills them with a
 * made-up music folder for scenes to show. Filling is done once and waits for each step: files are
 * written, the library's lists are read, and playlists, ratings, radios and books are then added
 * through the app's own calls. Between scenes `rest` brings the player and the equalizer back to
 * one known state, so that no scene depends on the one before. Work that must finish later is
 * counted in `pending_`, and `busyChanged` is sent whenever the count moves. Scenes find pages and
 * playlists by name in the lists kept from the filling.
 */
#include "tests/scenes/scene_world.h"

#include "app/start/composition.h"
#include "app/state/app_settings.h"
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/eq/eq_controller.h"
#include "app/eq/ui/correction/eq_correction_menu_state.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/state/ratings_store.h"
#include "app/state/saved_radios.h"
#include "app/start/store_tree.h"
#include "app/ui/library/listings/genres_page.h"
#include "app/ui/launch/launch_model.h"
#include "app/ui/library/common/library_navigation.h"
#include "ks_core/models/radio_seed.h"
#include "tests/scenes/genre_map_poses.h"
#include "tests/support/folder_library.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Where every scene of the library finds the player: paused 42 s into the first track.
constexpr ks::Duration restingPlace = std::chrono::seconds(42);

// Finds the first item whose given field equals the name, or nullptr. The pointer leads into the
// list itself, so it is good only until that list is changed or read anew.
template <typename T>
const T* named(const QList<T>& items, const QString& name, QString T::*field) {
    for (const T& item : items)
        if (item.*field == name) return &item;
    return nullptr;
}

QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList ids;
    for (const ks::Track& track : tracks) ids << track.id;
    return ids;
}

// Waits for a step and then calls `done`, also when the step threw, since the failure is only
// logged. The arguments are taken by value because the coroutine outlives the call that started
// it. The world may be gone by the time the step ends, so the QPointer is checked before `done`,
// which uses the world.
QCoro::Task<void> awaitStep(QPointer<SceneWorld> world, QCoro::Task<void> step, std::function<void()> done) {
    try {
        co_await std::move(step);
    } catch (const std::exception& failure) {
        qWarning("a scene's step failed: %s", failure.what());
    }
    if (world) done();
}

// The audiobooks of the scenes: authors with several books, a right-to-left title of 90
// characters, one that looks like markup, and parts of a minute.
const std::vector<kstest::FixtureAlbum>& sceneBooks() {
    // Built on the first call and kept, so the references handed out stay valid and the same books
    // are seen by every caller.
    static const std::vector<kstest::FixtureAlbum> books = [] {
        std::vector<kstest::FixtureAlbum> made;
        // The phrase has 46 characters, so three make 138 and the cut leaves 90. Should the cut
        // fall just after a word, the next line puts a letter in place of the space, which keeps
        // the length at 90.
        QString arabic = QStringLiteral("حكايات الميناء القديم في ليالي الشتاء الطويلة ").repeated(3).left(90);
        if (arabic.endsWith(QLatin1Char(' '))) arabic[arabic.size() - 1] = QChar(0x0629);
        const QStringList titles{QStringLiteral("The Lantern Keeper"), QStringLiteral("North of the River"), arabic,
                                 QStringLiteral("<b>One</b> &amp; Only"), QStringLiteral("Salt and Cedar"),
                                 QStringLiteral("A Map of Quiet Places"), QStringLiteral("Winter Harbour"),
                                 QStringLiteral("The Glass Orchard")};
        const QStringList authors{QStringLiteral("Mara Quill"), QStringLiteral("Oren Vask"), QStringLiteral("ليلى حداد"),
                                  QStringLiteral("Mara Quill")};
        for (int i = 0; i < titles.size(); ++i) {
            kstest::FixtureAlbum book;
            // The authors repeat every four books, and the first of them is listed twice, so that
            // one has four of the eight books and the other two have two each.
            book.artist = authors[i % authors.size()];
            book.title = titles[i];
            book.year = 2010 + i;
            book.genre = QStringLiteral("Audiobook");
            book.tracks = {QStringLiteral("Part One"), QStringLiteral("Part Two"), QStringLiteral("Part Three")};
            book.seconds = 60;
            // Books 2 and 5 get no cover, so the scenes also show books without one. The others
            // each get a different colour, stepped by the index.
            if (i % 3 != 2) book.cover = 0x3a5f7du + unsigned(i) * 0x1b0f05u;
            made.push_back(book);
        }
        return made;
    }();
    return books;
}

} // namespace

// The launch model is built on the composition's settings and window state, and starts in the
// loading stage, before `load` has been asked for.
SceneWorld::SceneWorld() {
    app::Composition& composition = world_.composition();
    launch_ = std::make_unique<app::LaunchModel>(composition.settings(), *composition.windowState(),
                                                 app::LaunchInputs{false, false, true, false});
    launch_->begin(app::AppStage::loading, true);
}

SceneWorld::~SceneWorld() = default;

QObject* SceneWorld::launch() const { return launch_.get(); }

// The count goes up at once, not when the timer fires, so a scene that checks straight after
// calling already finds the world busy. A failed load is logged and still lowers the count, or the
// scene would wait for ever. The timer is tied to this object and doesn't fire once it is gone.
void SceneWorld::load() {
    // Run from the event loop, not inside the making of the scene that asked.
    ++pending_;
    Q_EMIT busyChanged();
    QTimer::singleShot(0, this, [this] {
        try {
            world_.load();
        } catch (const std::exception& failure) {
            qWarning("the app state did not load: %s", failure.what());
        }
        --pending_;
        Q_EMIT busyChanged();
    });
}

// Fills everything a library scene can show, in an order the later steps rely on: the lists must
// be read before playlists, ratings, radios and books can refer to their ids. It waits for each
// task, and throws when a fixture album is missing. The first five showcase albums are used by
// index, so there must be at least that many.
void SceneWorld::fillLibrary() {
    const QString music = QDir(world_.root()).filePath(QStringLiteral("Music"));
    const std::vector<kstest::FixtureAlbum>& made = kstest::showcaseAlbums();
    std::vector<kstest::FixtureAlbum> folder = made;
    // The books go into the same folder as the music, so they come back among `albums_` and can be
    // looked up there by title.
    for (const kstest::FixtureAlbum& book : sceneBooks()) folder.push_back(book);
    kstest::makeFolderLibrary(music, folder);
    world_.addFolder(music);
    app::CombinedBackend& library = world_.library();
    albums_ = runTask(library.albums(std::nullopt), 30s);
    artists_ = runTask(library.artists(std::nullopt), 30s);
    genres_ = runTask(library.genres(std::nullopt), 30s);
    // Throws with all the titles that were found, as an empty list here would only show up later
    // as a playlist or queue with nothing in it.
    const auto tracksOf = [&](const QString& title) {
        const ks::Album* album = named(albums_, title, &ks::Album::title);
        if (!album) {
            QStringList titles;
            for (const ks::Album& each : albums_) titles << each.title;
            throw std::runtime_error(("the library has no album " + title + " among " + titles.join(" | ")).toStdString());
        }
        return world_.tracksOf(*album);
    };
    const QList<ks::Track> tidewater = tracksOf(made[0].title);
    const QList<ks::Track> field = tracksOf(made[1].title);
    const QList<ks::Track> night = tracksOf(made[2].title);
    const QList<ks::Track> willows = tracksOf(made[3].title);
    const QList<ks::Track> evening = tracksOf(made[4].title);

    // Playlists, as "New playlist" makes them on the folder source.
    runTask(library.createPlaylist(QStringLiteral("Late night drives"), idsOf(night) + idsOf(field) + idsOf(willows.mid(1))), 30s);
    // `mid(0, 3)` takes the first three tracks of one album, and `mid(1)` above drops the first
    // track of another, so playlists hold parts of albums as well as whole ones.
    runTask(library.createPlaylist(QStringLiteral("Sunday morning"), idsOf(tidewater.mid(0, 3)) + idsOf(evening)), 30s);
    runTask(library.createPlaylist(QStringLiteral("A playlist with a name far too long to fit on one line of the sidebar"),
                                   idsOf(field)),
            30s);
    runTask(library.createPlaylist(QStringLiteral("Just one"), idsOf(willows.mid(0, 1))), 30s);
    // Read only after all four are made, so that `playlist` can find each of them by name.
    playlists_ = runTask(library.playlists(), 30s);

    // Stars, as the rating controls give them.
    auto* ratings = world_.stores().reachAs<app::RatingsStore>("RatingsStore");
    // These indexes need at least three tracks in the first album and two in the third and fourth.
    for (const ks::Track& track : {tidewater[0], tidewater[2], night[1], evening[0], willows[1]})
        runTask(ratings->set(library, track.id, 10), 30s);
    for (const QString& title : {made[2].title, made[0].title})
        runTask(ratings->set(library, named(albums_, title, &ks::Album::title)->id, 8), 30s);
    if (const ks::Artist* artist = named(artists_, made[0].artist, &ks::Artist::name))
        runTask(ratings->set(library, artist->id, 10), 30s);
    // The pages open from the lists as the screens read them now, stars and all.
    albums_ = runTask(library.albums(std::nullopt), 30s);
    artists_ = runTask(library.artists(std::nullopt), 30s);

    // Saved radios, as starting a radio keeps them, with the covers of the tracks they queued.
    auto* radios = world_.stores().reachAs<app::SavedRadios>("SavedRadios");
    // Keeps a radio for the seed, then pairs each queued track with the radio's name so that the
    // covers are taken for that radio.
    const auto keep = [&](const ks::RadioSeed& seed, const QList<ks::Track>& queued) {
        const app::SavedRadio radio = radios->keep(library, seed).first;
        QList<std::pair<QString, ks::Track>> entries;
        for (const ks::Track& track : queued) entries.append({radio.name, track});
        radios->takeCovers(entries);
    };
    if (const ks::Artist* artist = named(artists_, made[0].artist, &ks::Artist::name))
        keep(ks::RadioSeed::artist(*artist), tidewater);
    keep(ks::RadioSeed::genre(made[3].genre), willows + night + field);
    // The album's tracks were found by this same title above, which throws when there is no such
    // album, so the result is used without a check.
    keep(ks::RadioSeed::album(*named(albums_, made[4].title, &ks::Album::title)), evening);

    // Books in progress on the shelf, as playing them keeps their places.
    auto* shelf = world_.stores().reachAs<app::Bookshelf>("Bookshelf");
    const ks::TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    int step = 0;
    // Only the first three books are put in progress; the rest stay untouched, apart from the
    // finished one below.
    for (const kstest::FixtureAlbum& fixture : sceneBooks()) {
        if (step >= 3) break;
        const QList<ks::Track> parts = tracksOf(fixture.title);
        // `tracksOf` on the line before has already thrown if the album is missing, so the pointer
        // isn't null here.
        const app::Book book = app::Book::ofAlbum(*named(albums_, fixture.title, &ks::Album::title), parts);
        // The three places are 0 at 20 s, 1 at 30 s and 2 at 40 s, each within a book of three
        // parts of 60 s. Their times are now, one minute ago and two minutes ago, so the first
        // book is the latest one.
        shelf->keep(&library, book, app::BookPlace{step, std::chrono::seconds(20 + 10 * step), 1.0, false, now - std::chrono::minutes(step)});
        ++step;
    }
    // Book 4 is outside the three in progress, so being finished doesn't clash with a kept place.
    const QList<ks::Track> doneParts = tracksOf(sceneBooks()[4].title);
    const app::Book done = app::Book::ofAlbum(*named(albums_, sceneBooks()[4].title, &ks::Album::title), doneParts);
    shelf->add(&library, done);
    shelf->setFinished(done.id, true);

    // The queue: the first album from its first track.
    world_.playAlbum(made[0].title, 0);
    world_.state().libraryChanged();
    // Must be set before `rest`, which otherwise returns before it touches the player.
    filled_ = true;
    rest();
}

// Remembers that a scene turned the search off, so that `rest` can turn it on again for the next
// one.
void SceneWorld::lyricsOnline(bool on) {
    runTask(world_.composition().settings().setFindLyricsOnline(on), 10s);
    lyricsOffForScene_ = !on;
}

// Called between scenes, and at the end of the filling. The lyrics setting and the equalizer are
// put back in any case; the player is only moved once there is a library. Each player step is
// skipped when it isn't needed, then the seek is always made.
void SceneWorld::rest() {
    // Turning it on also clears the flag, so the setting is written only after a scene that
    // changed it.
    if (lyricsOffForScene_) lyricsOnline(true);
    // Every scene starts with the equalizer flat, off and closed.
    app::EqPopover::shared().closeInApp();
    equalizer({});
    if (!filled_) return;
    app::PlayerService& player = world_.player();
    if (player.playing()) runTask(player.pause(), 10s);
    if (player.currentIndex() != 0 && !player.entries().isEmpty()) runTask(player.skipTo(player.entries().first()->id), 10s);
    runTask(player.seek(restingPlace), 10s);
    // A finished seek doesn't prove that the player has settled, so this waits until it is paused
    // and close to the place. The difference is taken without its sign, so a little before or
    // after both count.
    const bool there = runUntil(
        [&] { return !player.playing() && std::abs((player.positionNow() - restingPlace).count()) < 300'000; }, 10s);
    // Going on would draw the scene with another position, so the run stops here instead.
    if (!there) throw std::runtime_error("the player did not come to rest at its place");
}

// Sets the whole equalizer from a scene's bands and options, with nothing carried over: the bands
// are emptied first, and an option left out falls back to its plain state. Called with no bands
// and no options it gives a flat equalizer that is off, with no correction, no solo, no bypass and
// the tray closed. The order matters, because the preset and the corrections are made from the
// bands as they stand at that point.
void SceneWorld::equalizer(const QVariantList& bands, const QVariantMap& options) {
    const QString view = options.value(QStringLiteral("view")).toString();
    const QString preset = options.value(QStringLiteral("preset")).toString();
    auto* eq = world_.stores().reachAs<app::EqController>("EqController");
    if (!eq) return;
    // Only the start of the word is compared, so "graphic", "graphic10" and "graphic31" all choose
    // the graphic view; anything else, an empty view included, is parametric.
    const bool graphic = view.startsWith(QLatin1String("graphic"));
    eq->setView(graphic ? app::EqView::graphic : app::EqView::parametric);
    // From the built-in flat preset, whatever the scene before left.
    eq->applyPreset(QStringLiteral("Flat"));
    while (!eq->editedBands().isEmpty()) eq->removeBand(0);
    // A band needs only the keys that differ from the defaults: a map with just "gain" 6 becomes a
    // bell at 1000 with a q of 1, in both channels, switched on and not dynamic.
    for (const QVariant& entry : bands) {
        const QVariantMap map = entry.toMap();
        app::EqBand band;
        band.freq = map.value(QStringLiteral("freq"), 1000).toDouble();
        band.gain = map.value(QStringLiteral("gain"), 0).toDouble();
        band.q = map.value(QStringLiteral("q"), 1).toDouble();
        band.shape = app::eqShapeFromId(map.value(QStringLiteral("shape"), QStringLiteral("bell")).toString());
        band.place = app::eqPlaceFromId(map.value(QStringLiteral("place"), QStringLiteral("both")).toString());
        band.slope = map.value(QStringLiteral("slope"), 24).toLongLong();
        band.on = map.value(QStringLiteral("bandOn"), true).toBool();
        band.dyn = map.value(QStringLiteral("dyn"), false).toBool();
        band.threshold = map.value(QStringLiteral("threshold"), -30).toDouble();
        band.range = map.value(QStringLiteral("range"), -4).toDouble();
        eq->addBand(band);
    }
    // "graphic10", "graphic15", "graphic31": the bands' curve made into that graphic set.
    if (const int count = graphic ? view.mid(7).toInt() : 0; count > 0) {
        // The first seven letters are cut off, so "graphic15" gives 15. Plain "graphic" leaves an
        // empty text, which reads as 0, and the bands stay as they were added. The count is set
        // before the conversion, so that the curve is made into a set of that size.
        eq->setGraphicCount(count);
        eq->makeGraphic();
    }
    // Saved after any conversion, so the preset holds the graphic bands where there are some.
    if (!preset.isEmpty()) eq->savePreset(preset);
    // The user's saved corrections (each of the first two bands), then the profile's correction.
    for (const app::EqCorrection& kept : eq->userCorrections()) eq->deleteCorrection(kept.model);
    // Taken from the bands as they now are, after any conversion. With fewer than two bands it
    // simply holds fewer.
    const QList<app::EqBand> shaped = eq->editedBands().mid(0, 2);
    for (const QVariant& name : options.value(QStringLiteral("corrections")).toList()) {
        // A correction has to be the current one to be saved under a name, so each is set and then
        // saved in turn.
        eq->setCorrection(app::EqCorrection{name.toString(), QStringLiteral("Yours"), shaped, true, shaped});
        eq->saveCorrectionAs(name.toString());
    }
    // The loop leaves the last saved correction in use, so it is cleared here; a scene that names
    // no "correction" then shows none.
    eq->setCorrection(std::nullopt);
    const QVariantMap correction = options.value(QStringLiteral("correction")).toMap();
    if (const QString model = correction.value(QStringLiteral("model")).toString(); !model.isEmpty()) {
        const QString source = correction.value(QStringLiteral("source"), QStringLiteral("Yours")).toString();
        const QList<app::EqCorrection> saved = eq->userCorrections();
        // A saved correction is picked only when the source is "Yours" and that name was saved
        // above. Any other source, or a name not saved, gets a new correction made from the same
        // shaped bands, so a scene can show a profile that isn't in the list.
        const bool own = std::any_of(saved.cbegin(), saved.cend(), [&](const app::EqCorrection& c) { return c.model == model; });
        if (source == QStringLiteral("Yours") && own) eq->pickCorrection(model);
        else eq->setCorrection(app::EqCorrection{model, source, shaped, true, shaped});
        // Once a model is named its correction is on, unless the scene says otherwise.
        eq->setCorrectionOn(correction.value(QStringLiteral("on"), true).toBool());
    }
    const QVariant solo = options.value(QStringLiteral("solo"));
    // A missing key is kept apart from the number 0, as 0 is the first band and must still be
    // possible to solo.
    eq->setSolo(solo.isValid() ? std::optional<int>(solo.toInt()) : std::nullopt);
    eq->setOn(options.value(QStringLiteral("on")).toBool());
    eq->holdBypass(options.value(QStringLiteral("bypass")).toBool());
    // The band tray, which shows the selected (first) band's inspector.
    eq->setTrayOpen(options.value(QStringLiteral("tray")).toBool());
}

// Reaches the open popover's panel through its item's name and works on the panel's model, not by
// clicks. It returns false when the popover, the panel or the correction menu's state can't be
// found. Calling it again does no harm to a menu that is already open: it isn't opened a second
// time, and a file is imported only while there is no import note.
bool SceneWorld::openEqMenu(const QString& menu, const QVariantMap& options) {
    QQuickItem* route = app::EqPopover::shared().route();
    QQuickItem* panel = route ? kstest::itemNamed(route, QStringLiteral("eqPanel")) : nullptr;
    auto* state = panel ? panel->property("model").value<app::EqPanelState*>() : nullptr;
    if (!state) return false;
    if (state->menu() != menu) state->openMenu(menu);
    // Looked up after the menu was opened, since its item may not exist before. Only the
    // "correction" menu has options to apply, so any other name is done at this point.
    QQuickItem* shown = kstest::itemNamed(route, QStringLiteral("eqCorrectionMenu"));
    if (menu != QStringLiteral("correction")) return true;
    auto* correction = shown ? shown->property("menuState").value<app::EqCorrectionMenuState*>() : nullptr;
    if (!correction) return false;
    if (options.contains(QStringLiteral("tab"))) correction->chooseTab(options.value(QStringLiteral("tab")).toString());
    if (options.contains(QStringLiteral("import")) && correction->importNote().isEmpty()) {
        runTask(correction->importFile(options.value(QStringLiteral("import")).toString()));
    }
    return true;
}

// Sets "world" on the root context, so it must be called before the engine loads a scene that uses
// that name.
void SceneWorld::prepare(QQmlEngine& engine) {
    world_.prepare(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("world"), this);
}

// Looks only in the list read while filling, so before `fillLibrary` no title is found. A miss
// warns and returns an empty map instead of throwing, as do the other pages and `playlist` below.
QVariantMap SceneWorld::albumPage(const QString& title) const {
    if (const ks::Album* album = named(albums_, title, &ks::Album::title)) return app::albumPage(*album);
    qWarning("the scene's library has no album %s", qPrintable(title));
    return {};
}

QVariantMap SceneWorld::artistPage(const QString& name) const {
    if (const ks::Artist* artist = named(artists_, name, &ks::Artist::name)) return app::artistPage(*artist);
    qWarning("the scene's library has no artist %s", qPrintable(name));
    return {};
}

// The world is passed as the parent, so the data lives as long as the world does.
QObject* SceneWorld::genreMapData(const QString& kind) { return kstest::genreMapData(kind, this); }

void SceneWorld::poseGenreMap(QObject* state, const QVariantMap& pose) { kstest::poseGenreMap(state, pose); }

QVariantMap SceneWorld::genrePage(const QString& name) const {
    if (const ks::Genre* genre = named(genres_, name, &ks::Genre::name)) return app::genrePage(*genre);
    qWarning("the scene's library has no genre %s", qPrintable(name));
    return {};
}

QVariantMap SceneWorld::playlist(const QString& name) const {
    if (const ks::Playlist* found = named(playlists_, name, &ks::Playlist::title))
        return {{QStringLiteral("id"), found->id}, {QStringLiteral("name"), found->title}};
    qWarning("the scene's library has no playlist %s", qPrintable(name));
    return {};
}

// Playing starts later than the call returns, so the world counts as busy from here until the
// player itself says that it plays. This keeps a scene from being drawn while the player is still
// getting ready.
void SceneWorld::play() {
    app::PlayerService* player = &world_.player();
    ++pending_;
    Q_EMIT busyChanged();
    awaitStep(this, player->play(), [this, player] {
        // Busy until the player reports that it plays.
        const auto check = std::make_shared<QMetaObject::Connection>();
        // The connection is held in a shared pointer because this function must cut it from
        // inside, yet it exists only once `connect` has returned. Cutting it before the count is
        // lowered makes sure that later changes of the player don't lower it again.
        const auto finish = [this, player, check] {
            if (!player->playing()) return;
            QObject::disconnect(*check);
            --pending_;
            Q_EMIT busyChanged();
        };
        *check = connect(player, &app::PlayerService::changed, this, finish);
        // The player may be playing already, and then no further change need come, so the check is
        // also made once directly.
        finish();
    });
}
