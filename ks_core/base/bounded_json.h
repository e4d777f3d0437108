#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace ks {

// A JSON text from outside the program that could not be read: it is not JSON, it nests too
// deeply or an object of it has too many members. The reason completes a sentence ("it is nested
// more than 256 levels deep"); the message is "The text could not be read: <reason>.".
class UnreadableJson : public Error {
public:
    explicit UnreadableJson(const QString& reason);

    QString reason() const { return reason_; }

private:
    QString reason_;
};

// Reads every JSON text that comes from outside the program (answers of servers and services,
// messages of peers, files the user picks) within the same limits, in time linear in its length
// however wide its objects are: the JSON library's own parse looks each new name up among the
// members before it, which makes an object of 200,000 members take most of a minute.
class BoundedJson {
public:
    // The most levels of objects and arrays a text may nest: real texts nest a handful, and
    // copying or printing a value recurses once per level.
    static constexpr std::size_t depthLimit = 256;
    // The most names one object may give: real objects have a few dozen members.
    static constexpr std::size_t memberLimit = 1'000'000;

    // The value of the UTF-8 text. Into nlohmann::ordered_json each object's members come in
    // their order, and a name given twice keeps its first place and takes its last value, as in the
    // library's own parse; into nlohmann::json, for readers to whom the order means nothing, they
    // are sorted by name. Fails with UnreadableJson.
    template <typename Json = nlohmann::ordered_json>
    static Json parse(std::string_view utf8);
    template <typename Json = nlohmann::ordered_json>
    static Json parse(const QByteArray& utf8) {
        return parse<Json>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }

    // The same, or a discarded value (is_discarded()) when the text cannot be read.
    template <typename Json = nlohmann::ordered_json>
    static Json parseOrDiscarded(std::string_view utf8) {
        try {
            return parse<Json>(utf8);
        } catch (const UnreadableJson&) {
            return Json(Json::value_t::discarded);
        }
    }
    template <typename Json = nlohmann::ordered_json>
    static Json parseOrDiscarded(const QByteArray& utf8) {
        return parseOrDiscarded<Json>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
};

extern template nlohmann::ordered_json BoundedJson::parse<nlohmann::ordered_json>(std::string_view);
extern template nlohmann::json BoundedJson::parse<nlohmann::json>(std::string_view);

} // namespace ks
