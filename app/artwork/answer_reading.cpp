#include "app/artwork/answer_reading.h"

#include "app/artwork/artwork_errors.h"

namespace app::answer {

const nlohmann::json* member(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    if (found == value.end() || found->is_null()) return nullptr;
    return &*found;
}

const nlohmann::json* at(const nlohmann::json& value, std::initializer_list<const char*> path) {
    const nlohmann::json* here = &value;
    for (const char* key : path) {
        here = member(*here, key);
        if (!here) return nullptr;
    }
    return here;
}

std::optional<QString> text(const nlohmann::json& object, const char* key) {
    const nlohmann::json* found = member(object, key);
    if (!found) return std::nullopt;
    if (!found->is_string()) throw AnswerShapeError(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(found->get<std::string>());
}

QString requiredText(const nlohmann::json& object, const char* key) {
    const std::optional<QString> found = text(object, key);
    if (!found) throw AnswerShapeError(std::string("\"") + key + "\" is missing");
    return *found;
}

const nlohmann::json* list(const nlohmann::json& object, const char* key) {
    const nlohmann::json* found = member(object, key);
    if (found && !found->is_array()) throw AnswerShapeError(std::string("\"") + key + "\" is not a list");
    return found;
}

const nlohmann::json* objectMember(const nlohmann::json& object, const char* key) {
    const nlohmann::json* found = member(object, key);
    if (found && !found->is_object()) throw AnswerShapeError(std::string("\"") + key + "\" is not an object");
    return found;
}

const nlohmann::json& object(const nlohmann::json& value) {
    if (!value.is_object()) throw AnswerShapeError("an element is not an object");
    return value;
}

qint64 score(const nlohmann::json& object, const char* key, qint64 fallback) {
    const nlohmann::json* found = member(object, key);
    if (!found) return fallback;
    if (found->is_number_integer()) return found->get<qint64>();
    if (found->is_string()) {
        bool ok = false;
        const qint64 read = QString::fromStdString(found->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return read;
    }
    return fallback;
}

std::optional<QString> textIf(const nlohmann::json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

} // namespace app::answer
