/*
 * Turns one kind of library content into the rows, head and menus of a compact page. begin
 * connects the stores and builds a FilteredFuture from makeQuery; its outcome reaches took, which
 * copies it into loaded_, and rebuild makes CompactRows from that for markRows to mark. A row made
 * from a record keeps in `source` its index in the list it came from. tap and menuEntries go back
 * to the record through that index, so rows and lists must be replaced together. The radios page
 * has no query and reads its store in rebuild.
 */
#include "app/ui/collapsed/compact_page.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/album_ordering.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/library_listings.h"
#include "app/state/playlists_store.h"
#include "app/state/track_ordering.h"
#include "app/state/turned_off.h"
#include "app/ui/collapsed/compact_menus.h"
#include "app/ui/collapsed/compact_navigator.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/artist/artist_tracks.h"
#include "app/ui/library/listings/genres_page.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/radios/radio_actions.h"
#include "ks_core/base/count_text.h"

#include "ks_core/base/detached_task.h"

#include <QQmlEngine>

namespace app {

namespace {

using PageKind = CompactPageKind;

// One table serves both directions, kind to name and name to kind, so a new kind needs its entry
// here before its name can be set or read. The list is built on the first call and shared by later
// ones.
const QList<std::pair<PageKind, QString>>& kindNames() {
    static const QList<std::pair<PageKind, QString>> names{
        {PageKind::home, QStringLiteral("home")},         {PageKind::albums, QStringLiteral("albums")},
        {PageKind::artists, QStringLiteral("artists")},   {PageKind::composers, QStringLiteral("composers")},
        {PageKind::tracks, QStringLiteral("tracks")},     {PageKind::genres, QStringLiteral("genres")},
        {PageKind::genre, QStringLiteral("genre")},       {PageKind::artist, QStringLiteral("artist")},
        {PageKind::album, QStringLiteral("album")},       {PageKind::playlist, QStringLiteral("playlist")},
        {PageKind::radios, QStringLiteral("radios")},     {PageKind::favorites, QStringLiteral("favorites")}};
    return names;
}

// Blank parts are dropped so that no separator is left hanging: {"", "1999"} gives "1999" and
// {"Artist", "1999"} gives "Artist · 1999". The parts that stay are not trimmed.
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part);
    return kept.join(QStringLiteral(" · "));
}

QVariantList creditsOf(const ks::Album& album) {
    QVariantList credits;
    for (const ks::ArtistRef& ref : album.artists) credits.append(QVariantMap{{QStringLiteral("name"), ref.name}});
    return credits;
}

// Wraps tracks that are already loaded, for callers that expect a loader. The lambda holds its own
// copy of the list, so a later reload of the page does not change what it yields.
TrackLoader loaderOf(QList<ks::Track> tracks) {
    return [tracks]() -> QCoro::Task<QList<ks::Track>> { co_return tracks; };
}

} // namespace

CompactPage::CompactPage(QObject* parent) : LibraryPage(parent), rows_(new CompactRowsModel(this)) {}

CompactPage::~CompactPage() = default;

QString CompactPage::kindName() const {
    for (const auto& [kind, name] : kindNames())
        if (kind == kind_) return name;
    return {};
}

// An unknown name leaves the kind as it was, and setting the same kind again emits nothing. Only
// the head is refreshed here; the query is built in begin, which reads the kind, so the name must
// be set before that.
void CompactPage::setKindName(const QString& name) {
    for (const auto& [kind, known] : kindNames())
        if (known == name && kind != kind_) {
            kind_ = kind;
            Q_EMIT headChanged();
        }
}

CompactNavigator* CompactPage::pane() const { return pane_; }

void CompactPage::setPane(CompactNavigator* pane) {
    // Without this return, setting the same pane again would connect it a second time, and each
    // reveal would be handled twice.
    if (pane_ == pane) return;
    pane_ = pane;
    if (pane_)
        connect(pane_, &CompactNavigator::revealRequested, this, [this](const QString& trackId) {
            // Only the album page on top of the panes is asked.
            if (kind_ != PageKind::album || !pane_ || pane_->top().value(QStringLiteral("properties")).toMap().value(
                                                      QStringLiteral("album")).toMap() != album_)
                return;
            // The id waits here until takeReveal collects it. With tracks loaded the view is asked
            // at once; before that, took asks it when the load is done.
            reveal_ = trackId;
            if (!loaded_.tracks.isEmpty()) Q_EMIT revealRequested();
        });
    Q_EMIT headChanged();
}

// The page holds its record as a variant map and converts it anew on each call. A map that gives
// no album yields nullopt, which callers must check before they use the result.
std::optional<ks::Album> CompactPage::pageAlbum() const { return albumFrom(album_); }
std::optional<ks::Artist> CompactPage::pageArtist() const { return artistFrom(artist_); }

