/*
 * Turns the loaded genres into row maps for QML and opens, plays or builds a menu for a genre from
 * its row index. begin() sets up the loader, whose outcomes reach took(); that replaces the genre
 * list and the row maps together, so one index serves both. The map view is fed apart from the
 * rows by loadMap(), which keeps its data until the library version or the library choice changes.
 * The free functions carry a genre through a QVariantMap, the form in which a page description
 * holds it.
 */
#include "app/ui/library/listings/genres_page.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/common/play_target.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/models/radio_seed.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

QVariantMap genreRecord(const ks::Genre& genre) {
    QVariantList libraries;
    for (const ks::Library& library : genre.libraries)
        libraries.append(QVariantMap{{QStringLiteral("id"), library.id}, {QStringLiteral("name"), library.name}});
    return {{QStringLiteral("name"), genre.name}, {QStringLiteral("libraries"), libraries}};
}

// Reads back what genreRecord() writes, under the same keys. A missing key gives an empty name or
// no libraries, because an invalid QVariant converts to an empty value.
ks::Genre genreOf(const QVariantMap& record) {
    ks::Genre genre;
    genre.name = record.value(QStringLiteral("name")).toString();
    for (const QVariant& each : record.value(QStringLiteral("libraries")).toList()) {
        const QVariantMap library = each.toMap();
        genre.libraries.append(
            ks::Library{library.value(QStringLiteral("id")).toString(), library.value(QStringLiteral("name")).toString()});
    }
    return genre;
}

QVariantMap genrePage(const ks::Genre& genre, const QStringList& names) {
    return {{QStringLiteral("type"), QStringLiteral("GenreScreen")},
            {QStringLiteral("title"), genre.name},
            {QStringLiteral("properties"),
             QVariantMap{{QStringLiteral("genre"), genreRecord(genre)}, {QStringLiteral("names"), names}}}};
}

GenresPage::GenresPage(QObject* parent) : LibraryPage(parent) {}

GenresPage::~GenresPage() = default;

void GenresPage::begin() {
    // The saved view is read before the loader is connected, so took() already knows whether the
    // map needs its data. Without settings the page starts as a grid.
    if (AppSettings* settings = stores().settings) {
        grid_ = settings->gridFor(QStringLiteral("genres"), true);
        map_ = settings->mapFor();
    }
    loader_ = new FilteredFuture<QList<ks::Genre>>(
        [](CombinedBackend& library, ks::LibraryFilter selection) -> QCoro::Task<QList<ks::Genre>> {
            co_return co_await library.genres(std::move(selection));
        },
        stores().app, stores().filter, false);
    setQuery(loader_);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &GenresPage::took);
    connect(this, &LibraryPage::showLibraryChanged, this, &GenresPage::took);
}

// Runs for a new outcome and also when library names are switched on or off, since the rows hold
// those names. Without a result the list becomes empty.
void GenresPage::took() {
    // Cheap to repeat: loadMap() returns at once while its key is unchanged.
    if (map_) loadMap();
    listing_ = loader_->result().value_or(QList<ks::Genre>{});
    // Kept with the listing so that a card later plays from the selection its row was made for.
    listedFor_ = selection();
    const bool named = showLibrary();
    CombinedBackend* combined = library();
    genreRows_.clear();
    for (const ks::Genre& genre : std::as_const(listing_)) {
        QVariantList libraries;
        QStringList names;
        // With library names off, the row keeps both library fields, but empty. With them on,
        // libraries "Home" and "Work" give the text "Home, Work".
        if (named) {
            for (const ks::Library& each : genre.libraries) {
                libraries.append(QVariantMap{{QStringLiteral("name"), each.name},
                                             {QStringLiteral("colour"), libraryColor(combined, each)}});
                names.append(each.name);
            }
        }
        genreRows_.append(QVariantMap{{QStringLiteral("name"), genre.name},
                                      {QStringLiteral("libraries"), libraries},
                                      {QStringLiteral("librariesText"), names.join(QStringLiteral(", "))}});
    }
    Q_EMIT genresChanged();
}

void GenresPage::setHeaderHeight(double height) {
    if (height == headerHeight_) return;
    headerHeight_ = height;
    Q_EMIT headerHeightChanged();
}

void GenresPage::chooseGrid(bool grid) {
    // Choosing the grid while the map covers it must still go through: with grid_ and map_ both
    // true, chooseGrid(true) closes the map.
    if (grid == grid_ && !map_) return;
    grid_ = grid;
    map_ = false;
    Q_EMIT viewChanged();
    if (AppSettings* settings = stores().settings) {
        ks::runDetached(settings->setGrid(QStringLiteral("genres"), grid), QStringLiteral("genres view not saved: "));
        ks::runDetached(settings->setMap(false), QStringLiteral("genres view not saved: "));
    }
}

