/*
 * Gathers the albums of a genre under one or more names and offers them as rows and as something
 * to play. The genre and names must be set before begin(), since the setters do nothing once a
 * query exists. Each outcome then passes through took(), which replaces the rows and the play
 * target together.
 */
#include "app/ui/library/listings/genre_page.h"

#include "app/core/combined/combined_backend.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/listings/genres_page.h"
#include "app/ui/library/common/play_target.h"
#include "ks_core/models/radio_seed.h"

#include <QQmlEngine>

#include <vector>

namespace app {

GenrePage::GenrePage(QObject* parent) : LibraryPage(parent), rows_(new AlbumRowsModel(this)) {}

GenrePage::~GenrePage() = default;

QVariantMap GenrePage::genreMap() const { return genreRecord(genre_); }

// Passes the current names along, so the genre and names properties can be set in either order.
void GenrePage::setGenre(const QVariantMap& genre) { setGenre(genreOf(genre), names_); }

void GenrePage::setGenre(ks::Genre genre, QStringList names) {
    if (query()) return;
    genre_ = std::move(genre);
    names_ = std::move(names);
    Q_EMIT genreChanged();
}

void GenrePage::setNames(const QStringList& names) {
    if (query() || names == names_) return;
    names_ = names;
    Q_EMIT genreChanged();
}

QStringList GenrePage::gathered() const { return names_.isEmpty() ? QStringList{genre_.name} : names_; }

QCoro::Task<QList<ks::Album>> GenrePage::albumsOf(CombinedBackend& library, QStringList names, ks::LibraryFilter selection) {
    if (names.size() == 1) co_return co_await library.albumsForGenre(names.first(), std::move(selection));
    std::vector<QCoro::Task<QList<ks::Album>>> reads;
    reads.reserve(std::size_t(names.size()));
    // A QCoro task starts running when it is created, so every read is under way before the first
    // is awaited. The selection is copied because each read needs it.
    for (const QString& name : std::as_const(names)) reads.push_back(library.albumsForGenre(name, selection));
    QList<ks::Album> albums;
    QSet<QString> seen;
    // Awaiting in the names' order makes the result independent of which read ends first: albums
    // 1, 2 and then 2, 3 join as 1, 2, 3.
    for (auto& read : reads) {
        const QList<ks::Album> found = co_await read;
        for (const ks::Album& album : found) {
            if (seen.contains(album.id)) continue;
            seen.insert(album.id);
            albums.append(album);
        }
    }
    co_return albums;
}

void GenrePage::begin() {
    const QStringList names = gathered();
    loader_ = new FilteredFuture<QList<ks::Album>>(
        [names](CombinedBackend& library, ks::LibraryFilter selection) -> QCoro::Task<QList<ks::Album>> {
            co_return co_await albumsOf(library, names, std::move(selection));
        },
        stores().app, stores().filter, false);
    setQuery(loader_);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &GenrePage::took);
    // Called once directly, so a target exists before the first outcome.
    took();
}

void GenrePage::took() {
    // No result counts as no albums, which empties the rows.
    const QList<ks::Album> albums = loader_->result().value_or(QList<ks::Album>{});
    rows_->show(albums, library());
    // The target keeps its own album list and a guarded backend pointer, so it plays the albums it
    // was made for.
    const QPointer<CombinedBackend> combined = library();
    auto* target = new PlayTarget(
        context(), [combined, albums] { return tracksOfFirstAlbums(combined.data(), albums, albumsPlayed); }, genre_.name, this);
    target->radio = ks::RadioSeed::genre(genre_.name);
    // Deletion waits for the event loop, so the old target still exists while albumsChanged moves
    // its users to the new one.
    if (target_) target_->deleteLater();
    target_ = target;
    Q_EMIT albumsChanged();
}

} // namespace app