// The page is filled in one of three ways: radios come straight from their store, starred items
// without a chosen kind wait for findFavoriteKind, and the other cases load through a
// FilteredFuture. The first two return early, so this method makes no loader for them.
void CompactPage::begin() {
    const Stores& s = stores();
    // Playback and turned-off changes alter the marks but not the set of rows, so they go to
    // markRows and cost neither a query nor a rebuild.
    if (s.player) connect(s.player, &PlayerService::changed, this, &CompactPage::markRows);
    if (s.turnedOff) connect(s.turnedOff, &TurnedOff::changed, this, &CompactPage::markRows);
    if (kind_ == PageKind::radios || kind_ == PageKind::home) {
        // These pages take some of their rows from the stores, so a store change rebuilds them
        // without a new load. The loop sees the stores as plain QObjects, which calls for the
        // string form of connect: each of them must have a changed() signal, and a wrong name
        // shows up only at run time.
        for (QObject* store : {static_cast<QObject*>(s.playlists), static_cast<QObject*>(s.radios), static_cast<QObject*>(s.filter), static_cast<QObject*>(s.settings)})
            if (store) connect(store, SIGNAL(changed()), this, SLOT(rebuildSlot()));
    }
    if (kind_ == PageKind::radios) {
        rebuild();
        return;
    }
    if (kind_ == PageKind::favorites && favoriteKind_.isEmpty()) {
        ks::runDetached(findFavoriteKind(), QStringLiteral("starred kind: "));
        return;
    }
    const bool revision = kind_ == PageKind::artists || kind_ == PageKind::composers;
    loader_ = new FilteredFuture<Loaded>(makeQuery(), s.app, s.filter, revision, this);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &CompactPage::took);
    setQuery(loader_);
}

// Looks for a starred kind that has something to show: tracks first, then albums, then artists,
// and tracks again when all three are empty or a call throws. With no starred tracks but three
// starred albums the result is "albums", and the artists are not asked for.
QCoro::Task<void> CompactPage::findFavoriteKind() {
    // The page can be closed during an await, which leaves `this` dangling, so after the awaits
    // the page is reached through this guarded pointer alone.
    const QPointer<CompactPage> self(this);
    QString found = QStringLiteral("tracks");
    if (CombinedBackend* library = this->library()) {
        const QPointer<CombinedBackend> combined(library);
        const ks::LibraryFilter selected = selection();
        try {
            // The library may go away while a call is awaited, so `combined` is tested again
            // before each further call.
            if (!(co_await combined->favoriteTracks(selected)).isEmpty()) found = QStringLiteral("tracks");
            else if (combined && !(co_await combined->favoriteAlbums(selected)).isEmpty()) found = QStringLiteral("albums");
            else if (combined && !(co_await combined->favoriteArtists(selected)).isEmpty()) found = QStringLiteral("artists");
        } catch (...) {
            found = QStringLiteral("tracks");
        }
    }
    // A kind chosen while the search was running wins over the one found here.
    if (!self || !self->favoriteKind_.isEmpty()) co_return;
    self->chooseFavorites(found);
}

void CompactPage::chooseFavorites(const QString& kind) {
    if (kind_ != PageKind::favorites || kind == favoriteKind_) return;
    favoriteKind_ = kind;
    // rebuild picks its list by favoriteKind_, so data of the old kind has no use any more.
    // Clearing the rows as well keeps the old kind from staying on screen under the new one until
    // the load ends.
    loaded_ = {};
    rows_->setRows({});
    // Each kind loads afresh.
    if (loader_) loader_->deleteLater();
    // makeQuery copies favoriteKind_ into the query, so this must come after the assignment above;
    // a kind set later does not reach a query that is already made.
    loader_ = new FilteredFuture<Loaded>(makeQuery(), stores().app, stores().filter, false, this);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &CompactPage::took);
    setQuery(loader_);
    Q_EMIT pagesChanged();
    Q_EMIT headChanged();
}

