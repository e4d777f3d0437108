#pragma once

#include "ks_core/models/optional_real.h"

// Reading and writing the keys of the records' JSON forms. The readers take either kind of
// nlohmann document (json or ordered_json) and fail with a JsonFormatError naming the record and
// the key; a JSON null counts as an absent value wherever a value is optional.

#include "ks_core/models/json_format_error.h"
#include "ks_core/models/time_values.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace ks::jsonfields {

[[noreturn]] void failKey(const char* record, const char* key, const char* expected);
[[noreturn]] void failMissing(const char* record, const char* key);
[[noreturn]] void failNotObject(const char* record);

template <class J>
void requireObject(const J& value, const char* record) {
    if (!value.is_object()) failNotObject(record);
}

// The value under the key, or null when the key is missing or holds JSON null.
template <class J>
const J* find(const J& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

template <class J>
QString textOf(const J& value) {
    return QString::fromStdString(value.template get_ref<const typename J::string_t&>());
}

// A JSON integer that fits in 64 signed bits; anything else (a real, a larger number) is not one.
template <class J>
std::optional<qint64> integerOf(const J& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) return value.template get<std::int64_t>();
    return std::nullopt;
}

template <class J>
QString requiredText(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) failMissing(record, key);
    if (!value->is_string()) failKey(record, key, "a text");
    return textOf(*value);
}

template <class J>
std::optional<QString> optionalText(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) failKey(record, key, "a text");
    return textOf(*value);
}

template <class J>
qint64 requiredInteger(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) failMissing(record, key);
    std::optional<qint64> number = integerOf(*value);
    if (!number) failKey(record, key, "an integer");
    return *number;
}

template <class J>
std::optional<qint64> optionalInteger(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) return std::nullopt;
    std::optional<qint64> number = integerOf(*value);
    if (!number) failKey(record, key, "an integer");
    return number;
}

// An integer or a real, kept as a real.
template <class J>
std::optional<double> optionalReal(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) failKey(record, key, "a number");
    return value->template get<double>();
}

// An integer or a real, kept as an integer cut toward zero (2.9 is 2).
template <class J>
std::optional<qint64> optionalCutNumber(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) return std::nullopt;
    if (std::optional<qint64> number = integerOf(*value)) return number;
    if (!value->is_number_float()) failKey(record, key, "a number");
    const double cut = std::trunc(value->template get<double>());
    // 2^63 is the first real beyond the 64-bit range.
    if (!(cut >= -9223372036854775808.0 && cut < 9223372036854775808.0)) failKey(record, key, "a number");
    return static_cast<qint64>(cut);
}

// A time in milliseconds since the epoch, used only when it is a JSON integer; anything else is no time.
template <class J>
std::optional<TimePoint> lenientTime(const J& map, const char* key) {
    const J* value = find(map, key);
    if (!value) return std::nullopt;
    std::optional<qint64> ms = integerOf(*value);
    return ms ? timeFromEpochMs(*ms) : std::nullopt;
}

// An optional array: null when absent; any other type than an array fails.
template <class J>
const J* optionalArray(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (value && !value->is_array()) failKey(record, key, "an array");
    return value;
}

// An optional array of texts (absent is empty); a non-text element fails.
template <class J>
QStringList textList(const J& map, const char* key, const char* record) {
    QStringList texts;
    const J* array = optionalArray(map, key, record);
    if (!array) return texts;
    for (const auto& element : *array) {
        if (!element.is_string()) failKey(record, key, "an array of texts");
        texts.append(textOf(element));
    }
    return texts;
}

// An array of texts that may be absent; an empty array is present and empty.
template <class J>
std::optional<QStringList> optionalTextList(const J& map, const char* key, const char* record) {
    if (!find(map, key)) return std::nullopt;
    return textList(map, key, record);
}

// An optional array of records read with T::fromJson (absent is empty).
template <class T, class J>
QList<T> recordList(const J& map, const char* key, const char* record) {
    QList<T> records;
    const J* array = optionalArray(map, key, record);
    if (!array) return records;
    for (const auto& element : *array) records.append(T::fromJson(element));
    return records;
}

// A required object read with T::fromJson.
template <class T, class J>
T requiredRecord(const J& map, const char* key, const char* record) {
    const J* value = find(map, key);
    if (!value) failMissing(record, key);
    if (!value->is_object()) failKey(record, key, "an object");
    return T::fromJson(*value);
}

inline std::string utf8(const QString& text) { return text.toStdString(); }

nlohmann::ordered_json textArray(const QStringList& texts);

template <class T>
nlohmann::ordered_json recordArray(const QList<T>& records) {
    auto array = nlohmann::ordered_json::array();
    for (const T& record : records) array.push_back(record.toJson());
    return array;
}

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, QString>) return utf8(*value);
    else if constexpr (std::is_same_v<T, QStringList>) return textArray(*value);
    else return *value;
}

inline nlohmann::ordered_json orNull(const OptionalReal& value) { return orNull(std::optional<double>(value)); }

inline nlohmann::ordered_json orNull(const std::optional<TimePoint>& time) {
    if (!time) return nullptr;
    return epochMilliseconds(*time);
}

// Writes the key only when the value is present.
template <class T>
void putPresent(nlohmann::ordered_json& map, const char* key, const std::optional<T>& value) {
    if (value) map[key] = orNull(value);
}

inline void putPresent(nlohmann::ordered_json& map, const char* key, const OptionalReal& value) {
    putPresent(map, key, std::optional<double>(value));
}

} // namespace ks::jsonfields
