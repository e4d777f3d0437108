/*
 * Turns metadata values into editable text, reads that text back, and works out which fields an
 * edit really changes. A save starts in collect, which parses each text with fromText, gives up at
 * the first bad number and keeps the fields that changedIn reports. Its changes then go to editOf,
 * which drops what the source doesn't take and wraps the rest for one target. toText and fromText
 * have to stay in step: lists are joined with "; " and genres are split on ";", so a change to one
 * side makes untouched fields look edited.
 */
#include "app/ui/info/edit_values.h"

#include "app/books/book.h"
#include "app/books/book_rules.h"
#include "ks_core/names.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace app {

using ks::ItemKind;
using ks::MetadataField;
using ks::MetadataValue;

namespace {

// These fields take digits up to largestNumber in fromText. seriesPart is numeric too but may have
// decimals, so it is left out here and parsed on its own; isNumeric joins the two groups again.
bool isWholeNumberField(MetadataField field) {
    switch (field) {
    case MetadataField::year:
    case MetadataField::trackNumber:
    case MetadataField::discNumber:
    case MetadataField::originalYear:
    case MetadataField::bpm:
        return true;
    default:
        return false;
    }
}

// Blank items are dropped and repeated ones kept: "Rock;; Jazz ;" gives Rock and Jazz, and an
// empty text gives an empty list.
QStringList pieces(const QString& text) {
    QStringList items;
    for (const QString& piece : text.split(QLatin1Char(';'))) {
        const QString item = piece.trimmed();
        if (!item.isEmpty()) items.append(item);
    }
    return items;
}

QString plainText(const MetadataValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* whole = std::get_if<qint64>(&value)) return QString::number(*whole);
    if (const auto* decimal = std::get_if<double>(&value)) return partLabel(*decimal);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // By now the value must be a list. std::get throws std::bad_variant_access for any other
    // alternative, so a new value type needs its own branch above.
    return std::get<QStringList>(value).join(QStringLiteral("; "));
}

// Null both for an absent value and for one that is not a list. The pointer reaches into the
// argument, so the optional must outlive it.
const QStringList* listIn(const std::optional<MetadataValue>& value) {
    return value ? std::get_if<QStringList>(&*value) : nullptr;
}

} // namespace

QString EditValues::toText(const std::optional<MetadataValue>& value) {
    return value ? plainText(*value) : QString();
}

std::optional<MetadataValue> EditValues::fromText(MetadataField field, const QString& text) {
    const QString trimmed = text.trimmed();
    if (field == MetadataField::genres || field == MetadataField::moods) return MetadataValue(pieces(trimmed));
    // Like the genres above, names always parse to a list, so a cleared field yields an empty list
    // and not an absent value. differs has a case for exactly that.
    if (isNameField(field)) return MetadataValue(ks::splitNames({trimmed}));
    if (field == MetadataField::seriesPart) {
        QString decimal = trimmed;
        // A decimal comma is accepted: "2,5" is read as 2.5. A text with both signs, such as
        // "1.234,5", becomes "1.234.5" and is refused.
        decimal.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = decimal.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < 0) return std::nullopt;
        return MetadataValue(number);
    }
    if (isWholeNumberField(field)) {
        if (trimmed.isEmpty()) return std::nullopt;
        // The pattern is stricter than toLongLong, which would let a minus sign through. "+7" and
        // "007" both give 7, while "-7" and "7.5" give no value.
        static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
        if (!digits.match(trimmed).hasMatch()) return std::nullopt;
        bool ok = false;
        const qint64 number = trimmed.toLongLong(&ok);
        // The conversion fails for digits beyond the range of qint64, and the limit catches the
        // rest: 9999 is taken, 10000 is not.
        if (!ok || number > largestNumber) return std::nullopt;
        return MetadataValue(number);
    }
    return MetadataValue(trimmed);
}

bool EditValues::differs(const std::optional<MetadataValue>& before, const std::optional<MetadataValue>& parsed,
                         bool ordered) {
    const QStringList* was = listIn(before);
    const QStringList* now = listIn(parsed);
    // No value and an empty list mean the same to the editor. Without this line, an untouched
    // blank genre field on a target without genres would compare an empty text with an empty list
    // and count as a change.
    if ((!before || (was && was->isEmpty())) && now && now->isEmpty()) return false;
    if (was && now) {
        if (was->size() != now->size()) return true;
        if (ordered) return *was != *now;
        // Copies are sorted so that the caller's lists keep their order. Rock, Jazz against Jazz,
        // Rock is no change; Rock, Rock, Jazz against Rock, Jazz, Jazz is one, although the sizes
        // match.
        QStringList a = *was;
        QStringList b = *now;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a != b;
    }
    // An absent value is compared as an empty text. No year before and a blank one now is
    // therefore no change, while 2001 before and blank now compares a number with a text and is
    // one.
    const MetadataValue empty{QString()};
    return before.value_or(empty) != parsed.value_or(empty);
}

