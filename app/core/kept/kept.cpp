/*
 * Values move between their stored JSON text and typed form here, and an item's kept fields are
 * looked up and read leniently as text, number, names or flag. The typed readers go through the
 * private find(), which tests a bit in fields_ before it compares any names. set() and remove()
 * keep those bits in step with values_. An absent field and one kept as empty look alike to the
 * typed readers; has() and find() tell them apart.
 */
#include "app/core/kept/kept.h"

#include "ks_core/names.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace app {
namespace {

nlohmann::json jsonOf(const ks::MetadataValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::json {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, QString>) {
                return held.toStdString();
            } else if constexpr (std::is_same_v<Held, QStringList>) {
                nlohmann::json list = nlohmann::json::array();
                for (const QString& text : held) list.push_back(text.toStdString());
                return list;
            } else if constexpr (std::is_same_v<Held, double>) {
                // JSON has no NaN or infinity: such a value is kept as empty.
                if (!std::isfinite(held)) return nullptr;
                // A whole-valued real is dumped as "2.0", not "2", so decodeKept reads it back as
                // a real and not as an integer.
                return held;
            } else {
                return held;
            }
        },
        value);
}

// A real as its text, always with a fractional part or an exponent ("2.0", "1.5", "1e+21").
QString realText(double value) { return QString::fromStdString(nlohmann::json(value).dump()); }

// The field's name, made once for every field: looking a field up on the path of every item
// handed out allocates nothing.
const QString& nameOf(ks::MetadataField field) {
    // The table is filled by counting up from 0 until toString gives an empty name. This needs the
    // enumerators to be contiguous from 0 and each to have a name: a gap would end the table
    // early, and nameOf would index past its end for the fields after it.
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        for (int i = 0;; ++i) {
            QString name = ks::toString(ks::MetadataField(i));
            if (name.isEmpty()) return all;
            all.push_back(std::move(name));
        }
    }();
    return names[std::size_t(field)];
}

static_assert(int(ks::MetadataField::rating) < 32, "a bit for each field");
// fields_ has 32 bits, so a field numbered 32 or more would shift out of range; the assertion
// above guards this through the value of `rating`.
quint32 bitOf(ks::MetadataField field) { return quint32(1) << unsigned(field); }

} // namespace

// No value gives the text "null", which decodeKept turns back into none, so a field kept as empty
// survives the round trip.
QString encodeKept(const std::optional<ks::MetadataValue>& value) {
    if (!value) return QStringLiteral("null");
    return QString::fromStdString(jsonOf(*value).dump());
}

std::optional<KeptValue> decodeKept(const QString& json) {
    const nlohmann::json parsed = nlohmann::json::parse(json.toStdString());
    switch (parsed.type()) {
    case nlohmann::json::value_t::null:
        return std::nullopt;
    case nlohmann::json::value_t::string:
        return QString::fromStdString(parsed.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return parsed.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return qint64(parsed.get<std::int64_t>());
    // The parser reports non-negative integers as unsigned, so 5 arrives here and -5 in the case
    // above. Up to 9223372036854775807 the value stays an integer; 9223372036854775808 no longer
    // fits qint64 and becomes a real, which may lose its last digits.
    case nlohmann::json::value_t::number_unsigned: {
        const auto value = parsed.get<std::uint64_t>();
        if (value <= std::uint64_t(std::numeric_limits<qint64>::max())) return qint64(value);
        return double(value);
    }
    case nlohmann::json::value_t::number_float:
        return parsed.get<double>();
    case nlohmann::json::value_t::array: {
        QStringList texts;
        for (const nlohmann::json& element : parsed) {
            // One element that is not a text makes the whole array stay JSON: ["a", 1] is returned
            // as parsed, while ["a", "b"] and the empty array become a QStringList.
            if (!element.is_string()) return parsed;
            texts.append(QString::fromStdString(element.get<std::string>()));
        }
        return texts;
    }
    default:
        return parsed;
    }
}

// The pointer leads into values_, so it must not be used after a later set() or remove().
const std::optional<KeptValue>* Kept::find(QStringView name) const {
    for (const auto& [key, value] : values_)
        if (key == name) return &value;
    return nullptr;
}

const std::optional<KeptValue>* Kept::find(ks::MetadataField field) const {
    if (!(fields_ & bitOf(field))) return nullptr;
    const QString& name = nameOf(field);
    for (const auto& [key, value] : values_)
        if (key == name) return &value;
    return nullptr;
}

// Replacing keeps each name at most once in the list, which lets find() and remove() stop at the
// first match. The bit needs no change then, as it was set when the name was appended.
void Kept::set(const QString& name, std::optional<KeptValue> value) {
    for (auto& [key, held] : values_) {
        if (key == name) {
            held = std::move(value);
            return;
        }
    }
    values_.append({name, std::move(value)});
    // A name that is no metadata field is kept without a bit, and can be found by name but not
    // through the field look-ups.
    if (const std::optional<ks::MetadataField> field = ks::metadataFieldFromString(name)) fields_ |= bitOf(*field);
}

void Kept::remove(const QString& name) {
    for (qsizetype i = 0; i < values_.size(); ++i) {
        if (values_[i].first == name) {
            values_.removeAt(i);
            // Without clearing the bit, lookups would still be correct but would search the list
            // in vain.
            if (const std::optional<ks::MetadataField> field = ks::metadataFieldFromString(name)) fields_ &= ~bitOf(*field);
            return;
        }
    }
}

std::optional<KeptValue> Kept::operator[](ks::MetadataField field) const {
    const std::optional<KeptValue>* value = find(field);
    return value ? *value : std::nullopt;
}

bool Kept::has(ks::MetadataField field) const { return find(field) != nullptr; }

std::optional<QString> Kept::text(ks::MetadataField field) const {
    const std::optional<KeptValue>* value = find(field);
    // The first test is for a field that is not kept, the second for one kept as empty.
    if (!value || !*value) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&**value)) return *text;
    if (const auto* whole = std::get_if<qint64>(&**value)) return QString::number(*whole);
    if (const auto* real = std::get_if<double>(&**value)) return realText(*real);
    return std::nullopt;
}

