#pragma once

#include "app/ui/fx/cards/card_grid.h"
#include "app/ui/fx/text/credit_lines.h"
#include "ks_core/models/album.h"
#include "ks_core/models/library.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class CombinedBackend;

// The colours of the libraries: a library named with "Main", "Lounge" or "Oldies" (any case)
// takes that colour wherever it stands; the others take the list colour of their position.
struct FxLibraryColors {
    static QColor forLibrary(const QString& name, int index);
};
// The colour of a library by its position among the combined library's libraries (0 when it is
// not among them or there is no combined library).
QColor libraryColor(const CombinedBackend* library, const ks::Library& of);

// What an album's card shows: the title ("Unknown album" when blank), the subtitle (the artist
// line with the show-artist flag, and the year, joined with " · "), and, with the show-artist
// flag for an album that lists its artists, the linked credit line with " · " and the year after it.
struct AlbumCardText {
    QString title;
    QString subtitle;
    std::optional<QList<CreditSpan>> credits;
};
AlbumCardText albumCardText(const ks::Album& album, bool showArtist);

// One row of the grouped album grid: a heading of a group, or a row of up to `count` albums.
struct AlbumGridRow {
    bool heading = false;
    int group = 0;
    int first = 0; // the group's first album in this row
    int cards = 0; // albums in this row; the rest of its cells are empty
    double height = 0;

    friend bool operator==(const AlbumGridRow&, const AlbumGridRow&) = default;
};
struct ArtistAlbumLayout {
    static constexpr double headingHeight = 62;
    static constexpr double padLeft = 32, padRight = 32, padBottom = 40;

    CardCells cells;
    QList<QList<ks::Album>> groups;
    QList<AlbumGridRow> rows;
};
// Albums in album-artist order, cut into runs of one artist (letter case aside), laid out for
// the available width (less 64 of padding) and the wanted card width.
ArtistAlbumLayout artistAlbumLayout(const QList<ks::Album>& albums, double width, double cardWidth);

// The heading of a group: the album that stands for it (the first with an artist id), and the
// text "Unknown artist" when the first album's artist line is blank, which opens an artist only
// when the standing album has an artist id.
struct ArtistHeadingText {
    ks::Album standing;
    bool unknown = false;
    bool tappable = false;
    QList<CreditSpan> credits; // the standing album's line, when not unknown
    int count = 0;
};
ArtistHeadingText artistHeadingText(const QList<ks::Album>& group);

} // namespace app
