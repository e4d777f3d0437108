#include "app/core/json_answer.h"

#include "app/core/unreadable_answer.h"

#include <QHash>

#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

// The tail of each gate's queue, while the gate has a task queued or running.
QHash<const void*, std::shared_ptr<detail::GateTail>>& lastTasks() {
    static QHash<const void*, std::shared_ptr<detail::GateTail>> tails;
    return tails;
}

using Json = nlohmann::ordered_json;

// Builds the value of a JSON text from the parser's events, as the parser's own builder does, but
// each object's members wait in a list of this builder's that keeps its room from one object to
// the next, and join the object in one go. The parser's builder adds members to the object one by
// one, and every time the object's list grows it copies the members' names (they are constant
// there): for answers of thousands of objects with a few dozen members each, most of the parse.
class ValueBuilder {
public:
    Json take() { return std::move(root_); }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t& name) {
        levels_[depth_ - 1].key = std::move(name);
        return true;
    }
    bool end_object() {
        Level& level = levels_[depth_ - 1];
        Json object(Json::value_t::object);
        auto& members = *object.get_ptr<Json::object_t*>();
        members.reserve(level.members.size());
        for (auto& [name, value] : level.members) members.emplace_back(std::move(name), std::move(value));
        level.members.clear();
        --depth_;
        return add(std::move(object));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Json array(Json::value_t::array);
        *array.get_ptr<Json::array_t*>() = std::move(levels_[depth_ - 1].elements);
        --depth_;
        return add(std::move(array));
    }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& failure) {
        throw failure;
    }

private:
    // An object or array being read: its members or elements so far.
    struct Level {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> elements;
    };

    bool open(bool object) {
        // Deeper answers are refused before they are built: copying or printing a value recurses
        // once per level, and a hostile nesting would run the stack out.
        if (depth_ >= JsonAnswer::depthLimit)
            throw UnreadableAnswer(QStringLiteral("it is nested more than %1 levels deep").arg(JsonAnswer::depthLimit));
        if (depth_ == levels_.size()) levels_.emplace_back();
        Level& level = levels_[depth_++];
        level.object = object;
        level.elements = {};
        return true;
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
        // A name given twice keeps its first place and takes the last value, as in the parser's own.
        for (auto& [name, held] : level.members) {
            if (name == level.key) {
                held = std::move(value);
                return true;
            }
        }
        level.members.emplace_back(std::move(level.key), std::move(value));
        return true;
    }

    Json root_;
    std::vector<Level> levels_; // kept with their room; only the first depth_ are in use
    std::size_t depth_ = 0;
};

Json parseJson(const QByteArray& utf8) {
    try {
        ValueBuilder builder;
        Json::sax_parse(utf8.cbegin(), utf8.cend(), &builder);
        return builder.take();
    } catch (const nlohmann::ordered_json::parse_error& failure) {
        QString reason = QString::fromUtf8(failure.what());
        const qsizetype tagEnd = reason.indexOf(QStringLiteral("] "));
        if (reason.startsWith(u'[') && tagEnd > 0) reason.remove(0, tagEnd + 2);
        throw UnreadableAnswer(QStringLiteral("it is not valid JSON (%1)").arg(reason));
    }
}

} // namespace

namespace detail {

GateTurn::GateTurn(const void* gate) : gate_(gate), own_(std::make_shared<GateTail>()) {
    auto& tails = lastTasks();
    previous_ = tails.value(gate);
    tails.insert(gate, own_);
}

GateTurn::~GateTurn() {
    own_->done = true;
    auto& tails = lastTasks();
    const auto found = tails.constFind(gate_);
    if (found != tails.cend() && found.value() == own_) tails.erase(found);
    const auto waiting = std::move(own_->waiting);
    for (const auto& next : waiting) next.resume();
}

} // namespace detail

QCoro::Task<nlohmann::ordered_json> JsonAnswer::decode(QByteArray bytes, TextOf text, qsizetype threshold,
                                                       Gate gate) {
    if (bytes.size() < threshold) co_return parseText(text());
    const auto parseApart = [bytes] {
        return detail::onOwnThread<nlohmann::ordered_json>([bytes] { return parseUtf8(bytes); });
    };
    if (!gate) co_return co_await parseApart();
    co_return co_await oneAtATime(gate, parseApart);
}

bool JsonAnswer::hasQueue(Gate gate) {
    return lastTasks().contains(gate);
}

nlohmann::ordered_json JsonAnswer::parseText(const QString& text) {
    return parseJson(text.toUtf8());
}

nlohmann::ordered_json JsonAnswer::parseUtf8(const QByteArray& bytes) {
    // The round trip through UTF-16 replaces each malformed sequence with U+FFFD.
    return parseJson(QString::fromUtf8(bytes).toUtf8());
}

} // namespace app
