/*
 * Decides which tab of starred items is open, makes that tab's body object, and loads the tracks
 * to play for it. begin() starts one read of the starred tracks whose shared outcome serves twice:
 * openFirstStarred() waits on it to pick a tab, and takeFirstRead() hands it on at most once.
 * Changes of tab go through show(), which drops the old body before it makes the new one. The page
 * and the library can go while a coroutine is suspended, so the coroutines hold guarded pointers
 * and test them again after waiting.
 */
#include "app/ui/library/favorites/favorites_page.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/artist/artist_tracks.h"
#include "app/ui/library/favorites/favorite_albums_tab.h"
#include "app/ui/library/favorites/favorite_artists_tab.h"
#include "app/ui/library/favorites/favorite_tracks_tab.h"
#include "app/ui/library/common/play_actions.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QQmlEngine>

namespace app {

// The static list is built on the first call, so the reference stays valid. Its order is also the
// order of the segments that tabs() gives.
const QList<FavoritesTab>& allFavoritesTabs() {
    static const QList<FavoritesTab> all{FavoritesTab::tracks, FavoritesTab::albums, FavoritesTab::artists};
    return all;
}

QString nameOf(FavoritesTab tab) {
    switch (tab) {
    case FavoritesTab::tracks: return QStringLiteral("tracks");
    case FavoritesTab::albums: return QStringLiteral("albums");
    case FavoritesTab::artists: return QStringLiteral("artists");
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return {};
}

QString labelOf(FavoritesTab tab) {
    switch (tab) {
    case FavoritesTab::tracks: return QStringLiteral("Tracks");
    case FavoritesTab::albums: return QStringLiteral("Albums");
    case FavoritesTab::artists: return QStringLiteral("Artists");
    }
    return {};
}

QString toString(FavoritesTab tab) { return QStringLiteral("_Tab.") + nameOf(tab); }

// The match is exact, case included: "albums" and "_Tab.albums" both give the albums tab, while
// "Albums" gives nullopt, which chooseTab() ignores.
std::optional<FavoritesTab> favoritesTabFrom(const QString& text) {
    for (FavoritesTab tab : allFavoritesTabs())
        if (text == nameOf(tab) || text == toString(tab)) return tab;
    return std::nullopt;
}

namespace {

QString notConnected() { return QStringLiteral("The library is not connected."); }

// A missing library and a failed query both end up in read.failure, so finish() is reached on
// either path and whoever waits on the outcome gets an answer. The parameters are taken by value
// because the coroutine runs on after begin() has returned.
QCoro::Task<void> readStarredTracks(std::shared_ptr<SharedOutcome<StarredTracksRead>> outcome,
                                    QPointer<CombinedBackend> library, ks::LibraryFilter selection) {
    StarredTracksRead read;
    try {
        if (!library) throw ks::Error(notConnected());
        read.tracks = co_await library->favoriteTracks(std::move(selection));
    } catch (...) {
        read.failure = std::current_exception();
    }
    outcome->finish(std::move(read));
}

QCoro::Task<QList<ks::Track>> starredTracks(QPointer<CombinedBackend> library, ks::LibraryFilter selection) {
    if (!library) throw ks::Error(notConnected());
    co_return co_await library->favoriteTracks(std::move(selection));
}

QCoro::Task<QList<ks::Track>> starredAlbumTracks(QPointer<CombinedBackend> library, ks::LibraryFilter selection) {
    if (!library) throw ks::Error(notConnected());
    const QList<ks::Album> albums = co_await library->favoriteAlbums(std::move(selection));
    // The library can go while the album query is suspended, which turns the QPointer null, so it
    // is tested again before it is dereferenced.
    if (!library) throw ks::Error(notConnected());
    co_return co_await tracksOfAlbums(*library, firstAlbumIds(albums, albums.size()), FavoritesPage::playAtOnce);
}

QCoro::Task<QList<ks::Track>> starredArtistTracks(QPointer<CombinedBackend> library, ks::LibraryFilter selection) {
    if (!library) throw ks::Error(notConnected());
    // This list stays in the coroutine's frame until the last co_await is done, which the reader
    // below needs, as it holds a reference to it.
    const QList<ks::Artist> artists = co_await library->favoriteArtists(std::move(selection));
    if (!library) throw ks::Error(notConnected());
    CombinedBackend* combined = library.data();
    // Named, not a temporary of the co_await expression, which GCC 12 destroys twice.
    std::function<QCoro::Task<QList<ks::Track>>(qsizetype)> read = [combined, &artists](qsizetype index) {
        return tracksOfArtist(*combined, artists.at(index));
    };
    QList<ks::Track> tracks = co_await tracksOfEach(artists.size(), std::move(read), FavoritesPage::playAtOnce);
    co_return tracks;
}

} // namespace

FavoritesPage::FavoritesPage(QObject* parent) : LibraryPage(parent) {}

FavoritesPage::~FavoritesPage() = default;

QVariantList FavoritesPage::tabs() const {
    QVariantList out;
    for (FavoritesTab tab : allFavoritesTabs())
        out.append(QVariantMap{{QStringLiteral("name"), nameOf(tab)}, {QStringLiteral("label"), labelOf(tab)}});
    return out;
}

void FavoritesPage::begin() {
    // Written straight to the field, because setGrid() would save the value just loaded.
    if (AppSettings* settings = stores().settings) grid_ = settings->gridFor(QStringLiteral("favorites"), false);
    CombinedBackend* combined = library();
    if (!combined) {
        // With no library there is nothing to wait for, so a tab opens at once instead of staying
        // unset.
        show(FavoritesTab::tracks);
        return;
    }
    const ks::LibraryFilter libraries = selection();
    auto first = std::make_shared<SharedOutcome<StarredTracksRead>>();
    // Stored before the two tasks start: openFirstStarred() may reach show() before begin() ends,
    // and the new tracks tab must already find the read here. The selection is kept with it so
    // that takeFirstRead() can tell which libraries it was for.
    pending_ = PendingStarredTracks{first, libraries};
    ks::runDetached(readStarredTracks(first, combined, libraries), QStringLiteral("starred tracks not read: "));
    ks::runDetached(openFirstStarred(first, libraries), QStringLiteral("starred page's first tab not found: "));
    Q_EMIT viewChanged();
}

// Tracks when there are any, else albums, else artists; tracks for nothing and for a failure.
QCoro::Task<void> FavoritesPage::openFirstStarred(std::shared_ptr<SharedOutcome<StarredTracksRead>> first,
                                                  ks::LibraryFilter libraries) {
    // After each co_await, self has to be tested before a member is touched, since the page may be
    // deleted during the wait.
    const QPointer<FavoritesPage> self(this);
    const QPointer<CombinedBackend> combined = library();
    FavoritesTab candidate = FavoritesTab::tracks;
    const StarredTracksRead tracks = co_await SharedOutcome<StarredTracksRead>::wait(first);
    // With no tracks but 2 albums, the artists are not asked for; with no tracks, no albums and 3
    // artists, both queries run and the artists tab is the candidate. A tab picked during the
    // first wait skips both queries.
    if (self && !self->tab_ && !tracks.failure && tracks.tracks.isEmpty() && combined) {
        try {
            const QList<ks::Album> albums = co_await combined->favoriteAlbums(libraries);
            if (!albums.isEmpty()) {
                candidate = FavoritesTab::albums;
            } else if (combined && self && !self->tab_) {
                const QList<ks::Artist> artists = co_await combined->favoriteArtists(libraries);
                if (!artists.isEmpty()) candidate = FavoritesTab::artists;
            }
        } catch (...) {
            candidate = FavoritesTab::tracks;
        }
    }
    // The page went, or the user picked a tab meanwhile.
    if (!self || self->tab_) co_return;
    // Uses show() and not choose(), which would discard pending_ just before the tracks tab could
    // take it.
    self->show(candidate);
}

// The tracks list shows its headings only once it has rows to show.
bool FavoritesPage::divider() const {
    // A grid, a query still waiting or failed, and a list of zero rows each make this false, so
    // the header keeps its line in those cases.
    const bool tracksList = tab_ == FavoritesTab::tracks && !grid_ && tracks_ && !tracks_->query()->waiting() &&
                            !tracks_->query()->failed() && tracks_->count() > 0;
    return !tracksList;
}

void FavoritesPage::chooseTab(const QString& name) {
    if (const std::optional<FavoritesTab> tab = favoritesTabFrom(name)) choose(*tab);
}

void FavoritesPage::choose(FavoritesTab tab) {
    // Let go before show(), so that a new tracks tab asks the library afresh. The tab_ that show()
    // then sets also makes a running openFirstStarred() give up its own choice.
    pending_.reset();
    show(tab);
}

void FavoritesPage::dropBody() {
    // The old body asks nothing more; QML lets go of it on the change signal, and it goes on the
    // next turn.
    if (tracks_) tracks_->query()->stop();
    if (albums_) albums_->query()->stop();
    if (artists_) artists_->query()->stop();
    for (QObject* body : std::initializer_list<QObject*>{tracks_, albums_, artists_})
        if (body) body->deleteLater();
    // Cleared at once, as the objects live on until the deferred delete and the getters must not
    // hand them out meanwhile.
    tracks_ = nullptr;
    albums_ = nullptr;
    artists_ = nullptr;
}

// Makes a new body even when the tab is already open. The old body is dropped and tab_ is set
// before the constructor runs, because the constructor is given this page. Afterwards just one of
// the three pointers is set.
void FavoritesPage::show(FavoritesTab tab) {
    dropBody();
    tab_ = tab;
    switch (tab) {
    case FavoritesTab::tracks: tracks_ = new FavoriteTracksTab(*this, this); break;
    case FavoritesTab::albums: albums_ = new FavoriteAlbumsTab(*this, this); break;
    case FavoritesTab::artists: artists_ = new FavoriteArtistsTab(*this, this); break;
    }
    // Keeps the QML engine from collecting the body, whose life is ruled by its parent, this page,
    // and by dropBody().
    for (QObject* body : std::initializer_list<QObject*>{tracks_, albums_, artists_})
        if (body) QQmlEngine::setObjectOwnership(body, QQmlEngine::CppOwnership);
    // divider() depends on the tracks body alone, so the other bodies need no connection. This one
    // ends when the body is deleted.
    if (tracks_) connect(tracks_, &FavoriteTracksTab::shownChanged, this, &FavoritesPage::dividerChanged);
    Q_EMIT viewChanged();
    Q_EMIT dividerChanged();
}

std::optional<PendingStarredTracks> FavoritesPage::takeFirstRead(const ks::LibraryFilter& libraries) {
    std::optional<PendingStarredTracks> taken = std::move(pending_);
    // A moved-from optional still counts as holding a value, so without the reset holdsFirstRead()
    // would stay true. A read for other libraries is thereby dropped too, not kept for a later
    // call.
    pending_.reset();
    if (taken && !sameSet(taken->selection, libraries)) return std::nullopt;
    return taken;
}

void FavoritesPage::setGrid(bool grid) {
    if (grid == grid_) return;
    grid_ = grid;
    // Only the change from list to grid clears the selection, and only where a tracks list exists.
    if (grid && tracks_ && tracks_->list()) {
        tracks_->list()->selection().clear();
        tracks_->list()->selectionEdited();
    }
    Q_EMIT viewChanged();
    Q_EMIT dividerChanged();
    // Saved last and detached, so the view changes without waiting for the save and stays changed
    // if it fails.
    if (AppSettings* settings = stores().settings)
        ks::runDetached(settings->setGrid(QStringLiteral("favorites"), grid), QStringLiteral("starred view not saved: "));
}

// The tab, the library pointer and the selection are fixed when the loader is made. A later change
// of tab does not alter what it loads, and it holds no pointer to the page.
TrackLoader FavoritesPage::playLoader() const {
    const QPointer<CombinedBackend> combined = library();
    const ks::LibraryFilter libraries = selection();
    switch (tab_.value_or(FavoritesTab::tracks)) {
    case FavoritesTab::albums: return [combined, libraries] { return starredAlbumTracks(combined, libraries); };
    case FavoritesTab::artists: return [combined, libraries] { return starredArtistTracks(combined, libraries); };
    case FavoritesTab::tracks: break;
    }
    return [combined, libraries] { return starredTracks(combined, libraries); };
}

void FavoritesPage::playAll() {
    ks::runDetached(PlayActions::run(context(), PlayAction::play, playLoader(), QStringLiteral("Starred")),
                    QStringLiteral("starred items not played: "));
}

void FavoritesPage::shuffleAll() {
    ks::runDetached(PlayActions::run(context(), PlayAction::shuffle, playLoader(), QStringLiteral("Starred")),
                    QStringLiteral("starred items not shuffled: "));
}

// A map that gives no artist record is ignored.
void FavoritesPage::openArtist(const QVariantMap& artist) const {
    if (const std::optional<ks::Artist> record = artistFrom(artist)) LibraryPage::openArtist(*record);
}

QJSValue FavoritesPage::artistMenu(const QVariantMap& artist) const {
    return menus() ? menus()->artistMenu(artist, false) : QJSValue();
}

} // namespace app