std::optional<qint64> Kept::whole(ks::MetadataField field) const {
    const std::optional<KeptValue>* value = find(field);
    if (!value || !*value) return std::nullopt;
    if (const auto* whole = std::get_if<qint64>(&**value)) return *whole;
    if (const auto* real = std::get_if<double>(&**value)) {
        const double truncated = std::trunc(*real);
        // The bounds lie just inside the range of qint64, about 9.22e18, because converting a real
        // outside it is undefined. NaN fails both comparisons and gives none as well. A real of
        // -2.7 gives -2.
        if (truncated >= -9.2e18 && truncated <= 9.2e18) return qint64(truncated);
        return std::nullopt;
    }
    if (const auto* text = std::get_if<QString>(&**value)) {
        bool ok = false;
        // Base 10 is fixed, so "010" reads as 10. A text must be an integer as a whole: " 12 "
        // gives 12, but "3.5" gives none although the real 3.5 gives 3.
        const qint64 parsed = text->trimmed().toLongLong(&ok, 10);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<double> Kept::real(ks::MetadataField field) const {
    const std::optional<KeptValue>* value = find(field);
    if (!value || !*value) return std::nullopt;
    if (const auto* real = std::get_if<double>(&**value)) return *real;
    if (const auto* whole = std::get_if<qint64>(&**value)) return double(*whole);
    if (const auto* text = std::get_if<QString>(&**value)) {
        bool ok = false;
        const double parsed = text->trimmed().toDouble(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

QStringList Kept::names(ks::MetadataField field) const {
    const std::optional<KeptValue>* value = find(field);
    if (!value || !*value) return {};
    QStringList names;
    if (const auto* texts = std::get_if<QStringList>(&**value)) {
        // Kept lists are nearly always clean already: then they are handed out as they are,
        // shared rather than copied.
        const auto clean = [](const QString& text) {
            return !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
        };
        // One unclean entry sends the whole list through the trimming loop: {"Ann", " Bo ", " "}
        // comes out as {"Ann", "Bo"}.
        if (std::all_of(texts->cbegin(), texts->cend(), clean)) return *texts;
        for (const QString& text : *texts) {
            const QString name = text.trimmed();
            if (!name.isEmpty()) names.append(name);
        }
    } else if (const auto* mixed = std::get_if<nlohmann::json>(&**value)) {
        if (mixed->is_array()) {
            for (const nlohmann::json& element : *mixed) {
                if (!element.is_string()) continue;
                const QString name = QString::fromStdString(element.get<std::string>()).trimmed();
                if (!name.isEmpty()) names.append(name);
            }
        }
    } else if (const auto* text = std::get_if<QString>(&**value)) {
        names = ks::splitNames({*text});
    }
    return names;
}

bool Kept::flag(ks::MetadataField field) const {
    const std::optional<KeptValue>* value = find(field);
    if (!value || !*value) return false;
    // No conversion is tried: the integer 1 and the text "true" both count as false.
    const auto* flag = std::get_if<bool>(&**value);
    return flag && *flag;
}

} // namespace app