bool EditValues::changedIn(MetadataField field, const QString& text, const EditTarget& target) {
    const std::optional<MetadataValue> before = target.value(field);
    // Swapping two artists is a change, whereas the other list fields may be reordered without
    // one.
    const bool ordered = field == MetadataField::artist || field == MetadataField::albumArtist;
    // An untouched text is settled before it is parsed, because parsing need not give back the
    // same list. A single genre named "Pop; Rock" shows as "Pop; Rock" but would parse into two
    // items and be reported as edited.
    if ((ordered || field == MetadataField::genres || field == MetadataField::moods) &&
        text.trimmed() == toText(before))
        return false;
    return differs(before, fromText(field, text), ordered);
}

bool EditValues::isNumeric(MetadataField field) {
    return isWholeNumberField(field) || field == MetadataField::seriesPart;
}

// The same fields for which fromText returns a list; a field added to one needs adding to the
// other.
bool EditValues::isTagField(MetadataField field) {
    return field == MetadataField::genres || field == MetadataField::moods || isNameField(field);
}

bool EditValues::isNameField(MetadataField field) {
    switch (field) {
    case MetadataField::artist:
    case MetadataField::albumArtist:
    case MetadataField::composer:
    case MetadataField::conductor:
    case MetadataField::lyricist:
        return true;
    default:
        return false;
    }
}

// The special names for artists and for tracks of a book come first, since the switch below
// returns the general name for the same fields.
QString EditValues::label(MetadataField field, ItemKind kind, bool book) {
    if (kind == ItemKind::artist && field == MetadataField::title) return QStringLiteral("Name");
    if (kind == ItemKind::artist && field == MetadataField::sortTitle) return QStringLiteral("Sort name");
    if (kind == ItemKind::track && book) {
        if (field == MetadataField::artist) return QStringLiteral("Author");
        if (field == MetadataField::album) return QStringLiteral("Book");
        if (field == MetadataField::trackNumber) return QStringLiteral("Part");
    }
    switch (field) {
    case MetadataField::title: return QStringLiteral("Title");
    case MetadataField::sortTitle: return QStringLiteral("Sort title");
    case MetadataField::artist: return QStringLiteral("Artists");
    case MetadataField::album: return QStringLiteral("Album");
    case MetadataField::albumArtist: return QStringLiteral("Album artists");
    case MetadataField::compilation: return QStringLiteral("Compilation");
    case MetadataField::year: return QStringLiteral("Year");
    case MetadataField::trackNumber: return QStringLiteral("Track");
    case MetadataField::discNumber: return QStringLiteral("Disc");
    case MetadataField::genres: return QStringLiteral("Genre");
    case MetadataField::composer: return QStringLiteral("Composer");
    case MetadataField::summary: return QStringLiteral("Summary");
    case MetadataField::narrator: return QStringLiteral("Narrator");
    case MetadataField::series: return QStringLiteral("Series");
    case MetadataField::seriesPart: return QStringLiteral("No. in series");
    case MetadataField::conductor: return QStringLiteral("Conductor");
    case MetadataField::lyricist: return QStringLiteral("Lyricist");
    case MetadataField::grouping: return QStringLiteral("Grouping");
    case MetadataField::discSubtitle: return QStringLiteral("Disc subtitle");
    case MetadataField::originalYear: return QStringLiteral("Original year");
    case MetadataField::moods: return QStringLiteral("Mood");
    case MetadataField::comment: return QStringLiteral("Comment");
    case MetadataField::bpm: return QStringLiteral("BPM");
    case MetadataField::releaseType: return QStringLiteral("Release type");
    case MetadataField::label: return QStringLiteral("Label");
    case MetadataField::rating: return QStringLiteral("Rating");
    }
    return QString();
}

