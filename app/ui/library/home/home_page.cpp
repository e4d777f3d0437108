/*
 * Fills the home page's QML properties from the stores in LibraryPages, the combined library and
 * the folder scan. Changes in those stores lead to refresh(), which runs the partial refreshes in
 * a fixed order and then decides which sections show. Loading runs in detached tasks: the hero's
 * answer goes into HomeMemory, whose signal brings the page back to refresh(), while the album
 * rows get loaders and keep their own answers. Text keys made of library version, selection and
 * similar inputs decide what is asked again. Setters compare before they emit, so a refresh that
 * changes nothing stays quiet.
 */
#include "app/ui/library/home/home_page.h"

#include "app/backends/local/local_backend.h"
#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/library_listings.h"
#include "app/state/playlists_store.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/home/recent_albums_page.h"
#include "ks_core/base/count_text.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/thousands.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <random>

namespace app {

namespace {

QString joined(const QStringList& ids) { return ids.join(QLatin1Char(',')); }

// The page's sub-objects have no QObject parent and belong to a unique_ptr. Marking them as owned
// by C++ keeps the QML engine's garbage collector from deleting them as well.
template <typename T>
void own(const std::unique_ptr<T>& object) {
    if (object) QQmlEngine::setObjectOwnership(object.get(), QQmlEngine::CppOwnership);
}

// The three reads of the hero, started together; their outcome lands in the memory when this is
// still the memory's pending fetch.
QCoro::Task<void> fetchHero(QPointer<HomeMemory> memory, QPointer<CombinedBackend> library, qint64 version,
                            ks::LibraryFilter selection, quint64 run) {
    if (!library) co_return;
    // A QCoro task starts running when it is called, so all three reads are under way before the
    // first co_await below. Awaiting each call directly would run them one after another.
    QCoro::Task<QList<ks::Album>> albums = LibraryListings::of(*library, version).albums(selection);
    QCoro::Task<QList<ks::Album>> recent = library->recentlyAdded(HomePage::heroRecent, selection);
    QCoro::Task<qint64> total = library->trackTotal(selection);
    HeroResult result;
    std::exception_ptr failure;
    // Each read is waited for on its own, so that none is left running when another fails.
    try {
        result.albums = co_await std::move(albums);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        result.recent = co_await std::move(recent);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        result.total = co_await std::move(total);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // During the waits the memory may have gone, or a newer fetch may have raised fetchRun.
    // Writing then would put an old selection's numbers over the current ones. If run 3 ends after
    // run 4 has started, 3 != 4 and its answer is dropped.
    if (!memory || memory->hero.fetchRun != run) co_return;
    if (failure) {
        ks::debugLog(QStringLiteral("home: the collection's numbers failed: ") + ks::messageOf(failure));
        // lastResult is left as it was. refreshHero() looks at the failed state first and does not
        // show it.
        memory->hero.fetch = HeroMemory::Fetch::failed;
    } else {
        memory->hero.lastResult = std::move(result);
        memory->hero.fetch = HeroMemory::Fetch::done;
    }
    // Comes after the state is written, on success and on failure, so that whoever reacts to it
    // reads the finished outcome.
    memory->heroDone();
}

// Twelve albums of the selection: the last pick while its key holds (less the albums that are
// gone), then albums in a fresh random order behind them; audiobooks are left out after the pick.
QCoro::Task<QList<ks::Album>> randomAlbums(QPointer<HomeMemory> memory, QPointer<CombinedBackend> library,
                                           qint64 version, ks::LibraryFilter selection, QString pickKey,
                                           QSet<QString> books) {
    if (!library) co_return QList<ks::Album>{};
    const QList<ks::Album> all = co_await LibraryListings::of(*library, version).albums(selection);
    // The memory is read and written below, and it may have gone while the albums were loading.
    if (!memory) co_return QList<ks::Album>{};
    QList<ks::Album> picked;
    QSet<QString> taken;
    // Remembered ids are looked up in the fresh list, so kept albums carry current data and stay
    // in their old order. Ids that the list no longer has, and repeated ids, are skipped.
    if (memory->randomKey == pickKey) {
        QHash<QString, qsizetype> at;
        for (qsizetype i = 0; i < all.size(); ++i) at.insert(all.at(i).id, i);
        for (const QString& id : std::as_const(memory->randomPicks)) {
            const auto found = at.constFind(id);
            if (found == at.constEnd() || taken.contains(id)) continue;
            picked.append(all.at(*found));
            taken.insert(id);
        }
    }
    std::vector<qsizetype> rest;
    rest.reserve(size_t(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!taken.contains(all.at(i).id)) rest.push_back(i);
    // Only as many places as are still free are drawn, each from the albums not drawn yet.
    static thread_local std::mt19937 random{std::random_device{}()};
    // A partial shuffle: place i swaps with a random place from i to the end, so no album is drawn
    // twice. With 9 kept picks and 30 others, three rounds fill the twelve places. With fewer
    // albums than places the loop ends when rest runs out.
    for (size_t i = 0; i < rest.size() && picked.size() < HomePage::randomCount; ++i) {
        // Both bounds are inclusive, hence the - 1. The loop condition ensures that rest is not
        // empty here.
        std::uniform_int_distribution<size_t> from(i, rest.size() - 1);
        std::swap(rest[i], rest[from(random)]);
        picked.append(all.at(rest[i]));
    }
    if (picked.size() > HomePage::randomCount) picked.resize(HomePage::randomCount);
    // The whole pick is remembered, audiobooks included. If 2 of 12 picks are audiobooks, the row
    // gets 10 albums while the memory keeps 12 ids, so the next load with this key starts from the
    // same twelve.
    memory->randomKey = pickKey;
    memory->randomPicks.clear();
    for (const ks::Album& album : picked) memory->randomPicks.append(album.id);
    co_return musicAlbums(picked, books);
}

} // namespace

// continue_ is a child of the page and lives as long as it does, whichever pages are set. The
// sub-objects in setPages() are made anew for each LibraryPages.
HomePage::HomePage(QObject* parent) : QObject(parent), continue_(new ContinueBooks({}, this)) {}

HomePage::~HomePage() = default;

LibraryPages* HomePage::pages() const { return pages_; }

void HomePage::setPages(LibraryPages* pages) {
    if (pages == pages_) return;
    disconnect(localChanged_);
    if (pages_) disconnect(pages_, nullptr, this, nullptr);
    pages_ = pages;
    // These objects were built from the old pages' memory, clock or context, so they go before new
    // ones are made.
    wall_.reset();
    radios_.reset();
    added_.reset();
    played_.reset();
    random_.reset();
    if (pages_) {
        HomeMemory& memory = pages_->home();
        // The callbacks of the wall hold a guarded pointer, so a call after the LibraryPages has
        // gone gives an empty picture address or does nothing.
        QPointer<LibraryPages> owner = pages_;
        wall_ = std::make_unique<Collage>(
            memory.hero.wall,
            [owner](const ks::Album& album) { return owner ? owner->picture(album.thumb.value_or(QString()), 200) : QString(); },
            [owner](const ks::Album& album) {
                if (owner) owner->openAlbum(albumMap(album));
            },
            pages_->clock());
        radios_ = std::make_unique<RadioCards>(*pages_, RadioCards::Order::newestFirst);
        added_ = std::make_unique<AlbumRow>(memory, QStringLiteral("Recently added"));
        played_ = std::make_unique<AlbumRow>(memory, QStringLiteral("Recently played"), QStringLiteral("Nothing played yet"));
        random_ = std::make_unique<AlbumRow>(memory, QStringLiteral("Random albums"));
        own(wall_);
        own(radios_);
        own(added_);
        own(played_);
        own(random_);
        for (AlbumRow* row : {added_.get(), played_.get(), random_.get()})
            connect(row, &AlbumRow::changed, this, &HomePage::traceFilled);
        connect(this, &HomePage::heroChanged, this, &HomePage::traceFilled);
        // Must follow the creation of radios_, because listen() connects to it.
        listen();
    }
    // The wall, radios and row properties use this signal as their notifier. QML therefore picks
    // up the new objects first, and refresh() then fills them.
    Q_EMIT pagesChanged();
    refresh();
}

void HomePage::listen() {
    const LibraryPages::Stores& stores = pages_->stores();
    // One handler serves all sources. It can run often, because the keys and comparisons further
    // down stop work whose inputs have not changed.
    const auto again = [this] { refresh(); };
    if (stores.filter) connect(stores.filter, &LibraryFilter::changed, this, again);
    if (stores.app) connect(stores.app, &AppState::changed, this, again);
    if (stores.playlists) connect(stores.playlists, &PlaylistsStore::changed, this, again);
    if (stores.settings) connect(stores.settings, &AppSettings::changed, this, again);
    // This is how a finished hero fetch reaches the page: the memory signals, and refreshHero()
    // reads the stored result.
    connect(&pages_->home(), &HomeMemory::heroChanged, this, again);
    connect(radios_.get(), &RadioCards::radiosChanged, this, again);
    connect(pages_, &LibraryPages::contextChanged, this, again);
    if (stores.shelf) connect(stores.shelf, &Bookshelf::changed, this, again);
}

// The folder source says when its scan moves on.
void HomePage::followLocal() {
    LocalBackend* local = pages_ && pages_->stores().app ? pages_->stores().app->local() : nullptr;
    // For the same source the existing connection stays, so repeated refreshes do not stack up
    // handlers.
    if (local == local_.data()) return;
    disconnect(localChanged_);
    local_ = local;
    // Scan progress updates the scan line and the hero and leaves the rows alone. The hero is
    // included because its empty count is hidden while a scan runs.
    if (local) localChanged_ = connect(local, &LocalBackend::changed, this, [this] {
        refreshScan();
        refreshHero();
    });
}

QString HomePage::grouped(qint64 count) { return ks::thousands(count); }

QString HomePage::fromLine(const QStringList& names) {
    if (names.isEmpty()) return {};
    if (names.size() == 1) return QStringLiteral("from ") + names.first();
    // All names but the last are joined by commas. Two names leave one in the front part, so no
    // comma appears: "from A and B".
    return QStringLiteral("from ") + names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

HomePage::ScanLine HomePage::scanLineOf(LocalBackend& local) {
    ScanLine line;
    // A running scan takes precedence over the last error, which shows only when no scan is
    // running.
    if (local.scanning()) {
        line.scanning = true;
        const std::optional<QString> name = local.scanName();
        const qint64 files = local.scanFiles();
        const QString count = grouped(files);
        const QString filesWord = ks::countWord(files, QStringLiteral("file"), QStringLiteral("files"));
        const std::optional<QString> id = local.scanId();
        // The first scan stores tracks as it goes: whether the folder was scanned before tells.
        if (id && !local.scannedBefore(*id)) {
            line.text = QStringLiteral("Scanning ") + name.value_or(QStringLiteral("your folder")) + QStringLiteral(" · ") +
                        count + QLatin1Char(' ') + ks::countWord(files, QStringLiteral("song"), QStringLiteral("songs")) +
                        QStringLiteral(" found so far. They show up here when the scan is done.");
        } else if (local.updating()) {
            line.text = QStringLiteral("Updating ") + name.value_or(QStringLiteral("your folders")) + QStringLiteral(" · ") +
                        count + QLatin1Char(' ') + filesWord;
        } else {
            line.text = QStringLiteral("Checking ") + name.value_or(QStringLiteral("your folders")) +
                        QStringLiteral(" for changes · ") + count + QLatin1Char(' ') + filesWord;
        }
    } else if (const std::optional<QString> failure = local.lastError(); failure && !failure->isEmpty()) {
        line.text = *failure + QStringLiteral(". Settings › Sources has the details.");
    }
    return line;
}

// Without a list of selected ids the caller's marker is used, while an empty list gives "". The
// two cases therefore make different keys: "*" or "null" for the first, nothing for the second,
// and "a,b" for two chosen libraries.
QString HomePage::selectionText(const QString& absent) const {
    const std::optional<QStringList> ids = pages_ ? pages_->selectedIds() : std::nullopt;
    return ids ? joined(*ids) : absent;
}

// The library's address is part of the key, so a different CombinedBackend with the same version
// and selection still causes a fetch. Without pages the key is "0:0:*".
QString HomePage::heroKey() const {
    CombinedBackend* library = pages_ ? pages_->library() : nullptr;
    return QString::number(quintptr(library), 16) + QLatin1Char(':') + QString::number(pages_ ? pages_->libraryVersion() : 0) +
           QLatin1Char(':') + selectionText(QStringLiteral("*"));
}

// Book library ids belong to the key because the rows leave audiobooks out by them. At version 5,
// with no selection and no book libraries, the added row's key is "added:5:null:". After two
// rerolls the random row's key is "random:2:5:null:", so a reroll reloads that row alone.
QString HomePage::rowKey(const QString& kind) const {
    QStringList parts;
    if (kind == QLatin1String("random")) parts << QString::number(pages_ ? pages_->home().rerollCount : 0);
    parts << QString::number(pages_ ? pages_->libraryVersion() : 0) << selectionText(QStringLiteral("null"))
          << joined(pages_ ? pages_->bookLibraryIds() : QStringList());
    return kind + QLatin1Char(':') + parts.join(QLatin1Char(':'));
}

// The library version is left out on purpose of keeping the pick: going from version 5 to 6
// changes the random row's key and loads it again, but this key stays "2:null", so randomAlbums()
// keeps the albums that still exist.
QString HomePage::randomPickKey() const {
    return QString::number(pages_ ? pages_->home().rerollCount : 0) + QLatin1Char(':') + selectionText(QStringLiteral("null"));
}

void HomePage::refresh() {
    // The steps below can emit signals that are connected back to this method. The flag makes such
    // a nested call return at once instead of recursing.
    if (!pages_ || refreshing_) return;
    refreshing_ = true;
    // Comes first, because refreshHero() and refreshScan() read the source that it stores in
    // local_.
    followLocal();
    refreshHero();
    refreshRows();
    refreshPlaylists();
    refreshScan();
    continue_->refresh(pages_);

    // Built last, since the continue, playlists and radios sections appear only when the steps
    // above left them something to show. The other sections appear whenever the settings list
    // them, and their order is that of the settings.
    QStringList blocks;
    if (const AppSettings* settings = pages_->stores().settings) {
        for (const HomeSection section : settings->homeShown()) {
            switch (section) {
            case HomeSection::shuffle: blocks << QStringLiteral("shuffle"); break;
            case HomeSection::continueListening:
                if (continue_->count() > 0) blocks << QStringLiteral("continue");
                break;
            case HomeSection::playlists:
                if (!playlists_.isEmpty()) blocks << QStringLiteral("playlists");
                break;
            case HomeSection::radios:
                if (radios_ && radios_->count() > 0) blocks << QStringLiteral("radios");
                break;
            case HomeSection::added: blocks << QStringLiteral("added"); break;
            case HomeSection::played: blocks << QStringLiteral("played"); break;
            case HomeSection::random: blocks << QStringLiteral("random"); break;
            }
        }
    }
    if (blocks != blocks_) {
        blocks_ = blocks;
        Q_EMIT blocksChanged();
    }
    // A return added between setting the flag and this line would have to clear it too, or every
    // later refresh would stop at the guard.
    refreshing_ = false;
}

void HomePage::refreshHero() {
    if (!pages_) return;
    HomeMemory& memory = pages_->home();
    HeroMemory& hero = memory.hero;
    CombinedBackend* library = pages_->library();
    if (library) {
        const QString key = heroKey();
        if (hero.fetchKey != key) {
            // Key, state and run number are set before the task is created, because it starts
            // running inside the call. The key also stays after a failure, so this method does not
            // retry until the library, version or selection changes.
            hero.fetchKey = key;
            hero.fetch = HeroMemory::Fetch::running;
            const quint64 run = ++hero.fetchRun;
            ks::runDetached(fetchHero(&memory, library, pages_->libraryVersion(), pages_->selection(), run),
                            QStringLiteral("home numbers failed: "));
        }
    }

    // The hero draws from the fetch's result, or from the last one while a fetch runs.
    const HeroResult* result = library && hero.fetch != HeroMemory::Fetch::failed && hero.lastResult ? &*hero.lastResult : nullptr;
    const QSet<QString> books = pages_->bookLibraries();
    LocalBackend* local = local_.data();
    const bool scanningNow = local && local->scanning();
    // These are the values for an unknown collection: no numbers, space held for them, shuffle
    // enabled and no wall.
    bool numbers = false, spacer = true, shuffle = true, wall = false;
    QString totalText, albumsText, fromText;
    QList<ks::Album> recent;
    qsizetype albums = 0;
    if (result) {
        albums = musicAlbums(result->albums, books).size();
        recent = musicAlbums(result->recent, books);
        // Shuffle is turned off only by a known total of zero. While nothing is known it stays
        // enabled.
        shuffle = result->total != 0;
        // An empty count is stale while a scan or a new count runs: the first albums may already show.
        const bool counting = scanningNow || hero.fetch == HeroMemory::Fetch::running;
        // With a total of 0 during a scan, both the numbers and the spacer are hidden, which
        // leaves the place to the scan line. With a total of 0 while only a new count runs, the
        // numbers are hidden and the spacer shows. A total of 12 shows in both cases.
        numbers = !(counting && result->total == 0);
        totalText = grouped(result->total);
        albumsText = grouped(albums);
        QStringList names;
        for (const ks::Library& shown : library->libraries())
            if (!pages_->stores().filter || pages_->stores().filter->isSelected(shown)) names.append(shown.name);
        fromText = fromLine(names);
        const QList<ks::Album>& pool = hero.poolFor(result->albums);
        wall = !pool.isEmpty();
        if (wall_) wall_->sync(selectionText(QStringLiteral("*")), pool);
    }
    spacer = !numbers && !scanningNow;
    // Needs a result that says the collection is empty. An unknown total does not move the scan
    // line to the top.
    const bool atTop = result && result->total == 0;
    const qint64 total = result ? result->total : -1;
    // For the recent albums a comparison of sizes is enough, because the one property made from
    // them is whether there are any.
    const bool changed = numbers != numbersShown_ || spacer != statsSpacer_ || shuffle != shuffleEnabled_ || wall != wallShown_ ||
                         totalText != totalText_ || albumsText != albumsText_ || fromText != fromText_ || total != total_ ||
                         albums != albums_ ||
                         recent.size() != recent_.size() || atTop != scanAtTop_;
    // Stored before the early return, so playRecentlyAdded() uses the newest albums even when
    // nothing visible changed.
    recent_ = recent;
    if (!changed) return;
    numbersShown_ = numbers;
    statsSpacer_ = spacer;
    shuffleEnabled_ = shuffle;
    wallShown_ = wall;
    totalText_ = totalText;
    albumsText_ = albumsText;
    fromText_ = fromText;
    total_ = total;
    albums_ = albums;
    // scanAtTop has scanChanged as its notifier, so heroChanged alone would not make QML read it
    // again. All hero values are stored by now, so handlers of either signal see a consistent
    // state.
    if (atTop != scanAtTop_) {
        scanAtTop_ = atTop;
        Q_EMIT scanChanged();
    }
    Q_EMIT heroChanged();
}

// With KESTRAND_START_TRACE=1 the page says once when it first holds its numbers and every album
// row has its answer, so that a benchmark outside the program can time the start.
void HomePage::traceFilled() {
    if (filledTraced_ || !numbersShown_ || qEnvironmentVariable("KESTRAND_START_TRACE") != QLatin1String("1")) return;
    // Any state other than "loading" counts as an answer. If a row is still waiting, a later
    // change signal runs this check again.
    for (const AlbumRow* row : {added_.get(), played_.get(), random_.get()})
        if (!row || row->state() == QLatin1String("loading")) return;
    filledTraced_ = true;
    ks::debugLog(QStringLiteral("start: home page filled"));
}

QString HomePage::tracksWord() const { return ks::countWord(total_, QStringLiteral(" track · "), QStringLiteral(" tracks · ")); }

QString HomePage::albumsWord() const { return ks::countWord(albums_, QStringLiteral(" album"), QStringLiteral(" albums")); }

void HomePage::refreshRows() {
    if (!pages_ || !added_) return;
    // Guarded, because the loaders below keep it and may run after the library has gone.
    QPointer<CombinedBackend> library = pages_->library();
    if (!library) return;
    const ks::LibraryFilter selection = pages_->selection();
    const QSet<QString> books = pages_->bookLibraries();
    const QList<ks::Library> libraries = library->libraries();
    // Makes a loader for one of the two recent rows. It captures selection, libraries and books by
    // value, so a load works with the same inputs its key was made from, even if the selection
    // changes meanwhile.
    const auto recentLoader = [library, selection, libraries, books](bool played) -> AlbumRow::Loader {
        return [library, selection, libraries, books, played] {
            AlbumLoad load = [library, played](ks::LibraryFilter ids) -> QCoro::Task<QList<ks::Album>> {
                if (!library) throw ks::Error(QStringLiteral("The library is not connected."));
                return played ? library->recentlyPlayed(ids, recentLimit) : library->recentlyAdded(recentLimit, ids);
            };
            return musicAlbumsOf(std::move(load), selection, libraries, books);
        };
    };
    // Called on every refresh. The key tells the row whether the loader is needed.
    added_->ensure(rowKey(QStringLiteral("added")), recentLoader(false));
    played_->ensure(rowKey(QStringLiteral("played")), recentLoader(true));
    QPointer<HomeMemory> memory = &pages_->home();
    const qint64 version = pages_->libraryVersion();
    const QString pickKey = randomPickKey();
    random_->ensure(rowKey(QStringLiteral("random")), [memory, library, version, selection, pickKey, books] {
        return randomAlbums(memory, library, version, selection, pickKey, books);
    });
}

void HomePage::refreshPlaylists() {
    QVariantList cards;
    if (pages_ && pages_->stores().playlists && pages_->library()) {
        for (const ks::Playlist& playlist : pages_->stores().playlists->visibleFor(pages_->selection())) {
            cards.append(QVariantMap{{QStringLiteral("playlist"), playlistMap(playlist)},
                                     {QStringLiteral("name"), playlist.title},
                                     {QStringLiteral("subtitle"), ks::countText(playlist.trackCount, QStringLiteral("track"), QStringLiteral("tracks"))},
                                     {QStringLiteral("address"), pages_->picture(playlist.thumb.value_or(QString()), 400)}});
        }
    }
    // Without this comparison every refresh would hand QML a new list, although most refreshes
    // have nothing to do with playlists.
    if (cards == playlists_) return;
    playlists_ = cards;
    Q_EMIT playlistsChanged();
}

void HomePage::refreshScan() {
    ScanLine line;
    // Without a folder source the line stays empty, which clears a text left from an earlier one.
    if (local_) line = scanLineOf(*local_);
    if (line.scanning == scan_.scanning && line.text == scan_.text) return;
    scan_ = line;
    Q_EMIT scanChanged();
}

void HomePage::shuffleEverything() {
    if (!pages_) return;
    PlayerService* player = pages_->stores().player;
    CombinedBackend* library = pages_->library();
    if (!player || !library) return;
    const ContextToasts toasts(pages_->context());
    // The lambda captures nothing and takes its inputs as parameters, because parameters are
    // copied into the coroutine's frame. Captures would live in the lambda object, which is
    // destroyed when this method returns while the task may still be waiting.
    auto run = [](QPointer<PlayerService> player, QPointer<CombinedBackend> library, ks::LibraryFilter selection,
                  ContextToasts toasts) -> QCoro::Task<void> {
        try {
            if (player && library) co_await player->playEverything(library, selection);
        } catch (...) {
            toasts.error(play_text::couldNotPlay(ks::messageOf(std::current_exception())));
        }
    };
    ks::runDetached(run(player, library, pages_->selection(), toasts), QStringLiteral("shuffle everything failed: "));
}

void HomePage::playRecentlyAdded() {
    if (!pages_ || recent_.isEmpty()) return;
    QPointer<CombinedBackend> library = pages_->library();
    // Takes at most the first 8 of the recent albums, which are already without audiobooks. The
    // ids are fixed here, so a later refresh does not change what this click plays.
    const QStringList ids = firstAlbumIds(recent_, recentPlayed);
    TrackLoader load = [library, ids]() -> QCoro::Task<QList<ks::Track>> {
        if (!library) throw ks::Error(QStringLiteral("The library is not connected."));
        return tracksOfAlbums(*library, ids);
    };
    ks::runDetached(PlayActions::run(pages_->context(), PlayAction::play, std::move(load), QStringLiteral("Recently added")),
                    QStringLiteral("play recently added failed: "));
}

void HomePage::reroll() {
    if (!pages_) return;
    // The count is part of both the row key and the pick key. The first makes the row load again,
    // and the second no longer matches the remembered key, so all twelve places are drawn anew.
    pages_->home().rerollCount += 1;
    refresh();
}

void HomePage::openPlaylist(const QVariantMap& playlist) const {
    if (pages_) pages_->openPlaylist(playlist);
}

void HomePage::playPlaylist(const QVariantMap& playlist) const {
    const std::optional<ks::Playlist> record = playlistFrom(playlist);
    if (!pages_ || !record) return;
    const MenuContext menu = pages_->context().menu;
    // The loader gets its own copy of the record, so the original can still supply title and
    // picture in the call below.
    TrackLoader load = [menu, record = *record] { return playlistTracks(menu, record); };
    ks::runDetached(PlayActions::run(pages_->context(), PlayAction::play, std::move(load), record->title, {}, record->thumb),
                    QStringLiteral("playlist play failed: "));
}

QJSValue HomePage::playlistMenu(const QVariantMap& playlist) const {
    const std::optional<ks::Playlist> record = playlistFrom(playlist);
    QJSEngine* engine = qjsEngine(this);
    // There is no engine when the page was not created through QML. The result is then an
    // undefined script value.
    if (!pages_ || !record || !engine) return {};
    // The app:: prefix is needed, since inside the class the plain name finds this method and
    // hides the free function.
    return FxMenuScript::toScript(*engine, app::playlistMenu(pages_->context().menu, *record));
}

QVariantMap HomePage::recentPage(const QString& kind) const {
    // An unknown kind opens the "Recently added" page.
    return RecentAlbumsPage::pageFor(recentKindFrom(kind).value_or(RecentKind::added));
}

} // namespace app
