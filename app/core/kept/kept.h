#pragma once

// The values kept on this computer for one item, as the kept-tags store reads them back.

#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/metadata_field.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <variant>

namespace app {

// A kept value decoded from its JSON text: a text, an integer, a real, a flag, a list of texts (a
// JSON array whose elements are all texts) or any other JSON value as it was parsed (an object, a
// list mixing texts and numbers).
using KeptValue = std::variant<QString, qint64, double, bool, QStringList, nlohmann::json>;

// The JSON text a value is stored as: a text as a string, a list as an array of strings, numbers
// and flags as themselves, and a value kept as empty as null.
QString encodeKept(const std::optional<ks::MetadataValue>& value);
// The stored JSON text back to a value: null (and a SQL NULL) gives none. Fails with
// nlohmann::json::exception when the text is not JSON.
std::optional<KeptValue> decodeKept(const QString& json);

// The kept fields of one item with the item's identity at the time they were kept.
struct Kept {
    std::optional<QString> file;     // the track's file path when it was kept
    std::optional<QString> matchKey; // the track's trimmed, lower-cased title when it was kept

    // The stored value, or none.
    std::optional<KeptValue> operator[](ks::MetadataField field) const;
    // Whether the field is kept, even as empty.
    bool has(ks::MetadataField field) const;
    // A text unchanged; a number as its decimal text (a real always with a fractional part);
    // anything else none.
    std::optional<QString> text(ks::MetadataField field) const;
    // A number truncated toward zero; a text trimmed and read as a decimal integer; else none.
    std::optional<qint64> whole(ks::MetadataField field) const;
    // A number as a real; a text trimmed and read as a real; else none.
    std::optional<double> real(ks::MetadataField field) const;
    // A list's text elements trimmed, blank ones and non-texts left out; a text split into names
    // at semicolons; anything else empty.
    QStringList names(ks::MetadataField field) const;
    // True exactly when the stored value is the flag true.
    bool flag(ks::MetadataField field) const;

    // Field name to its value; a name present with no value is a field kept as empty, which
    // differs from an absent name (nothing kept). Few fields per item, so a list.
    using Values = QList<std::pair<QString, std::optional<KeptValue>>>;
    const Values& values() const { return values_; }
    // The value under a field name, or null when the name is absent (a pointer to none when it is
    // kept empty).
    const std::optional<KeptValue>* find(QStringView name) const;
    bool hasName(QStringView name) const { return find(name) != nullptr; }
    void set(const QString& name, std::optional<KeptValue> value);
    void remove(const QString& name);

private:
    const std::optional<KeptValue>* find(ks::MetadataField field) const;

    Values values_;
    // A bit for each field whose name is among the values: every item handed out asks for some
    // twenty fields, and most are not kept.
    quint32 fields_ = 0;
};

} // namespace app
