/*
 * Keeps the stack of panes as plain variant maps and tells the QML page stack how to follow it.
 * Static helpers turn a library record into such a map; push, pop and replaceAll alter the list,
 * then emit the matching request followed by changed. The signals bring no answer back, so the
 * page stack must carry out each request in order to stay in step.
 */
#include "app/ui/collapsed/compact_navigator.h"

#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/listings/genres_page.h"

namespace app {

namespace {
const QString albumType = QStringLiteral("CompactAlbum");
}

QVariantMap CompactNavigator::page(const QString& type, const QString& title, const QVariantMap& properties) {
    return {{QStringLiteral("type"), type}, {QStringLiteral("title"), title}, {QStringLiteral("properties"), properties}};
}

QString CompactNavigator::albumTitle(const ks::Album& album) {
    // A title of only spaces counts as blank; other titles come back untrimmed.
    return album.title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : album.title;
}

QVariantMap CompactNavigator::albumPage(const ks::Album& album, const std::optional<QString>& select) {
    QVariantMap properties{{QStringLiteral("album"), albumMap(album)}};
    // Without a track to select, the key is left out altogether instead of being set to an empty
    // string.
    if (select) properties.insert(QStringLiteral("select"), *select);
    return page(albumType, albumTitle(album), properties);
}

QVariantMap CompactNavigator::artistPage(const ks::Artist& artist, bool composer) {
    return page(QStringLiteral("CompactArtist"), artist.name,
                {{QStringLiteral("artist"), artistMap(artist)}, {QStringLiteral("composer"), composer}});
}

QVariantMap CompactNavigator::playlistPage(const ks::Playlist& playlist) {
    return page(QStringLiteral("CompactPlaylist"), playlist.title, {{QStringLiteral("playlist"), playlistMap(playlist)}});
}

QVariantMap CompactNavigator::genrePage(const ks::Genre& genre) {
    return page(QStringLiteral("CompactGenre"), genre.name, {{QStringLiteral("genre"), genreRecord(genre)}});
}

QString CompactNavigator::title() const {
    return pages_.isEmpty() ? QStringLiteral("Now playing") : pages_.last().value(QStringLiteral("title")).toString();
}

void CompactNavigator::push(const QVariantMap& page) {
    // The list changes before the signals go out, so a handler that reads depth, title or top
    // already sees the new page.
    pages_.append(page);
    Q_EMIT pushRequested(page);
    Q_EMIT changed();
}

bool CompactNavigator::pop() {
    // With one page left nothing changes and nothing is emitted; with two, the upper one goes and
    // the depth becomes 1.
    if (pages_.size() < 2) return false;
    pages_.removeLast();
    Q_EMIT popRequested();
    Q_EMIT changed();
    return true;
}

void CompactNavigator::replaceAll(const QVariantMap& page) {
    pages_ = {page};
    Q_EMIT rootRequested(page);
    Q_EMIT changed();
}

void CompactNavigator::goToAlbum(const ks::Album& album, const std::optional<QString>& select) {
    const QVariantMap shown = top();
    // The type must match as well as the id: a page of another type has no `album` property, and
    // the empty id read from it must not pass for a match.
    const bool onTop = shown.value(QStringLiteral("type")).toString() == albumType &&
                       shown.value(QStringLiteral("properties"))
                               .toMap()
                               .value(QStringLiteral("album"))
                               .toMap()
                               .value(QStringLiteral("id"))
                               .toString() == album.id;
    if (!onTop) {
        push(albumPage(album, select));
        return;
    }
    if (select) Q_EMIT revealRequested(*select);
}

void CompactNavigator::goToAlbum(const QVariantMap& album, const QString& select) {
    // A map that gives no album record is ignored; an empty `select` means that no track is asked
    // for.
    if (const std::optional<ks::Album> record = albumFrom(album))
        goToAlbum(*record, select.isEmpty() ? std::nullopt : std::optional<QString>(select));
}

void CompactNavigator::openArtist(const QVariantMap& artist) {
    if (const std::optional<ks::Artist> record = artistFrom(artist)) openArtist(*record);
}

} // namespace app
