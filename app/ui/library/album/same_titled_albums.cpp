/*
 * Finds the albums that share an album's title and words the line that announces them.
 * sameTitledAlbums() lets the library search do the broad match and then keeps exact matches by
 * keyOf(), the same key for both sides. sameTitledLine() takes such a list and leaves the joining
 * of artist names to artistsList().
 */
#include "app/ui/library/album/same_titled_albums.h"

#include "app/core/combined/combined_backend.h"

#include <QSet>

namespace app {

namespace {

QString keyOf(const QString& title) { return title.trimmed().toLower(); }

} // namespace

QCoro::Task<QList<ks::Album>> sameTitledAlbums(CombinedBackend* library, ks::Album album) {
    const QString key = keyOf(album.title);
    if (!library || key.isEmpty() || key == QLatin1String("[unknown album]") || key == QLatin1String("unknown album"))
        co_return QList<ks::Album>{};
    ks::SearchResults results;
    try {
        results = co_await library->search(album.title.trimmed(), sameTitledSearchLimit);
    } catch (...) {
        co_return QList<ks::Album>{};
    }
    // Starting with the album's own id keeps it out of its own list, by the same test that drops
    // repeated results.
    QSet<QString> seen{album.id};
    QList<ks::Album> same;
    for (const ks::Album& other : results.albums) {
        // A search may also return looser matches, so the title is compared again here.
        if (keyOf(other.title) != key || other.library.id != album.library.id || seen.contains(other.id)) continue;
        seen.insert(other.id);
        same.append(other);
    }
    co_return same;
}

QString artistsList(const QStringList& names) {
    // For an empty list value(0) gives an empty string, where first() would not be allowed.
    if (names.size() <= 1) return names.value(0);
    if (names.size() <= 4) return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    // Five names A to E become "A, B, C and 2 others".
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" and %1 others").arg(names.size() - 3);
}

QString sameTitledLine(const ks::Album& album, const QList<ks::Album>& others) {
    const qsizetype n = others.size();
    // The word and the name go in with one arg call, so a "%" and digit inside an album name is
    // not taken for a place marker.
    QString line = QStringLiteral("%1 more %2 called %3")
                       .arg(n)
                       .arg(n == 1 ? QStringLiteral("album") : QStringLiteral("albums"), album.name());
    QStringList artists;
    for (const ks::Album& other : others) {
        const QString name = other.artistName.trimmed();
        if (!name.isEmpty() && !artists.contains(name)) artists.append(name);
    }
    if (!artists.isEmpty()) line += QStringLiteral(", by ") + artistsList(artists);
    return line;
}

} // namespace app