// The query runs later and can suspend, so it works on copies of the page's state taken here and
// on guarded pointers to objects it may outlive. The kind, the records and the starred kind are
// therefore fixed for the life of a loader; the library and the selection come in with each run.
FilteredFuture<CompactPage::Loaded>::Query CompactPage::makeQuery() const {
    const QPointer<LibraryListings> listings(this->listings());
    const QSet<QString> books = bookLibraries();
    const PageKind kind = kind_;
    const QString favorites = favoriteKind_;
    const std::optional<ks::Album> album = pageAlbum();
    const std::optional<ks::Artist> artist = pageArtist();
    const ks::Genre genre = genreOf(genre_);
    const std::optional<ks::Playlist> playlist = playlistFrom(playlist_);
    const MenuContext menu = context().menu;
    return [=](CombinedBackend& library, ks::LibraryFilter selection) -> QCoro::Task<Loaded> {
        Loaded loaded;
        // `library` is a plain reference and cannot tell whether its object still exists. Calls
        // that come after an await go through this pointer, which turns null when the library is
        // deleted.
        const QPointer<CombinedBackend> combined(&library);
        const AlbumSort defaultSort;
        switch (kind) {
        case PageKind::albums:
            if (listings) loaded.albums = sortAlbums(co_await listings->albums(selection), defaultSort);
            break;
        case PageKind::artists:
            if (listings) loaded.artists = co_await listings->artists(selection);
            break;
        case PageKind::composers:
            if (listings) loaded.artists = co_await listings->musicComposers(selection, books);
            break;
        case PageKind::tracks:
            if (listings)
                loaded.tracks = sortTracks(co_await listings->tracks(selection), TrackSort::by(TrackColumn::title));
            break;
        case PageKind::genres: loaded.genres = co_await library.genres(selection); break;
        case PageKind::genre: loaded.albums = co_await library.albumsForGenre(genre.name, selection); break;
        case PageKind::artist:
            if (artist) {
                // The albums that credit the artist are taken only when the artist's own list is
                // empty. The two are not merged: a single own album is enough to skip the second
                // lookup.
                loaded.albums = co_await library.albumsForArtist(artist->id);
                if (loaded.albums.isEmpty() && combined) loaded.albums = co_await albumsCreditedTo(*combined, *artist);
            }
            break;
        case PageKind::album:
            if (album) loaded.tracks = co_await library.tracksForAlbum(album->id);
            break;
        case PageKind::playlist:
            if (playlist) loaded.tracks = co_await playlistTracks(menu, *playlist);
            break;
        case PageKind::favorites:
            if (favorites == QLatin1String("albums")) loaded.albums = co_await library.favoriteAlbums(selection);
            else if (favorites == QLatin1String("artists")) loaded.artists = co_await library.favoriteArtists(selection);
            else loaded.tracks = co_await library.favoriteTracks(selection);
            break;
        case PageKind::home: {
            const QList<ks::Library> all = library.libraries();
            // musicAlbumsOf is given a loader instead of a finished list, so it decides with which
            // filter the albums are asked for. The recently added and recently played lists stay
            // apart because rebuild shows each under its own label.
            const AlbumLoad added = [combined](ks::LibraryFilter ids) -> QCoro::Task<QList<ks::Album>> {
                if (!combined) co_return {};
                co_return co_await combined->recentlyAdded(12, ids);
            };
            const AlbumLoad played = [combined](ks::LibraryFilter ids) -> QCoro::Task<QList<ks::Album>> {
                if (!combined) co_return {};
                co_return co_await combined->recentlyPlayed(ids, 12);
            };
            loaded.albums = co_await musicAlbumsOf(added, selection, all, books);
            loaded.played = co_await musicAlbumsOf(played, selection, all, books);
            break;
        }
        case PageKind::radios: break;
        }
        co_return loaded;
    };
}

// A missing result clears the old data, so the rows never show more than the latest outcome gave.
// A reveal that came in before the tracks is announced after rebuild, when the row it points to
// exists.
void CompactPage::took() {
    if (!loader_) return;
    if (loader_->result()) loaded_ = *loader_->result();
    else loaded_ = {};
    rebuild();
    if (kind_ == PageKind::album && !reveal_.isEmpty()) Q_EMIT revealRequested();
}

// Finds the track to reveal and forgets it in the same step, so one request is answered once. The
// result is -1 when nothing waits or the track is not on the album, and the id is dropped then
// too. The album page has one row per track in the same order, so the track's index is also its
// row.
int CompactPage::takeReveal() {
    if (reveal_.isEmpty()) return -1;
    const QString id = reveal_;
    reveal_.clear();
    for (qsizetype i = 0; i < loaded_.tracks.size(); ++i)
        if (loaded_.tracks.at(i).id == id) return int(i);
    return -1;
}

void CompactPage::revealIn(QQuickItem* list, double offset) {
    ks::runDetached(revealRow(list, list, offset, CompactPage::rowHeight), QStringLiteral("compact reveal: "));
}

