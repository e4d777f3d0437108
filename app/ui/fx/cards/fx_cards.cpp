/*
 * Bridges the card, credit line, library colour and formatting rules to QML: arguments arrive as
 * variants and maps, are turned into records, handed to the plain C++ rules, and the results go
 * back as maps, lists or simple values. The object holds no state, so its methods may be called in
 * any order. The grouped grid is the exception in its data flow: the rows it returns are passed
 * back in by the caller for key handling and row lookup, and album places count through all groups
 * in order.
 */
#include "app/ui/fx/cards/fx_cards.h"

#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/cards/card_grid.h"
#include "app/ui/fx/focus/list_cursor.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/models/record_maps.h"

namespace app {

namespace {

// Places each linked name at its own nameIndex, so the list can be indexed with the number
// linkIndex() reads from a link. Names without a link get an empty map as filler: a single link at
// index 2 gives two empty maps and then the ref. Names after the last link are not represented, so
// the list can be shorter than the credit line's names.
QVariantList refsOf(const QList<CreditSpan>& spans) {
    QVariantList refs;
    for (const CreditSpan& span : spans) {
        if (!span.link) continue;
        while (refs.size() <= span.nameIndex) refs.append(QVariantMap());
        QVariantMap ref{{QStringLiteral("name"), span.link->name}};
        // The key is left out when there is no id; creditLine() tests for the key's presence to
        // tell the two cases apart.
        if (span.link->id) ref.insert(QStringLiteral("id"), *span.link->id);
        refs[span.nameIndex] = ref;
    }
    return refs;
}

// Both extras are appended as they are. extraStyled joins styled text, so the caller must escape
// it first, while extraPlain takes the raw words.
QVariantMap lineOf(const QList<CreditSpan>& spans, const QString& extraStyled = {}, const QString& extraPlain = {}) {
    return {{QStringLiteral("text"), creditSpansText(spans) + extraStyled},
            {QStringLiteral("plain"), creditSpansPlain(spans) + extraPlain},
            {QStringLiteral("refs"), refsOf(spans)}};
}

// The fields a card and a credit line show, read straight from the album's map: cards are made
// while a grid scrolls, so this skips the round trip through JSON text.
ks::Album lenientAlbum(const QVariantMap& map) {
    // Missing keys become empty strings, and the optional fields stay unset when their value is
    // missing or null, so a sparse map still gives a usable record. Fields not read here keep
    // their defaults; a rule that needs another album field must have it added here first.
    ks::Album album;
    album.id = map.value(QStringLiteral("id")).toString();
    album.title = map.value(QStringLiteral("title")).toString();
    album.artistName = map.value(QStringLiteral("artistName")).toString();
    if (const QVariant id = map.value(QStringLiteral("artistId")); id.isValid() && !id.isNull()) album.artistId = id.toString();
    for (const QVariant& value : map.value(QStringLiteral("artists")).toList()) {
        const QVariantMap ref = value.toMap();
        ks::ArtistRef artist{ref.value(QStringLiteral("name")).toString(), std::nullopt};
        if (const QVariant id = ref.value(QStringLiteral("id")); id.isValid() && !id.isNull()) artist.id = id.toString();
        album.artists.append(artist);
    }
    if (const QVariant year = map.value(QStringLiteral("year")); year.isValid() && !year.isNull()) album.year = year.toLongLong();
    const QVariantMap library = map.value(QStringLiteral("library")).toMap();
    album.library = ks::Library{library.value(QStringLiteral("id")).toString(), library.value(QStringLiteral("name")).toString()};
    if (const QVariant thumb = map.value(QStringLiteral("thumb")); thumb.isValid() && !thumb.isNull()) album.thumb = thumb.toString();
    return album;
}

} // namespace

QVariantMap creditLineMap(const QList<CreditSpan>& spans) { return lineOf(spans); }

QVariantMap FxCards::cellsOf(double width, double cardWidth) const {
    const CardCells cells = CardGrid::cellsOf(width, cardWidth);
    return {{QStringLiteral("count"), cells.count},
            {QStringLiteral("cellWidth"), cells.cellWidth},
            {QStringLiteral("cellHeight"), cells.cellHeight}};
}

double FxCards::offsetShowing(double offset, double length, double inset, double start, double end, double lowest,
                              double highest) const {
    return ListCursor::offsetShowing(offset, length, inset, start, end, lowest, highest);
}

double FxCards::offsetOf(int index, double viewportWidth) const {
    return CardGrid::offsetOf(index, viewportWidth);
}

QStringList FxCards::alphaKeys() const {
    return AlphaRail::keys();
}

QVariantMap FxCards::alphaIndex(const QStringList& names) const {
    // Keys without names are absent from the map, so the caller has to handle a letter that leads
    // nowhere.
    QVariantMap index;
    const QMap<QString, int> found = AlphaRail::indexOf(names);
    for (auto it = found.begin(); it != found.end(); ++it) index.insert(it.key(), it.value());
    return index;
}

QVariantMap FxCards::albumCard(const QVariantMap& album, bool showArtist) const {
    const AlbumCardText text = albumCardText(lenientAlbum(album), showArtist);
    QVariantMap card{{QStringLiteral("title"), text.title},
                     {QStringLiteral("subtitle"), text.subtitle},
                     {QStringLiteral("hasCredits"), text.credits.has_value()}};
    // The three credit keys exist only when hasCredits is true; otherwise QML reads them as
    // undefined.
    if (text.credits) {
        card.insert(QStringLiteral("credits"), creditSpansText(*text.credits));
        card.insert(QStringLiteral("creditsPlain"), creditSpansPlain(*text.credits));
        card.insert(QStringLiteral("refs"), refsOf(*text.credits));
    }
    return card;
}

// Lays the albums out once, then describes the result twice: as rows for drawing and as groups for
// the headings. Both use running totals into the incoming list, which works only while the
// layout's groups, joined end to end, keep the order of `albums`.
QVariantMap FxCards::artistAlbumRows(const QVariantList& albums, double width, double cardWidth) const {
    QList<ks::Album> records;
    for (const QVariant& album : albums) records.append(lenientAlbum(album.toMap()));
    const ArtistAlbumLayout layout = artistAlbumLayout(records, width, cardWidth);
    QVariantList rows;
    // Counts the albums in the rows so far. With four columns and groups of 5 and 3, the rows are
    // heading, 4, 1, heading, 3 and their starts are 0, 0, 4, 5, 5. A heading adds nothing, so it
    // shares its start with the row below it.
    int placed = 0;
    for (const AlbumGridRow& row : layout.rows) {
        rows.append(QVariantMap{{QStringLiteral("heading"), row.heading},
                                {QStringLiteral("group"), row.group},
                                {QStringLiteral("first"), row.first},
                                {QStringLiteral("cards"), row.cards},
                                {QStringLiteral("start"), placed},
                                {QStringLiteral("height"), row.height}});
        if (!row.heading) placed += row.cards;
    }
    QVariantList groups;
    int start = 0;
    for (const QList<ks::Album>& group : layout.groups) {
        const ArtistHeadingText heading = artistHeadingText(group);
        QVariantMap entry = lineOf(heading.credits);
        // An unknown heading carries no credits, so the empty texts from lineOf() are replaced
        // here.
        if (heading.unknown) {
            entry.insert(QStringLiteral("text"), QStringLiteral("Unknown artist"));
            entry.insert(QStringLiteral("plain"), QStringLiteral("Unknown artist"));
        }
        entry.insert(QStringLiteral("unknown"), heading.unknown);
        entry.insert(QStringLiteral("tappable"), heading.tappable);
        entry.insert(QStringLiteral("plainOnly"), heading.standing.artists.isEmpty());
        entry.insert(QStringLiteral("count"), heading.count);
        // Hands back the caller's own maps rather than the reduced records, so fields that
        // lenientAlbum() skips survive.
        entry.insert(QStringLiteral("albums"), albums.mid(start, group.size()));
        // Finds the heading's standing album again by position, because the heading holds only a
        // reduced record and QML needs the full map. The first album with an artist id wins, or
        // the group's first when none has one. This must stay in step with the choice
        // artistHeadingText() makes.
        qsizetype standing = 0;
        for (qsizetype k = 0; k < group.size(); ++k) {
            if (group[k].artistId) {
                standing = k;
                break;
            }
        }
        entry.insert(QStringLiteral("standing"), albums.value(start + standing));
        groups.append(entry);
        start += int(group.size());
    }
    return {{QStringLiteral("count"), layout.cells.count},
            {QStringLiteral("cellWidth"), layout.cells.cellWidth},
            {QStringLiteral("cellHeight"), layout.cells.cellHeight},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("groups"), groups}};
}

