/*
 * Builds an audiobook from an album's tracks, stores it as JSON and reads it back, and converts
 * between a time in the whole book and a part with an offset. A book is made by ofAlbum, which
 * sorts and votes on the tags, or by fromJson, which trusts the stored order. The order of the
 * parts is the time line: before, length, placeAt and chapters walk it from index 0, so reordering
 * the parts changes the meaning of every stored place. The text helpers at the end turn the
 * optional fields into display lines and give none for blank ones.
 */
#include "app/books/book.h"

#include "ks_core/models/json_format_error.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Absent and null both read as none, but a value of another type fails, so a damaged field is
// reported instead of being dropped.
std::optional<QString> optionalText(const json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw ks::JsonFormatError(QStringLiteral("The book's \"%1\" is not a text.").arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

// A null counts as missing here, while an empty text is accepted.
QString requiredText(const json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string())
        throw ks::JsonFormatError(QStringLiteral("The book has no text \"%1\".").arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

// Of two values the first stays unless the second is smaller; a NaN never replaces a value.
std::optional<double> lower(std::optional<double> kept, double next) {
    if (!kept) return next;
    return next < *kept ? std::optional<double>(next) : kept;
}

} // namespace

QString labelOf(BookOrder order) {
    switch (order) {
    case BookOrder::author: return QStringLiteral("Author");
    case BookOrder::title: return QStringLiteral("Title");
    case BookOrder::series: return QStringLiteral("Series");
    case BookOrder::narrator: return QStringLiteral("Narrator");
    case BookOrder::added: return QStringLiteral("Recently added");
    }
    // Reached only by a value outside the enumerators, and gives a null string.
    return {};
}

std::optional<QString> Book::mostCommon(const QList<std::optional<QString>>& texts) {
    // QHash has no dependable iteration order, so the list remembers which text came first.
    QList<QString> order;
    QHash<QString, int> counts;
    for (const std::optional<QString>& text : texts) {
        if (!text) continue;
        const QString trimmed = text->trimmed();
        if (trimmed.isEmpty()) continue;
        if (!counts.contains(trimmed)) order.append(trimmed);
        ++counts[trimmed];
    }
    std::optional<QString> best;
    int bestCount = 0;
    for (const QString& text : order) {
        // The strict comparison settles ties: for "A", "B", "B", "A" both counts are 2, "A" is
        // looked at first and "B" does not replace it.
        if (counts.value(text) > bestCount) {
            best = text;
            bestCount = counts.value(text);
        }
    }
    return best;
}

Book Book::ofAlbum(const ks::Album& album, QList<ks::Track> tracks) {
    // A track without a disc number sorts as disc 1 and one without an index as 0, so it comes
    // first on its disc. The sort is stable: tracks that compare equal keep the order they came
    // in.
    std::stable_sort(tracks.begin(), tracks.end(), [](const ks::Track& a, const ks::Track& b) {
        const qint64 discA = a.discNumber.value_or(1), discB = b.discNumber.value_or(1);
        if (discA != discB) return discA < discB;
        return a.index.value_or(0) < b.index.value_or(0);
    });
    QList<std::optional<QString>> seriesTags, groupings, composers;
    for (const ks::Track& track : tracks) {
        seriesTags.append(track.series);
        groupings.append(track.grouping);
        composers.append(track.composer());
    }
    // The votes run after the sort, so a tie goes to the text met first in playing order.
    const std::optional<QString> fromTags = mostCommon(seriesTags);
    const std::optional<QString> fromGrouping = fromTags ? std::nullopt : mostCommon(groupings);

    Book book;
    book.series = fromTags ? fromTags : fromGrouping ? fromGrouping : album.series;
    if (fromTags) {
        // The lowest part among the tracks carrying the winning tag is taken: parts 3, 2 and 2.5
        // give 2.
        for (const ks::Track& track : tracks)
            if (track.series && *track.series == *fromTags && track.seriesPart)
                book.seriesPart = lower(book.seriesPart, *track.seriesPart);
    } else if (!fromGrouping) {
        // The album's part is taken only along with the album's series. A series found in the
        // groupings has no part, as the album's number could belong to another series.
        book.seriesPart = album.seriesPart;
    }
    const std::optional<QString> narrator = mostCommon(composers);
    book.narrator = narrator ? narrator : album.narrator;
    book.title = album.title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : album.title;
    book.id = album.id;
    book.author = album.artistName;
    book.thumb = album.thumb;
    // Moving the tracks comes last because the loops above still read them.
    book.files = std::move(tracks);
    return book;
}

ordered_json Book::toJson() const {
    // An ordered object keeps the keys in the order they are set here.
    ordered_json out = ordered_json::object();
    out["id"] = id.toStdString();
    out["title"] = title.toStdString();
    out["author"] = author.toStdString();
    if (narrator) out["narrator"] = narrator->toStdString();
    if (series) out["series"] = series->toStdString();
    if (seriesPart) out["seriesPart"] = *seriesPart;
    if (thumb) out["thumb"] = thumb->toStdString();
    ordered_json parts = ordered_json::array();
    for (const ks::Track& track : files) parts.push_back(track.toSavedJson());
    out["files"] = std::move(parts);
    return out;
}

Book Book::fromJson(const json& map) {
    if (!map.is_object()) throw ks::JsonFormatError(QStringLiteral("A book is not a JSON object."));
    Book book;
    book.id = requiredText(map, "id");
    book.title = requiredText(map, "title");
    book.author = optionalText(map, "author").value_or(QString());
    book.narrator = optionalText(map, "narrator");
    book.series = optionalText(map, "series");
    if (const auto part = map.find("seriesPart"); part != map.end() && !part->is_null()) {
        if (!part->is_number()) throw ks::JsonFormatError(QStringLiteral("The book's \"seriesPart\" is not a number."));
        book.seriesPart = part->get<double>();
    }
    book.thumb = optionalText(map, "thumb");
    const auto files = map.find("files");
    // An empty list passes, so a book without parts can exist; placeAt and before handle that
    // case.
    if (files == map.end() || !files->is_array()) throw ks::JsonFormatError(QStringLiteral("The book has no list \"files\"."));
    for (const json& file : *files) {
        if (!file.is_object()) throw ks::JsonFormatError(QStringLiteral("A part of the book is not a JSON object."));
        book.files.append(ks::Track::fromJson(file));
    }
    return book;
}

// With parts of 10, 20 and 30 minutes, before(2) is 30 minutes, before(-1) is 0 and before(9) is
// 60, the length of the book.
ks::Duration Book::before(int file) const {
    const int end = std::clamp(file, 0, static_cast<int>(files.size()));
    ks::Duration total{0};
    for (int i = 0; i < end; ++i) total += files[i].duration;
    return total;
}

ks::Duration Book::length() const { return before(static_cast<int>(files.size())); }

std::pair<int, ks::Duration> Book::placeAt(ks::Duration time) const {
    if (files.isEmpty()) return {0, ks::Duration{0}};
    // With parts of 10 and 20 minutes, a time of 10 gives part 1 at 0, 25 gives part 1 at 15, 40
    // gives part 1 at its end, 20, and a negative time gives part 0 at 0.
    ks::Duration rest = std::max(time, ks::Duration{0});
    for (int i = 0; i < files.size(); ++i) {
        const ks::Duration len = files[i].duration;
        const bool last = i + 1 == files.size();
        // A part without a known length ends the walk, since nothing tells where the next one
        // begins. With lengths 10, 0 and 20, a time of 15 gives part 1 at 5.
        if (rest < len || last || len <= ks::Duration{0}) {
            // Only the last part can get here with more time left than it lasts, and the offset is
            // then held at its end.
            if (len > ks::Duration{0} && len < rest) return {i, len};
            return {i, rest};
        }
        rest -= len;
    }
    return {0, ks::Duration{0}};
}

QList<Chapter> Book::chapters(const QHash<int, QList<Chapter>>& partChapters) const {
    QList<Chapter> out;
    for (int i = 0; i < files.size(); ++i) {
        // A part read with no chapters is treated like a part not read at all, so each part adds
        // at least one chapter.
        const auto read = partChapters.constFind(i);
        if (read != partChapters.cend() && !read->isEmpty()) out.append(*read);
        else out.append(Chapter{i, ks::Duration{0}, files[i].title});
    }
    return out;
}

std::optional<QString> Book::seriesLine() const { return seriesLabel(series, seriesPart); }

std::optional<QString> Book::narratedBy() const { return narratedByLine(narrator); }

QString Book::credit() const {
    QStringList parts;
    if (!author.isEmpty()) parts.append(author);
    if (const std::optional<QString> line = narratedBy()) parts.append(*line);
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> seriesLabel(const std::optional<QString>& series, std::optional<double> part) {
    if (!series || series->trimmed().isEmpty()) return std::nullopt;
    const QString name = series->trimmed();
    if (!part) return name;
    // Both values go in with one arg call, so a "%2" inside the series name is not taken for a
    // placeholder.
    return QStringLiteral("%1, book %2").arg(name, partLabel(*part));
}

std::optional<QString> narratedByLine(const std::optional<QString>& narrator) {
    if (!narrator || narrator->trimmed().isEmpty()) return std::nullopt;
    return QStringLiteral("Narrated by ") + narrator->trimmed();
}

QString partLabel(double number) {
    // The bound keeps the cast within qint64 and the whole number exact. NaN and the infinities
    // fail the first test and go to the general form below.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace app