CompactRow CompactPage::trackRow(const ks::Track& track, int index, bool numbered) const {
    CompactRow row{.kind = QStringLiteral("track"), .id = track.id, .title = track.title};
    if (numbered) {
        // The track's own number wins. Without one the position counts from 1, so the track at
        // index 2 shows "3".
        row.number = QString::number(track.index.value_or(index + 1));
        row.subtitle = track.artistName;
    } else {
        row.art = picture(track.thumb, 80);
        row.placeholder = QStringLiteral("music");
        // A track with a blank album title shows its artist alone, others "Artist · Album".
        row.subtitle = track.albumTitle.trimmed().isEmpty() ? track.artistName : joined({track.artistName, track.albumTitle});
    }
    row.trailingText = formatDuration(track.duration);
    row.source = index;
    return row;
}

// On an artist's page the name is already in the head, so an album of 1999 reads "1999" there and
// "Artist · 1999" elsewhere. An album without a year or artist to show gets an empty subtitle.
CompactRow CompactPage::albumRow(const ks::Album& album, int index, bool showArtist) const {
    CompactRow row{.kind = QStringLiteral("album"), .id = album.id, .title = CompactNavigator::albumTitle(album)};
    const QString year = album.year ? QString::number(*album.year) : QString();
    row.subtitle = joined({showArtist ? album.artistName : QString(), year});
    // The album travels with the row only where artists are shown and credited, because openCredit
    // reads the library of a tapped credit from it.
    if (showArtist && !album.artists.isEmpty()) row.album = albumMap(album);
    row.art = picture(album.thumb, 80);
    row.placeholder = QStringLiteral("disc");
    row.chevron = true;
    row.source = index;
    return row;
}

CompactRow CompactPage::artistRow(const ks::Artist& artist, int index, bool showLibrary, bool composer) const {
    CompactRow row{.kind = QStringLiteral("artist"), .id = artist.id, .title = artist.name};
    if (showLibrary) row.subtitle = artist.library.name;
    row.art = picture(artist.thumb, 80);
    row.placeholder = composer ? QStringLiteral("composer") : QStringLiteral("person");
    row.circular = true;
    row.chevron = true;
    row.source = index;
    return row;
}

// The string connections in begin find this slot by name at run time, so renaming it breaks them
// without a compile error.
void CompactPage::rebuildSlot() { rebuild(); }

// Builds the rows anew from loaded_ and the stores without starting a query, which is why store
// changes can lead straight here. The index each loop passes on becomes the row's `source` and
// must stay an index into the list that tap and menuEntries read.
void CompactPage::rebuild() {
    QList<CompactRow> rows;
    const Stores& s = stores();
    switch (kind_) {
    case PageKind::albums:
    case PageKind::genre:
    case PageKind::artist:
        for (int i = 0; i < loaded_.albums.size(); ++i) rows.append(albumRow(loaded_.albums.at(i), i, kind_ != PageKind::artist));
        break;
    case PageKind::artists:
    case PageKind::composers:
        for (int i = 0; i < loaded_.artists.size(); ++i)
            rows.append(artistRow(loaded_.artists.at(i), i, kind_ == PageKind::artists && showLibrary(), kind_ == PageKind::composers));
        break;
    case PageKind::tracks:
    case PageKind::playlist:
        for (int i = 0; i < loaded_.tracks.size(); ++i) rows.append(trackRow(loaded_.tracks.at(i), i, false));
        break;
    case PageKind::album:
        for (int i = 0; i < loaded_.tracks.size(); ++i) rows.append(trackRow(loaded_.tracks.at(i), i, true));
        break;
    case PageKind::genres:
        for (int i = 0; i < loaded_.genres.size(); ++i)
            rows.append(CompactRow{.kind = QStringLiteral("genre"), .id = loaded_.genres.at(i).name,
                                   .title = loaded_.genres.at(i).name, .leadingGlyph = QStringLiteral("tag"),
                                   .chevron = true, .source = i});
        break;
    case PageKind::favorites:
        if (favoriteKind_ == QLatin1String("albums"))
            for (int i = 0; i < loaded_.albums.size(); ++i) rows.append(albumRow(loaded_.albums.at(i), i, true));
        else if (favoriteKind_ == QLatin1String("artists"))
            for (int i = 0; i < loaded_.artists.size(); ++i) rows.append(artistRow(loaded_.artists.at(i), i, false, false));
        else
            for (int i = 0; i < loaded_.tracks.size(); ++i) rows.append(trackRow(loaded_.tracks.at(i), i, false));
        break;
    case PageKind::radios: {
        // The radios are kept in a member because tap and menuEntries look them up by index.
        // Clearing it first leaves the page empty, not outdated, when the store or the library is
        // missing.
        radios_.clear();
        if (s.radios && library())
            radios_ = s.radios->visibleFor(*library(), s.playlists && s.playlists->savedOrder());
        for (int i = 0; i < radios_.size(); ++i) {
            const SavedRadio& radio = radios_.at(i);
            rows.append(CompactRow{.kind = QStringLiteral("radio"), .id = radio.id, .title = radio.name,
                                   .subtitle = RadioActions::kindLine(radio.seed.kind),
                                   .art = picture(radio.seed.thumb, 80), .placeholder = QStringLiteral("radio"),
                                   .source = i});
        }
        break;
    }
    case PageKind::home: {
        playlists_ = s.playlists ? s.playlists->visibleFor(selectedLibraries(s.filter)) : QList<ks::Playlist>();
        // A label is added only when its list has entries, here and in `section` below, so a home
        // page with nothing to show has no rows at all.
        if (!playlists_.isEmpty()) rows.append(CompactRow{.kind = QStringLiteral("label"), .title = QStringLiteral("Playlists")});
        for (int i = 0; i < playlists_.size(); ++i) {
            const ks::Playlist& playlist = playlists_.at(i);
            rows.append(CompactRow{.kind = QStringLiteral("playlist"), .id = playlist.id, .title = playlist.title,
                                   .subtitle = ks::countText(playlist.trackCount, QStringLiteral("track"), QStringLiteral("tracks")),
                                   .art = picture(playlist.thumb, 80), .placeholder = QStringLiteral("listMusic"),
                                   .chevron = true, .source = i});
        }
        // The albums of both sections share one run of indexes, because lookups go through
        // loaded_.albums + loaded_.played. With 12 recently added albums, the third recently
        // played one gets source 12 + 2 = 14.
        const auto section = [&](const QString& label, const QList<ks::Album>& albums, int offset) {
            if (albums.isEmpty()) return;
            rows.append(CompactRow{.kind = QStringLiteral("label"), .title = label});
            for (int i = 0; i < albums.size(); ++i) rows.append(albumRow(albums.at(i), offset + i, true));
        };
        section(QStringLiteral("Recently added"), loaded_.albums, 0);
        section(QStringLiteral("Recently played"), loaded_.played, int(loaded_.albums.size()));
        break;
    }
    }
    // The row builders set no marks, so markRows must follow at once, or the current track would
    // stay unmarked until the next change of the player. headChanged comes last because the counts
    // in the head are taken from loaded_.
    rows_->setRows(std::move(rows));
    markRows();
    Q_EMIT headChanged();
}

