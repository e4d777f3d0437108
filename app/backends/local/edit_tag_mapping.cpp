/*
 * Reads the field map of an edit and fills ks::TagChanges from it. Three small readers decide what
 * a missing field, a field without a value and a field with a value mean. A missing field leaves
 * the matching change unset. A field without a value depends on the kind: the text and number
 * readers turn it into an empty string or 0, while the list reader answers none, as if the field
 * were missing. Names are split and texts are trimmed on the way.
 */
#include "app/backends/local/edit_tag_mapping.h"

#include "app/books/book.h"

#include "ks_core/models/release_types.h"
#include "ks_core/names.h"

#include <QLocale>


namespace app {
namespace {

using ks::MetadataField;

// A list that is present but empty comes back as an empty list, which callers can tell from none.
std::optional<QStringList> listIn(const ks::MetadataValues& fields, MetadataField field) {
    const auto* value = ks::fieldEntry(fields, field);
    if (!value || !*value) return std::nullopt;
    if (const auto* list = std::get_if<QStringList>(&**value)) return *list;
    return std::nullopt;
}

// An entry without a value gives an empty string rather than none, so clearing a text differs from
// not editing it.
std::optional<QString> trimmedTextIn(const ks::MetadataValues& fields, MetadataField field) {
    const auto* value = ks::fieldEntry(fields, field);
    if (!value) return std::nullopt;
    return *value ? textOfValue(**value).trimmed() : QString();
}

// A cleared field gives 0, which leaves none free to mean that the edit does not mention the
// field.
std::optional<qint64> numberOrRemoval(const ks::MetadataValues& fields, MetadataField field) {
    const auto* value = ks::fieldEntry(fields, field);
    if (!value) return std::nullopt;
    if (*value) {
        if (const auto* number = std::get_if<qint64>(&**value)) return *number;
    }
    return 0;
}

} // namespace

QString textOfValue(const ks::MetadataValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* number = std::get_if<qint64>(&value)) return QString::number(*number);
    if (const auto* real = std::get_if<double>(&value)) return QString::number(*real, 'g', QLocale::FloatingPointShortest);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // The list is the one kind left; std::get throws if the variant gains a kind that has no
    // branch above.
    return std::get<QStringList>(value).join(QStringLiteral("; "));
}

std::optional<QStringList> composersIn(const ks::MetadataValues& fields) {
    // A composer list wins over the narrator even when it is empty.
    if (const auto composers = listIn(fields, MetadataField::composer)) return ks::splitNames(*composers);
    if (const auto* narrator = ks::fieldEntry(fields, MetadataField::narrator); narrator && *narrator) {
        if (const auto* text = std::get_if<QString>(&**narrator)) return ks::splitNames({*text});
    }
    return std::nullopt;
}

ks::TagChanges bookTagsOf(const ks::MetadataValues& fields) {
    ks::TagChanges changes;
    if (const auto* series = ks::fieldEntry(fields, MetadataField::series); series && *series) {
        if (const auto* text = std::get_if<QString>(&**series)) changes.series = *text;
    }
    if (const auto* part = ks::fieldEntry(fields, MetadataField::seriesPart)) {
        const double* number = *part ? std::get_if<double>(&**part) : nullptr;
        changes.seriesPart = number ? partLabel(*number) : QString();
    }
    return changes;
}

ks::TagChanges moreTagsOf(const ks::MetadataValues& fields) {
    ks::TagChanges changes;
    if (const auto conductors = listIn(fields, MetadataField::conductor)) changes.conductors = ks::splitNames(*conductors);
    if (const auto lyricists = listIn(fields, MetadataField::lyricist)) changes.lyricists = ks::splitNames(*lyricists);
    changes.grouping = trimmedTextIn(fields, MetadataField::grouping);
    changes.discSubtitle = trimmedTextIn(fields, MetadataField::discSubtitle);
    changes.comment = trimmedTextIn(fields, MetadataField::comment);
    changes.label = trimmedTextIn(fields, MetadataField::label);
    changes.originalYear = numberOrRemoval(fields, MetadataField::originalYear);
    changes.bpm = numberOrRemoval(fields, MetadataField::bpm);
    if (const auto* moods = ks::fieldEntry(fields, MetadataField::moods); moods && *moods) {
        if (const auto* list = std::get_if<QStringList>(&**moods)) {
            QStringList kept;
            for (const QString& mood : *list) {
                // Blank moods are dropped and the rest trimmed: " calm " and "  " become the
                // single mood "calm". If all are blank, the change is still set, to an empty list.
                if (!mood.trimmed().isEmpty()) kept.append(mood.trimmed());
            }
            changes.moods = kept;
        }
    }
    if (const auto type = trimmedTextIn(fields, MetadataField::releaseType))
        changes.releaseType = ks::releaseTypeOf({*type}).value_or(QString());
    return changes;
}

} // namespace app
