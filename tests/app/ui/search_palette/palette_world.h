/*
 * Builds one complete world for search palette tests and then opens palettes over it. The
 * constructor does the slow work in a fixed order: audio files are written, the sources are
 * connected, the libraries are waited for, the user's own items are added, and the pages are built
 * last from the stores that hold all this. Tests then call open(), find a hit with indexOf() and
 * check the queue, the toasts or the dialogs asked. Setup and lookup failures throw
 * std::runtime_error, so a test stops at the cause instead of going on with half a world.
 */
#pragma once

// The search palette over the program's own objects: a fresh profile with two music folders made
// by the fixtures (a music library and an audiobook library, marked as such) and a second source,
// a real Subsonic server (supysonic) on 127.0.0.1, combined by the real combined library; a saved
// radio and a folder playlist as the user makes them; a real player (libmpv, no sound output).
// Every item's name holds "harbour" unless it is there for another case.

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/saved_radios.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/search_palette/search_palette_model.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "tests/app/ui/library/library_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/program_world.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/task_runner.h"

#include <QDir>

#include <memory>
#include <stdexcept>

namespace kstest {

// The world can be neither copied nor moved, as it holds unique_ptrs and declares a destructor.
// The pages rely on that: they keep pointers to its members, and the toast hook captures this.
class PaletteWorld {
public:
    PaletteWorld() {
        server.reset(new SupysonicServer);
        // These songs exist on the server and in neither local folder, so a hit on Harbour
        // Collective can only have come through the Subsonic source. They are written before
        // start(), so the server has its music from the beginning.
        AudioFixtures::makeAll(server->musicFolder(),
                               {{QStringLiteral("Harbour Collective/01 Harbour Song.flac"),
                                 song(QStringLiteral("Harbour Song"), QStringLiteral("Harbour Collective"), QStringLiteral("Harbour Songs"))},
                                {QStringLiteral("Harbour Collective/02 Second Harbour.flac"),
                                 song(QStringLiteral("Second Harbour"), QStringLiteral("Harbour Collective"), QStringLiteral("Harbour Songs"))}});
        server->start();

        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        // The last part of this path is also the name by which the library is found below when it
        // is marked as audiobooks. Change both together, or no library gets the mark.
        const QString books = QDir(world.root()).filePath(QStringLiteral("Audiobooks"));
        std::vector<std::pair<QString, FixtureSound>> files;
        const QStringList lights{QStringLiteral("Low Tide"), QStringLiteral("Harbour Wall"), QStringLiteral("Night Ferry")};
        // i counts from 0 while file names and track numbers count from 1: i = 0 gives "1 Low
        // Tide.flac" with track number 1. Only the second title holds "Harbour"; the other two are
        // tied to the word by their album.
        for (int i = 0; i < lights.size(); ++i)
            files.emplace_back(QStringLiteral("Ola Brandt/Harbour Lights/%1 %2.flac").arg(i + 1).arg(lights[i]),
                               song(lights[i], QStringLiteral("Ola Brandt"), QStringLiteral("Harbour Lights"), i + 1,
                                    {{QStringLiteral("composer"), {QStringLiteral("Ines Varga")}},
                                     {QStringLiteral("date"), {QStringLiteral("2018")}}}));
        // An artist whose name a composer credit gives in other letters.
        files.emplace_back(QStringLiteral("Juniper Vale/Willow Songs/1 Willow.flac"),
                           song(QStringLiteral("Willow"), QStringLiteral("Juniper Vale"), QStringLiteral("Willow Songs"), 1,
                                {{QStringLiteral("composer"), {QStringLiteral("juniper VALE")}}}));
        // A track without an album title.
        files.emplace_back(QStringLiteral("Cy Moor/Lone Harbour Song.flac"),
                           song(QStringLiteral("Lone Harbour Song"), QStringLiteral("Cy Moor"), QString(), 1));
        // An artist of more tracks than an add takes without asking.
        for (int i = 1; i <= 26; ++i)
            files.emplace_back(QStringLiteral("Many Hands/Steps/%1 Step.ogg").arg(i, 2, 10, QLatin1Char('0')),
                               song(QStringLiteral("Step %1").arg(i), QStringLiteral("Many Hands"), QStringLiteral("Steps"), i, {},
                                    AudioFormat::OggVorbis));
        AudioFixtures::makeAll(music, files);
        AudioFixtures::makeAll(books,
                               {{QStringLiteral("Edda Sand/The Long Harbour/1 Chapter One.mp3"),
                                 song(QStringLiteral("Chapter One"), QStringLiteral("Edda Sand"), QStringLiteral("The Long Harbour"), 1,
                                      {{QStringLiteral("genre"), {QStringLiteral("Audiobook")}},
                                       {QStringLiteral("composer"), {QStringLiteral("Harbour Scribe")}}},
                                      AudioFormat::Mp3)},
                                {QStringLiteral("Edda Sand/The Long Harbour/2 Chapter Two.mp3"),
                                 song(QStringLiteral("Chapter Two"), QStringLiteral("Edda Sand"), QStringLiteral("The Long Harbour"), 2,
                                      {{QStringLiteral("genre"), {QStringLiteral("Audiobook")}},
                                       {QStringLiteral("composer"), {QStringLiteral("Harbour Scribe")}}},
                                      AudioFormat::Mp3)}});
        // Both folders are complete on disk before they are added, so no scan can meet a
        // half-written set of files.
        world.addFolder(music);
        world.addFolder(books);
        runTask(state().connectSubsonic(server->address().toString(), QString::fromLatin1(SupysonicServer::user),
                                        QString::fromLatin1(SupysonicServer::password)),
                std::chrono::seconds(60));
        // Three libraries are the two folders and the server. A library can be listed before its
        // tracks are read, so the wait also asks for the audiobook album. Library ids are needed
        // next, which is why nothing below may move above this wait.
        if (!runUntil([&] { return library().libraries().size() == 3 && world.album(QStringLiteral("The Long Harbour")); },
                      std::chrono::seconds(60)))
            throw std::runtime_error("the three libraries did not come up");
        for (const ks::Library& each : library().libraries())
            if (each.name == QStringLiteral("Audiobooks")) runTask(settings().setBookLibrary(each.id, true));

        // What the user made: a playlist of the folder and a radio.
        const QList<ks::Track> lightsTracks = world.tracksOf(*world.album(QStringLiteral("Harbour Lights")));
        // Takes the first and third of the album's three tracks, so the playlist differs from the
        // album it came from. With fewer than three tracks in Harbour Lights the index 2 would be
        // out of range.
        runTask(library().createPlaylist(QStringLiteral("Harbour drives"), {lightsTracks[0].id, lightsTracks[2].id}));
        // The playlist was created through the library, not through this store, so the store is
        // loaded afterwards to know it.
        runTask(playlists().load(library(), true));
        radios().keep(library(), ks::RadioSeed::album(*world.album(QStringLiteral("Harbour Lights"))));
        state().libraryChanged();

        pages = std::make_unique<app::LibraryPages>(storesOf(), hooks());
        // This is a copy, so setting the dialogs on it changes nothing until useContext() hands it
        // back. From then on the pages put their questions to the scripted dialogs.
        app::LibraryContext context = pages->context();
        context.dialogs = &dialogs;
        pages->useContext(context);
    }
    ~PaletteWorld() {
        // The pages go first, while the stores, navigator and dialogs they point to still exist. A
        // palette from open() holds a plain pointer to the pages, so it must be gone before the
        // world is.
        pages.reset();
        // The toggle is static and outlives this world. Setting it back keeps a test that turned
        // it off from changing the next one.
        app::SearchPaletteModel::setScopeToggle(true);
    }