bool CompactPage::playing() const { return stores().player && stores().player->playing(); }

// Asks whether the player has a book, not whether it is sounding: playing() plays no part in the
// answer.
bool CompactPage::bookPlaying() const {
    const Stores& s = stores();
    return s.player && s.player->books() && s.player->books()->book();
}

// Updates the marks in place and leaves the set of rows alone. It runs on player and turned-off
// changes and after each rebuild, and playingChanged goes out each time.
void CompactPage::markRows() {
    Q_EMIT playingChanged();
    const Stores& s = stores();
    const QueueEntryPtr entry = s.player ? s.player->currentEntry() : nullptr;
    const QString playing = entry ? entry->track.id : QString();
    const bool book = bookPlaying();
    const QString context = s.player && s.player->hasQueue() ? s.player->contextLabel() : QString();
    rows_->mark([&](CompactRow& row) {
        if (row.kind == QLatin1String("track")) {
            // The second test keeps a row from counting as current when no entry is playing and
            // the id to compare with is empty.
            row.current = row.id == playing && !playing.isEmpty();
            const ks::Track* track = nullptr;
            if (row.source >= 0 && row.source < loaded_.tracks.size()) track = &loaded_.tracks.at(row.source);
            row.off = s.turnedOff && track && s.turnedOff->offBy(*track).has_value();
        } else if (row.kind == QLatin1String("album")) {
            // `source` on an album row counts through both home sections, so the lists are joined
            // in the same order as in rebuild. On other pages `played` is empty and the join
            // changes nothing.
            const QList<ks::Album> all = loaded_.albums + loaded_.played;
            row.off = s.turnedOff && row.source >= 0 && row.source < all.size() && s.turnedOff->albumOff(all.at(row.source));
        } else if (row.kind == QLatin1String("artist")) {
            row.off = s.turnedOff && s.turnedOff->isOff(ks::ItemKind::artist, row.id);
        } else if (row.kind == QLatin1String("playlist")) {
            // A playlist is recognised by the label of the queue: play and playFrom pass its title
            // as that label, so the title is compared here and not the id. A book in the player
            // rules the match out.
            row.current = !context.isEmpty() && context == row.title && !book;
        }
    });
}

// Pages about one record have a head and the listings have none. play relies on this and does
// nothing on a page without one.
bool CompactPage::hasHead() const {
    return kind_ == PageKind::album || kind_ == PageKind::artist || kind_ == PageKind::genre || kind_ == PageKind::playlist;
}