QVariantMap FxCards::creditLine(const QString& displayLine, const QVariantList& refs) const {
    QList<ks::ArtistRef> names;
    // An empty filler map still becomes a nameless entry, so the names after it keep their
    // positions.
    for (const QVariant& value : refs) {
        const QVariantMap ref = value.toMap();
        ks::ArtistRef name{ref.value(QStringLiteral("name")).toString(), std::nullopt};
        if (ref.contains(QStringLiteral("id"))) name.id = ref.value(QStringLiteral("id")).toString();
        names.append(name);
    }
    return lineOf(creditSpans(displayLine, names));
}

QVariantMap FxCards::trackCredits(const QVariantMap& track, const QString& trailing, bool trailingLink) const {
    const std::optional<ks::Track> record = trackFrom(track);
    // A track that can't be read gives no spans, but the trailing text below is still shown.
    const QList<CreditSpan> spans = record ? trackCreditSpans(*record) : QList<CreditSpan>{};
    if (trailing.isEmpty()) return lineOf(spans);
    const QString escaped = trailing.toHtmlEscaped();
    // The trailing text is escaped for the styled line only; the plain line takes it raw. Its link
    // starts with "trailing:", which linkIndex() answers with -1, so a tap on it is not mistaken
    // for an artist.
    const QString styled = QStringLiteral(" · ") +
                           (trailingLink ? QStringLiteral("<a href=\"trailing:\">%1</a>").arg(escaped) : escaped);
    return lineOf(spans, styled, QStringLiteral(" · ") + trailing);
}