    ProgramWorld world;
    std::unique_ptr<SupysonicServer> server;
    app::ShellNavigator navigator;
    ScriptedDialogs dialogs;
    QStringList toasts;
    std::unique_ptr<app::LibraryPages> pages;

    app::AppState& state() const { return world.state(); }
    app::CombinedBackend& library() const { return world.library(); }
    app::PlayerService& player() const { return world.player(); }
    // The store is looked up by name and type at each call and dereferenced at once, so it must be
    // in the tree under exactly this name.
    app::AppSettings& settings() const { return *world.stores().reachAs<app::AppSettings>("AppSettings"); }
    app::LibraryFilter& filter() const { return *world.stores().reachAs<app::LibraryFilter>("LibraryFilter"); }
    app::PlaylistsStore& playlists() const { return *world.stores().reachAs<app::PlaylistsStore>("PlaylistsStore"); }
    app::SavedRadios& radios() const { return *world.stores().reachAs<app::SavedRadios>("SavedRadios"); }

    // A palette over the world's pages, with the text typed and its answer shown.
    std::unique_ptr<app::SearchPaletteModel> open(app::SearchPaletteOptions options, const QString& text = {}) {
        // The world's navigator is only a default. A test that passes just onOpen keeps an empty
        // navigator, so its callback is not mixed with navigation.
        if (!options.navigator && !options.onOpen) options.navigator = &navigator;
        auto palette = std::make_unique<app::SearchPaletteModel>();
        palette->open(pages.get(), std::move(options));
        // Without text nothing is typed or waited for, and the palette comes back as it stands
        // right after opening.
        if (!text.isEmpty()) {
            palette->typed(text);
            if (!runUntil([&] { return !palette->loading(); }, std::chrono::seconds(20)))
                throw std::runtime_error("the search did not answer");
        }
        return palette;
    }
    // The index in the flat list of the hit of that title (and, when given, that kind).
    static int indexOf(const app::SearchPaletteModel& palette, const QString& title) {
        const QList<app::SearchHit>& hits = palette.flat();
        QStringList titles;
        for (int i = 0; i < hits.size(); ++i) {
            // The match is exact and case-sensitive. When hits of different kinds share a title,
            // the first in the flat list wins.
            if (hits[i].title() == title) return i;
            titles << hits[i].title();
        }
        // Throwing spares callers a check for -1, and the message lists the titles that were
        // there.
        throw std::runtime_error("no hit " + title.toStdString() + " among " + titles.join(QStringLiteral(" | ")).toStdString());
    }
    QStringList queuedTitles() const {
        QStringList titles;
        for (const app::QueueEntryPtr& entry : player().entries()) titles << entry->track.title;
        return titles;
    }
    // Empties the queue between cases.
    void rest() {
        // The queue is cleared to the end before the lists are, so a toast or question raised
        // meanwhile does not reach the next case.
        runTask(player().clearQueue());
        toasts.clear();
        dialogs.asked.clear();
    }

private:
    static FixtureSound song(const QString& title, const QString& artist, const QString& album, int number = 1,
                             TagValues more = {}, AudioFormat format = AudioFormat::Flac) {
        TagValues tags{{QStringLiteral("title"), {title}},
                       {QStringLiteral("artist"), {artist}},
                       {QStringLiteral("albumartist"), {artist}},
                       {QStringLiteral("tracknumber"), {QString::number(number)}}};
        // An empty album leaves the tag out altogether instead of writing an empty one; Lone
        // Harbour Song depends on this.
        if (!album.isEmpty()) tags.push_back({QStringLiteral("album"), {album}});
        // Extra tags are appended and replace nothing, so a second "title" here would stand beside
        // the first.
        for (auto& tag : more) tags.push_back(std::move(tag));
        FixtureSound sound = soundOf(format, std::move(tags));
        // Two seconds for every track: the three of Harbour Lights last 6 s, the 26 of Steps 52 s.
        sound.durationMs = 2000;
        return sound;
    }
    app::LibraryPages::Stores storesOf() const {
        app::StoreTree& tree = world.stores();
        app::LibraryPages::Stores stores;
        // The pages get the same objects the accessors above return, so a setting or filter a test
        // changes is the one the pages read. They are borrowed from the world.
        stores.settings = &settings();
        stores.app = &state();
        stores.filter = &filter();
        stores.playlists = &playlists();
        stores.radios = &radios();
        stores.ratings = tree.reachAs<app::RatingsStore>("RatingsStore");
        stores.turnedOff = tree.reachAs<app::TurnedOff>("TurnedOff");
        stores.smart = tree.reachAs<app::SmartPlaylists>("SmartPlaylists");
        stores.player = &player();
        stores.shelf = tree.reachAs<app::Bookshelf>("Bookshelf");
        return stores;
    }
    app::LibraryPages::Hooks hooks() {
        app::LibraryPages::Hooks made;
        made.navigator = &navigator;
        // Toasts are kept as text in the order raised; the number passed with each is dropped.
        made.toast = [this](const QString& text, int) { toasts << text; };
        return made;
    }
};

} // namespace kstest