// This text is more than a heading: play and playLabel hand it on as the label of the queue, and
// markRows compares playlist titles with that label. Wording a playlist's title differently here
// would cost its row the mark.
QString CompactPage::headTitle() const {
    switch (kind_) {
    case PageKind::album: return pageAlbum() ? CompactNavigator::albumTitle(*pageAlbum()) : QString();
    case PageKind::artist: return pageArtist() ? pageArtist()->name : QString();
    case PageKind::genre: return genreOf(genre_).name;
    case PageKind::playlist: return playlist_.value(QStringLiteral("title")).toString();
    default: return {};
    }
}

QString CompactPage::headSubtitle() const {
    switch (kind_) {
    case PageKind::album: {
        const std::optional<ks::Album> album = pageAlbum();
        if (!album) return {};
        return joined({album->artistName, album->year ? QString::number(*album->year) : QString()});
    }
    case PageKind::artist:
    // These counts come from loaded_, so they stand at zero until the load ends and rebuild emits
    // headChanged.
    case PageKind::genre: return ks::countText(loaded_.albums.size(), QStringLiteral("album"), QStringLiteral("albums"));
    case PageKind::playlist: return ks::countText(loaded_.tracks.size(), QStringLiteral("track"), QStringLiteral("tracks"));
    default: return {};
    }
}

QVariantList CompactPage::headCredits() const {
    const std::optional<ks::Album> album = kind_ == PageKind::album ? pageAlbum() : std::nullopt;
    return album ? creditsOf(*album) : QVariantList();
}

// The head asks for its picture at 160 where the rows ask at 80. A genre record has none and shows
// its placeholder instead.
QString CompactPage::headArt() const {
    switch (kind_) {
    case PageKind::album: return pageAlbum() ? picture(pageAlbum()->thumb, 160) : QString();
    case PageKind::artist: return pageArtist() ? picture(pageArtist()->thumb, 160) : QString();
    case PageKind::playlist: return playlistFrom(playlist_) ? picture(playlistFrom(playlist_)->thumb, 160) : QString();
    default: return {};
    }
}

QString CompactPage::headPlaceholder() const {
    switch (kind_) {
    case PageKind::album: return QStringLiteral("disc");
    case PageKind::artist: return QStringLiteral("person");
    case PageKind::genre: return QStringLiteral("tag");
    default: return QStringLiteral("listMusic");
    }
}

bool CompactPage::headCircular() const { return kind_ == PageKind::artist; }

QString CompactPage::emptyTitle() const {
    // The switch has no default case, so compilers can warn when a new kind gets no text here. The
    // return after it serves values that match no case.
    switch (kind_) {
    case PageKind::albums:
    case PageKind::artist: return QStringLiteral("No albums");
    case PageKind::artists: return QStringLiteral("No artists");
    case PageKind::composers: return QStringLiteral("No composers");
    case PageKind::tracks:
    case PageKind::album: return QStringLiteral("No tracks");
    case PageKind::genres: return QStringLiteral("No genres");
    case PageKind::genre: return QStringLiteral("No albums in this genre");
    case PageKind::playlist: return QStringLiteral("Nothing to play here");
    case PageKind::radios: return QStringLiteral("No radios yet");
    case PageKind::favorites:
        if (favoriteKind_ == QLatin1String("albums")) return QStringLiteral("No starred albums yet");
        if (favoriteKind_ == QLatin1String("artists")) return QStringLiteral("No starred artists yet");
        return QStringLiteral("No starred tracks yet");
    case PageKind::home: return {};
    }
    return {};
}

QString CompactPage::emptyHint() const {
    switch (kind_) {
    case PageKind::genres: return QStringLiteral("Genre tags on your files show up here.");
    case PageKind::playlist: return QStringLiteral("Its tracks are in libraries that are switched off.");
    case PageKind::radios: return QStringLiteral("Start one from any track, album, artist or genre.");
    case PageKind::favorites:
        // A starred kind that is not decided yet counts as tracks, as it does in emptyTitle,
        // rebuild and the query.
        if (favoriteKind_.isEmpty() || favoriteKind_ == QLatin1String("tracks"))
            return QStringLiteral("Rate a track with the stars, or press L while it plays to give it five.");
        return {};
    default: return {};
    }
}

// The two track listings have no head and so no head title; without these fixed names their queue
// would get an empty label.
QString CompactPage::playLabel() const {
    if (kind_ == PageKind::tracks) return QStringLiteral("Tracks");
    if (kind_ == PageKind::favorites) return QStringLiteral("Starred tracks");
    return headTitle();
}

