#pragma once

#include "app/books/book_place.h"
#include "app/books/chapter.h"
#include "ks_core/models/album.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace app {

// The orders of the books screen, each with the label its order menu shows.
enum class BookOrder { author, title, series, narrator, added };
QString labelOf(BookOrder order); // "Author", "Title", "Series", "Narrator", "Recently added"

// An audiobook: an album whose tracks are the consecutive parts of one long recording. A part
// index (also called the file index) counts from 0; a part's length is its track's duration,
// and a duration of zero or less means its length is not on record.
struct Book {
    QString id;     // the album id the book was made from
    QString title;
    QString author; // the album artist; empty when unknown
    std::optional<QString> narrator;
    std::optional<QString> series;
    std::optional<double> seriesPart;
    std::optional<QString> thumb;
    QList<ks::Track> files; // the parts in playing order

    // The book of an album: its tracks in disc and track order, the series and narrator most
    // common among the tracks' tags, falling back to the album's.
    static Book ofAlbum(const ks::Album& album, QList<ks::Track> tracks);

    // "id", "title", "author", then "narrator", "series", "seriesPart", "thumb" when present, and
    // "files" as the tracks' saved forms.
    nlohmann::ordered_json toJson() const;
    // Fails with a ks::JsonFormatError when "id", "title" or "files" is missing or mistyped.
    static Book fromJson(const nlohmann::json& map);

    // The length of the parts before `file` (clamped to the parts).
    ks::Duration before(int file) const;
    ks::Duration length() const;
    ks::Duration elapsed(const BookPlace& place) const { return before(place.file) + place.offset; }
    // The part and the offset into it for a time from the start of the whole book.
    std::pair<int, ks::Duration> placeAt(ks::Duration time) const;
    // The chapters of the whole book: the chapters read from each part, or the part as one
    // chapter titled with its track's title.
    QList<Chapter> chapters(const QHash<int, QList<Chapter>>& partChapters) const;

    std::optional<QString> seriesLine() const;
    std::optional<QString> narratedBy() const;
    // The author and the narrator line, those that are not empty, joined with " · ".
    QString credit() const;

    // The most frequent text after trimming, blank ones left out; between equally frequent texts
    // the first met wins; none when no text is left.
    static std::optional<QString> mostCommon(const QList<std::optional<QString>>& texts);
};

// "<series>, book <part>", the series alone without a part, none for a blank series.
std::optional<QString> seriesLabel(const std::optional<QString>& series, std::optional<double> part);
// "Narrated by <narrator>", none for a blank narrator.
std::optional<QString> narratedByLine(const std::optional<QString>& narrator);
// A whole number without a fraction ("2"), any other in its shortest decimal form ("2.5").
QString partLabel(double number);

} // namespace app