QString EditValues::emptyHint(MetadataField field, ItemKind kind, bool book) {
    switch (field) {
    case MetadataField::title:
        return QStringLiteral("Untitled");
    case MetadataField::sortTitle:
        return kind == ItemKind::artist ? QStringLiteral("Same as name") : QStringLiteral("Same as title");
    case MetadataField::artist:
    case MetadataField::albumArtist:
        return book ? QStringLiteral("Unknown author") : QStringLiteral("Unknown artist");
    case MetadataField::originalYear:
        return QStringLiteral("Same as year");
    default:
        return QStringLiteral("Not set");
    }
}

QList<MetadataField> EditValues::editable(const ks::MetadataFieldSet& offered, ItemKind kind, bool book) {
    static const QSet<MetadataField> bookOnly{MetadataField::narrator, MetadataField::series, MetadataField::seriesPart};
    static const QSet<MetadataField> musicOnly{
        MetadataField::composer,     MetadataField::conductor, MetadataField::lyricist, MetadataField::grouping,
        MetadataField::discSubtitle, MetadataField::moods,     MetadataField::originalYear, MetadataField::bpm,
        MetadataField::comment,      MetadataField::releaseType, MetadataField::label};
    QList<MetadataField> fields;
    // Walks the enum by number, so it relies on the values running from 0 without gaps and on
    // rating being the last. A field numbered after rating would not be listed. compilation is
    // skipped because hasCompilation decides about its row.
    for (int i = 0; i <= int(MetadataField::rating); ++i) {
        const auto field = MetadataField(i);
        if (!offered.contains(field) || field == MetadataField::compilation) continue;
        if (field == MetadataField::albumArtist && (kind != ItemKind::album || book)) continue;
        if (bookOnly.contains(field) && !book) continue;
        if (musicOnly.contains(field) && book) continue;
        fields.append(field);
    }
    return fields;
}

bool EditValues::hasCompilation(const ks::MetadataFieldSet& offered, ItemKind kind, bool book) {
    return kind == ItemKind::album && !book && offered.contains(MetadataField::compilation);
}

bool EditValues::editsBook(const QList<EditTarget>& targets, const QSet<QString>& bookLibraries) {
    // all_of is true for an empty range, so without this check an empty selection would count as a
    // book.
    if (targets.isEmpty()) return false;
    return std::all_of(targets.begin(), targets.end(), [&](const EditTarget& target) {
        return bookLibraries.contains(target.library.id) ||
               std::any_of(target.genres.begin(), target.genres.end(), isBookGenre);
    });
}

EditValues::Collected EditValues::collect(const QList<MetadataField>& fields,
                                          const QHash<MetadataField, QString>& texts, const EditTarget& target,
                                          bool book) {
    Collected collected;
    for (MetadataField field : fields) {
        // A field missing from texts reads as an empty text, which counts as clearing it if the
        // target holds a value. Callers should pass a text for every field they list.
        const QString text = texts.value(field);
        const std::optional<MetadataValue> parsed = fromText(field, text);
        // A blank number is allowed and clears the field. "abc" or 10000 for the year is an error,
        // and changes gathered from earlier fields are thrown away with it, so a save is never
        // half done.
        if (isNumeric(field) && !text.trimmed().isEmpty() && !parsed) {
            collected.changes = {};
            collected.error = QStringLiteral("%1 must be a number").arg(label(field, target.kind, book));
            return collected;
        }
        // parsed can be empty here. The field is still entered, without a value, which is how a
        // cleared number reaches editOf.
        if (changedIn(field, text, target)) collected.changes[field] = parsed;
    }
    return collected;
}

std::optional<ks::MetadataEdit> EditValues::editOf(const EditTarget& target, const ks::MetadataValues& changes,
                                                   const ks::MetadataFieldSet& offered) {
    ks::MetadataEdit edit;
    edit.kind = target.kind;
    edit.ids = {target.id};
    edit.libraryId = target.library.id;
    for (const auto& [field, value] : changes)
        if (offered.contains(field)) edit.fields[field] = value;
    if (edit.fields.empty()) return std::nullopt;
    // Kept in a local because genres below points into it. The old genres are recorded whether or
    // not the genres themselves change, each name once.
    const std::optional<MetadataValue> genresNow = target.value(MetadataField::genres);
    if (const QStringList* genres = listIn(genresNow)) {
        for (const QString& genre : *genres)
            if (!edit.oldGenres.contains(genre)) edit.oldGenres.append(genre);
    }
    return edit;
}

} // namespace app