QVariantMap FxCards::albumCredits(const QVariantMap& album, const QString& prefix, const QString& suffix) const {
    const ks::Album record = lenientAlbum(album);
    QVariantMap line = lineOf(albumCreditSpans(record, prefix, suffix));
    line.insert(QStringLiteral("plainOnly"), record.artists.isEmpty());
    // Without an artist id the key is absent and QML sees undefined.
    if (record.artistId) line.insert(QStringLiteral("artistId"), *record.artistId);
    return line;
}

int FxCards::linkIndex(const QString& link) const {
    if (!link.startsWith(QLatin1String("artist:"))) return -1;
    bool ok = false;
    // Skips the seven characters of "artist:". "artist:2" gives 2, while "artist:" or "artist:x"
    // fails to parse and gives -1.
    const int index = link.mid(7).toInt(&ok);
    return ok ? index : -1;
}

QColor FxCards::libraryColor(const QString& name, int index) const {
    return FxLibraryColors::forLibrary(name, index);
}

QString FxCards::formatDuration(double milliseconds) const {
    // The cast drops the fraction, so 1999.9 ms counts as 1999. The app:: prefix is needed because
    // the member of the same name hides the free function.
    return app::formatDuration(std::chrono::milliseconds(qint64(milliseconds)));
}

QString FxCards::formatLength(double milliseconds) const {
    return app::formatLength(std::chrono::milliseconds(qint64(milliseconds)));
}

QVariant FxCards::displaySummary(const QVariant& text) const {
    // QML's null and undefined both become "no text", which is kept distinct from an empty string.
    // An empty QVariant on the way out reads as undefined.
    const std::optional<QString> summary =
        app::displaySummary(text.isValid() && !text.isNull() ? std::optional<QString>(text.toString()) : std::nullopt);
    return summary ? QVariant(*summary) : QVariant();
}

int FxCards::groupedCardAfterKey(int key, int modifiers, int current, const QVariantList& rows, int pageRows) const {
    // Only rows with cards are handed on, so a key press steps over headings and `pageRows` counts
    // card rows. The result is an album's place, not a position in `rows`; groupedRowOf() makes
    // that step.
    QList<int> rowCards;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        if (!map.value(QStringLiteral("heading")).toBool() && map.value(QStringLiteral("cards")).toInt() > 0)
            rowCards.append(map.value(QStringLiteral("cards")).toInt());
    }
    return ListCursor::targetInRows(key, Qt::KeyboardModifiers(modifiers), current, rowCards, pageRows).value_or(-1);
}

// Walks the rows with a running album count but returns the position with headings included. For
// rows heading, 4, 1, heading, 3, album 5 is the first of the last row and gives 4. A negative
// place or one past the end gives -1.
int FxCards::groupedRowOf(const QVariantList& rows, int album) const {
    int start = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap map = rows[i].toMap();
        if (map.value(QStringLiteral("heading")).toBool()) continue;
        const int cards = map.value(QStringLiteral("cards")).toInt();
        if (album >= start && album < start + cards) return int(i);
        start += cards;
    }
    return -1;
}

int FxCards::cardAfterKey(int key, int modifiers, int current, int count, int pageRows, int columns) const {
    // The cursor's empty answer becomes -1, as QML has no std::optional.
    return ListCursor::target(key, Qt::KeyboardModifiers(modifiers), current, count, pageRows, columns).value_or(-1);
}

} // namespace app