void GenresPage::chooseMap() {
    if (map_) return;
    map_ = true;
    // Started before viewChanged, so that QML finds a data handle in place when it switches to the
    // map.
    loadMap();
    Q_EMIT viewChanged();
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setMap(true), QStringLiteral("genres view not saved: "));
}

void GenresPage::loadMap() {
    LibraryListings* cached = listings();
    if (!cached) return;
    const ks::LibraryFilter choice = selection();
    // The version is part of the key because the same choice of libraries gives other data once
    // the library has changed.
    const QString key = QString::number(libraryVersion()) + QLatin1Char('|') + LibraryListings::choiceKey(choice);
    if (mapData_ && key == mapFor_) return;
    mapFor_ = key;
    GenreMapHandle* old = mapData_;
    // A new handle for each load keeps a late result of the earlier load out of the new one.
    mapData_ = new GenreMapHandle(this);
    // The lambda captures nothing and takes all it needs as parameters: those are moved into the
    // coroutine's frame, while captures would go with the lambda when loadMap() returns.
    auto load = [](QPointer<GenreMapHandle> handle, QCoro::Task<QList<ks::Album>> albums,
                   QCoro::Task<QList<ks::Artist>> artists) -> QCoro::Task<void> {
        try {
            QCoro::Task<std::shared_ptr<GenreMapData>> loading = GenreMapData::load(std::move(albums), std::move(artists));
            std::shared_ptr<GenreMapData> data = co_await std::move(loading);
            // The QPointer is null if the handle was deleted during the load, and the result is
            // then dropped.
            if (handle) handle->take(std::move(data));
        } catch (...) {
            if (handle) handle->fail(std::current_exception());
        }
    };
    ks::runDetached(load(mapData_, cached->albums(choice), cached->artists(choice)), QStringLiteral("genre map: "));
    Q_EMIT mapDataChanged();
    // Deleted only after mapDataChanged and from the event loop, so QML can move to the new handle
    // while the old one still exists.
    if (old) old->deleteLater();
}

// Bounds check shared by the calls from QML, whose index may be from before a reload: -1 or
// listing_.size() gives nothing.
std::optional<ks::Genre> GenresPage::genreAt(int index) const {
    if (index < 0 || index >= listing_.size()) return std::nullopt;
    return listing_[index];
}

void GenresPage::openGenre(int index) const {
    if (const std::optional<ks::Genre> genre = genreAt(index); genre && navigator()) navigator()->push(genrePage(*genre));
}

// Copies the context and the genre instead of capturing the page, so the loader does not depend on
// the page or its current listing.
TrackLoader GenresPage::rowLoader(const ks::Genre& genre) const {
    const LibraryContext context = this->context();
    return [context, genre] { return genreTracks(context, genre); };
}

PlayTarget* GenresPage::cardTarget(int index) {
    const std::optional<ks::Genre> genre = genreAt(index);
    if (!genre) return nullptr;
    // Held weakly because the target may be played long after it was made; if the backend has gone
    // by then, the track list is empty.
    const QPointer<CombinedBackend> combined = library();
    const ks::LibraryFilter selection = listedFor_;
    const QString name = genre->name;
    auto* target = new PlayTarget(
        context(),
        [combined, name, selection]() -> QCoro::Task<QList<ks::Track>> {
            if (!combined) co_return QList<ks::Track>{};
            QList<ks::Album> albums = co_await combined->albumsForGenre(name, selection);
            co_return co_await tracksOfFirstAlbums(combined.data(), std::move(albums), cardAlbumsPlayed);
        },
        name);
    // The target is given no parent and is handed to the JavaScript engine, whose garbage
    // collector deletes it once QML drops it. Each call makes a new one.
    QQmlEngine::setObjectOwnership(target, QQmlEngine::JavaScriptOwnership);
    return target;
}

PlayTarget* GenresPage::rowTarget(int index) {
    const std::optional<ks::Genre> genre = genreAt(index);
    if (!genre) return nullptr;
    auto* target = new PlayTarget(context(), rowLoader(*genre), genre->name);
    QQmlEngine::setObjectOwnership(target, QQmlEngine::JavaScriptOwnership);
    return target;
}

QJSValue GenresPage::rowMenu(int index) {
    const std::optional<ks::Genre> genre = genreAt(index);
    QJSEngine* engine = qjsEngine(this);
    // The engine is null when the page does not belong to a QML engine; the script then gets
    // undefined, as it does for a bad index.
    if (!genre || !engine) return QJSValue();
    PlayEntries options;
    options.radio = ks::RadioSeed::genre(genre->name);
    return FxMenuScript::toScript(*engine, PlayActions::entries(context(), genre->name, rowLoader(*genre), options));
}

} // namespace app
