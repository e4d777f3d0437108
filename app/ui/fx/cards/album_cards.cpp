/*
 * Prepares what album cards and artist headings show, as plain values: a library's colour, a
 * card's text, the grid rows and the heading of an artist's group. artistAlbumLayout flattens the
 * groups into one list of heading and card rows, and artistHeadingText describes a single group.
 * No state is kept between calls.
 */
#include "app/ui/fx/cards/album_cards.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/album_ordering.h"

#include <algorithm>
#include <iterator>

namespace app {

QColor FxLibraryColors::forLibrary(const QString& name, int index) {
    static const std::pair<QLatin1String, QRgb> named[] = {
        {QLatin1String("main"), 0xFFFFB199}, {QLatin1String("lounge"), 0xFFFF4F9A}, {QLatin1String("oldies"), 0xFFEFFF3D}};
    static const QRgb list[] = {0xFFFFB199, 0xFFFF4F9A, 0xFFEFFF3D, 0xFFB44BFF, 0xFF7DD3FC, 0xFF6FCF97, 0xFFFCA5A5};
    const QString lower = name.toLower();
    // Names are matched by substring in table order, ahead of the index, so "Main Lounge" gets the
    // colour of "main".
    for (const auto& [word, colour] : named)
        if (lower.contains(word)) return QColor::fromRgba(colour);
    const int count = int(std::size(list));
    // The double modulo keeps negative indices in range: with 7 colours, -1 gives 6.
    return QColor::fromRgba(list[((index % count) + count) % count]);
}

QColor libraryColor(const CombinedBackend* library, const ks::Library& of) {
    int index = 0;
    if (library) {
        const QList<ks::Library> all = library->libraries();
        // indexOf gives -1 for a library that is not in the list, which then shares index 0 with
        // the first one.
        index = std::max<int>(0, int(all.indexOf(of)));
    }
    return FxLibraryColors::forLibrary(of.name, index);
}

AlbumCardText albumCardText(const ks::Album& album, bool showArtist) {
    AlbumCardText text;
    text.title = album.name();
    // A year below 1 counts as missing.
    const std::optional<qint64> year = album.year && *album.year >= 1 ? album.year : std::nullopt;
    QStringList parts;
    if (showArtist) parts.append(album.artistName);
    if (year) parts.append(QString::number(*year));
    text.subtitle = parts.join(QStringLiteral(" · "));
    if (showArtist && !album.artists.isEmpty())
        text.credits = albumCreditSpans(album, QString(), QStringLiteral(" · ") + (year ? QString::number(*year) : QString()));
    return text;
}

ArtistAlbumLayout artistAlbumLayout(const QList<ks::Album>& albums, double width, double cardWidth) {
    ArtistAlbumLayout layout;
    layout.cells = CardGrid::cellsOf(width - ArtistAlbumLayout::padLeft - ArtistAlbumLayout::padRight, cardWidth);
    layout.groups = albumsByArtist(albums);
    const int count = layout.cells.count;
    for (int g = 0; g < layout.groups.size(); ++g) {
        layout.rows.append(AlbumGridRow{true, g, 0, 0, ArtistAlbumLayout::headingHeight});
        const int size = int(layout.groups[g].size());
        // Seven albums at three to a row give rows starting at 0, 3 and 6 with 3, 3 and 1 cards.
        // The step relies on count being at least 1.
        for (int first = 0; first < size; first += count)
            layout.rows.append(AlbumGridRow{false, g, first, std::min(count, size - first),
                                            layout.cells.cellHeight + CardGrid::rowGap});
    }
    return layout;
}

ArtistHeadingText artistHeadingText(const QList<ks::Album>& group) {
    ArtistHeadingText heading;
    if (group.isEmpty()) return heading;
    heading.count = int(group.size());
    // standing is the album that speaks for the group: the first one with an artistId, or the
    // first of the group if none has it.
    heading.standing = group.first();
    for (const ks::Album& album : group) {
        if (album.artistId) {
            heading.standing = album;
            break;
        }
    }
    heading.unknown = group.first().artistName.trimmed().isEmpty();
    if (heading.unknown) {
        heading.tappable = heading.standing.artistId.has_value();
    } else {
        heading.credits = albumCreditSpans(heading.standing);
        // A named artist with credits is tappable even when the album has no artistId.
        heading.tappable = heading.standing.artists.isEmpty() ? heading.standing.artistId.has_value() : true;
    }
    return heading;
}

} // namespace app