// `index` counts in loaded_.tracks, not in the rows, which is why tap passes the row's `source`.
// The player receives the whole list together with the index, not just the tapped track. An index
// out of range does nothing.
void CompactPage::playFrom(int index) {
    const Stores& s = stores();
    if (!s.player || index < 0 || index >= loaded_.tracks.size()) return;
    std::optional<QString> thumb;
    QSet<QString> picked;
    if (kind_ == PageKind::album && pageAlbum()) {
        thumb = pageAlbum()->thumb;
        picked = albumPick(*pageAlbum());
    } else if (kind_ == PageKind::playlist && playlistFrom(playlist_)) {
        thumb = playlistFrom(playlist_)->thumb;
    }
    ks::runDetached(s.player->playPicked(library(), loaded_.tracks, playLabel(), index, picked, thumb),
                    QStringLiteral("compact play: "));
}

// An index or a `source` beyond the current lists is ignored, and a label row matches no branch.
// Artists opened from the composers listing take the composer flag along to their page.
void CompactPage::tap(int index) {
    if (index < 0 || index >= rows_->count()) return;
    const CompactRow& row = rows_->rows().at(index);
    const QList<ks::Album> albums = loaded_.albums + loaded_.played;
    if (row.kind == QLatin1String("track")) playFrom(row.source);
    else if (row.kind == QLatin1String("album") && pane_ && row.source < albums.size()) pane_->openAlbum(albums.at(row.source));
    else if (row.kind == QLatin1String("artist") && pane_ && row.source < loaded_.artists.size())
        pane_->push(CompactNavigator::artistPage(loaded_.artists.at(row.source), kind_ == PageKind::composers));
    else if (row.kind == QLatin1String("playlist") && pane_ && row.source < playlists_.size())
        pane_->openPlaylist(playlists_.at(row.source));
    else if (row.kind == QLatin1String("genre") && pane_ && row.source < loaded_.genres.size())
        pane_->push(CompactNavigator::genrePage(loaded_.genres.at(row.source)));
    else if (row.kind == QLatin1String("radio") && row.source < radios_.size())
        ks::runDetached(RadioActions::play(context(), radios_.at(row.source)), QStringLiteral("compact radio: "));
}

QList<FxMenuEntry> CompactPage::menuEntries(int index) {
    if (index < 0 || index >= rows_->count()) return {};
    const CompactRow& row = rows_->rows().at(index);
    const LibraryContext& ctx = context();
    const QPointer<CombinedBackend> combined(library());
    const QList<ks::Album> albums = loaded_.albums + loaded_.played;
    if (row.kind == QLatin1String("track") && row.source < loaded_.tracks.size())
        return compactTrackMenu(ctx, pane_, loaded_.tracks.at(row.source));
    if (row.kind == QLatin1String("album") && row.source < albums.size()) {
        const ks::Album album = albums.at(row.source);
        CompactPlayMenu options{.item = OffItem::album(album), .radio = ks::RadioSeed::album(album), .thumb = album.thumb};
        // Without an artist id nothing can be named as the hiding parent, and the option stays
        // empty.
        if (album.artistId)
            options.artist = OffItem{.kind = ks::ItemKind::artist, .id = *album.artistId, .name = album.artistName};
        // The menu outlives this call and the lists may be reloaded while it is open, so the
        // loader owns a copy of the album and a guarded pointer to the library. The tracks are
        // fetched when the loader runs; if the library is gone by then, it yields none.
        const TrackLoader load = [combined, album]() -> QCoro::Task<QList<ks::Track>> {
            if (!combined) co_return {};
            co_return co_await combined->tracksForAlbum(album.id);
        };
        return compactPlayMenu(ctx, load, row.title, options);
    }
    if (row.kind == QLatin1String("artist") && row.source < loaded_.artists.size()) {
        const ks::Artist artist = loaded_.artists.at(row.source);
        const TrackLoader load = [combined, artist]() -> QCoro::Task<QList<ks::Track>> {
            if (!combined) co_return {};
            co_return co_await tracksOfArtist(*combined, artist);
        };
        CompactPlayMenu options{.thumb = artist.thumb};
        // A composer row leaves both options empty, so its menu has neither Turn off nor Start
        // radio.
        if (kind_ != PageKind::composers) {
            options.item = OffItem{.kind = ks::ItemKind::artist, .id = artist.id, .name = artist.name, .library = artist.library.id};
            options.radio = ks::RadioSeed::artist(artist);
        }
        return compactPlayMenu(ctx, load, artist.name, options);
    }
    if (row.kind == QLatin1String("playlist") && row.source < playlists_.size()) {
        const ks::Playlist playlist = playlists_.at(row.source);
        const MenuContext menu = ctx.menu;
        const TrackLoader load = [menu, playlist]() -> QCoro::Task<QList<ks::Track>> {
            co_return co_await playlistTracks(menu, playlist);
        };
        return compactPlayMenu(ctx, load, playlist.title, {.thumb = playlist.thumb});
    }
    if (row.kind == QLatin1String("genre") && row.source < loaded_.genres.size()) {
        const ks::Genre genre = loaded_.genres.at(row.source);
        const TrackLoader load = [ctx, genre]() -> QCoro::Task<QList<ks::Track>> { co_return co_await genreTracks(ctx, genre); };
        return compactPlayMenu(ctx, load, genre.name, {.radio = ks::RadioSeed::genre(genre.name)});
    }
    if (row.kind == QLatin1String("radio") && row.source < radios_.size()) return RadioActions::menu(ctx, radios_.at(row.source));
    return {};
}

