#pragma once

#include "ks_core/models/item_kind.h"
#include "ks_core/models/metadata_field.h"

#include <QString>
#include <QStringList>

#include <nlohmann/ordered_map.hpp>

#include <optional>
#include <variant>

namespace ks {

// A new value of a metadata field: a text, an integer, a real, a yes/no (compilation) or a list
// of texts (genres, moods and the fields that name several people).
using MetadataValue = std::variant<QString, qint64, double, bool, QStringList>;

// The fields of an edit in the caller's order; a field mapped to nothing is cleared.
using MetadataValues = nlohmann::ordered_map<MetadataField, std::optional<MetadataValue>>;

// The entry of a field in an edit, or null when the edit leaves the field alone.
inline const std::optional<MetadataValue>* fieldEntry(const MetadataValues& fields, MetadataField field) {
    const auto entry = fields.find(field);
    return entry == fields.end() ? nullptr : &entry->second;
}

// One metadata change for items of one kind, all of one source.
struct MetadataEdit {
    ItemKind kind = ItemKind::track;
    QStringList ids;
    QString libraryId;
    MetadataValues fields;
    QStringList oldGenres; // the genres the items had before, when the editor knows them

    friend bool operator==(const MetadataEdit&, const MetadataEdit&) = default;
};

} // namespace ks
