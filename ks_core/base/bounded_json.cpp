#include "ks_core/base/bounded_json.h"

#include "ks_core/base/thousands.h"

#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ks {
namespace {

// From this many members on, an object's names are looked up in an index of their own; below it a
// look along the few before is quicker.
constexpr std::size_t indexedFrom = 32;

// Builds the value of a JSON text from the parser's events. Each object's members wait in a list
// of this builder's that keeps its room from one object to the next, and join the object in one
// go: the parser's own builder adds them one by one, looking every new name up among the members
// before it (so a wide object costs the square of its width), and copies the members' names each
// time the object's list grows (they are constant there).
template <typename Json>
class ValueBuilder {
public:
    Json take() { return std::move(root_); }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(typename Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(typename Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(typename Json::number_float_t value, const typename Json::string_t&) { return add(Json(value)); }
    bool string(typename Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(typename Json::binary_t& value) { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(true); }
    bool key(typename Json::string_t& name) {
        Level& level = levels_[depth_ - 1];
        if (++level.names > BoundedJson::memberLimit)
            throw UnreadableJson(
                QStringLiteral("it has an object of more than %1 members").arg(thousands(BoundedJson::memberLimit)));
        level.key = std::move(name);
        return true;
    }
    bool end_object() {
        Level& level = levels_[depth_ - 1];
        Json object(Json::value_t::object);
        fill(*object.template get_ptr<typename Json::object_t*>(), level.members);
        level.members.clear();
        level.index.clear();
        --depth_;
        return add(std::move(object));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Json array(Json::value_t::array);
        *array.template get_ptr<typename Json::array_t*>() = std::move(levels_[depth_ - 1].elements);
        --depth_;
        return add(std::move(array));
    }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& failure) {
        throw failure;
    }

private:
    using Members = std::vector<std::pair<std::string, Json>>;

    // An object or array being read: its members or elements so far.
    struct Level {
        bool object = false;
        std::size_t names = 0; // given so far, repeated ones included
        std::string key;
        Members members;
        std::vector<Json> elements;
        // Each member's place by its name, once the object has indexedFrom members.
        std::unordered_map<std::string, std::size_t> index;
    };

    static void fill(typename Json::object_t& object, Members& members) {
        if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
            object.reserve(members.size());
            for (auto& [name, value] : members) object.emplace_back(std::move(name), std::move(value));
        } else {
            for (auto& [name, value] : members) object.emplace(std::move(name), std::move(value));
        }
    }

    bool open(bool object) {
        // Deeper texts are refused before they are built: copying or printing a value recurses
        // once per level, and a hostile nesting would run the stack out.
        if (depth_ >= BoundedJson::depthLimit)
            throw UnreadableJson(QStringLiteral("it is nested more than %1 levels deep").arg(BoundedJson::depthLimit));
        if (depth_ == levels_.size()) levels_.emplace_back();
        Level& level = levels_[depth_++];
        level.object = object;
        level.names = 0;
        level.elements = {};
        return true;
    }

    // The place of the member named as the level's key, or none when the name is new.
    static std::optional<std::size_t> placeOf(Level& level) {
        const Members& members = level.members;
        if (members.size() < indexedFrom) {
            for (std::size_t at = 0; at < members.size(); ++at)
                if (members[at].first == level.key) return at;
            return std::nullopt;
        }
        if (level.index.empty()) {
            level.index.reserve(members.size() * 2);
            for (std::size_t at = 0; at < members.size(); ++at) level.index.emplace(members[at].first, at);
        }
        const auto [found, added] = level.index.try_emplace(level.key, members.size());
        if (added) return std::nullopt;
        return found->second;
    }

    bool add(Json value) {
        if (depth_ == 0) {
            root_ = std::move(value);
            return true;
        }
        Level& level = levels_[depth_ - 1];
        if (!level.object) {
            level.elements.push_back(std::move(value));
            return true;
        }
        if (const std::optional<std::size_t> place = placeOf(level)) {
            level.members[*place].second = std::move(value);
            return true;
        }
        level.members.emplace_back(std::move(level.key), std::move(value));
        return true;
    }

    Json root_;
    std::vector<Level> levels_; // kept with their room; only the first depth_ are in use
    std::size_t depth_ = 0;
};

QString sentenceOf(const QString& reason) {
    QString text = QStringLiteral("The text could not be read: ") + reason;
    if (!text.endsWith(u'.')) text += u'.';
    return text;
}

} // namespace

UnreadableJson::UnreadableJson(const QString& reason) : Error(sentenceOf(reason)), reason_(reason) {}

template <typename Json>
Json BoundedJson::parse(std::string_view utf8) {
    try {
        ValueBuilder<Json> builder;
        Json::sax_parse(utf8.begin(), utf8.end(), &builder);
        return builder.take();
    } catch (const nlohmann::json::exception& failure) {
        // The library's message without its "[json.exception.…] " tag.
        QString reason = QString::fromUtf8(failure.what());
        const qsizetype tagEnd = reason.indexOf(QStringLiteral("] "));
        if (reason.startsWith(u'[') && tagEnd > 0) reason.remove(0, tagEnd + 2);
        throw UnreadableJson(QStringLiteral("it is not valid JSON (%1)").arg(reason));
    }
}

template nlohmann::ordered_json BoundedJson::parse<nlohmann::ordered_json>(std::string_view);
template nlohmann::json BoundedJson::parse<nlohmann::json>(std::string_view);

} // namespace ks