QJSValue CompactPage::menu(int index) {
    QJSEngine* engine = qjsEngine(this);
    // An object that belongs to no QML engine has nothing to build script values with, and the
    // result is then undefined.
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, menuEntries(index));
}

// Artist and genre pages load albums only, so their tracks have to be fetched when play is asked
// for. Album and playlist pages already hold theirs in loaded_, and the head plays just those
// tracks without a second request.
TrackLoader CompactPage::headLoader() const {
    const QPointer<CombinedBackend> combined(library());
    if (kind_ == PageKind::artist && pageArtist()) {
        const ks::Artist artist = *pageArtist();
        return [combined, artist]() -> QCoro::Task<QList<ks::Track>> {
            if (!combined) co_return {};
            co_return co_await tracksOfArtist(*combined, artist);
        };
    }
    if (kind_ == PageKind::genre) {
        const LibraryContext ctx = context();
        const ks::Genre genre = genreOf(genre_);
        return [ctx, genre]() -> QCoro::Task<QList<ks::Track>> { co_return co_await genreTracks(ctx, genre); };
    }
    return loaderOf(loaded_.tracks);
}

void CompactPage::play(bool shuffle) {
    if (!hasHead()) return;
    // What goes along with the tracks depends on the head: an album passes its picture and the ids
    // from albumPick, an artist its picture and its own id, a playlist its picture alone, and a
    // genre neither.
    std::optional<QString> thumb;
    QSet<QString> picked;
    if (kind_ == PageKind::album && pageAlbum()) {
        thumb = pageAlbum()->thumb;
        picked = albumPick(*pageAlbum());
    } else if (kind_ == PageKind::artist && pageArtist()) {
        thumb = pageArtist()->thumb;
        picked = {pageArtist()->id};
    } else if (kind_ == PageKind::playlist && playlistFrom(playlist_)) {
        thumb = playlistFrom(playlist_)->thumb;
    }
    ks::runDetached(PlayActions::run(context(), shuffle ? PlayAction::shuffle : PlayAction::play, headLoader(), headTitle(),
                                     picked, thumb),
                    QStringLiteral("compact head: "));
}

// An album carries just the id and name of its artist, so a small artist record is put together
// from them, with the name used for sorting too and the library taken from the album. Without an
// artist id nothing opens.
void CompactPage::openSubtitle() {
    const std::optional<ks::Album> album = kind_ == PageKind::album ? pageAlbum() : std::nullopt;
    if (!album || !album->artistId || !pane_) return;
    ks::Artist artist;
    artist.id = *album->artistId;
    artist.name = album->artistName;
    artist.sortName = album->artistName;
    artist.library = album->library;
    pane_->openArtist(artist);
}

// Opens the artist of a credit that was tapped in a row or in the head. A `row` in range takes the
// album from that row; a value outside it, such as -1, keeps the page's own album. The album only
// tells the artist's library, and without one the artist page opens with no library set. A credit
// without an id is ignored.
void CompactPage::openCredit(const QVariantMap& ref, int row) {
    const QString id = ref.value(QStringLiteral("id")).toString();
    if (!pane_ || id.isEmpty()) return;
    ks::Artist artist;
    artist.id = id;
    artist.name = ref.value(QStringLiteral("name")).toString();
    artist.sortName = artist.name;
    std::optional<ks::Album> album = pageAlbum();
    if (row >= 0 && row < rows_->count()) album = albumFrom(rows_->rows().at(row).album);
    if (album) artist.library = album->library;
    pane_->openArtist(artist);
}

// Plays from the current library selection, not from the rows of this page, so it does not depend
// on what is loaded. Without a player or a library it does nothing.
void CompactPage::shuffleEverything() {
    const Stores& s = stores();
    if (s.player && library())
        ks::runDetached(s.player->playEverything(library(), selection()), QStringLiteral("shuffle everything: "));
}

} // namespace app
