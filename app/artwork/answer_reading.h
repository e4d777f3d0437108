#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// Strict reads of a decoded answer from outside: a member that is present with another JSON type
// than the one read fails with AnswerShapeError; a missing or null member is none.
namespace answer {

// The member, when `value` is an object and has it (not null).
const nlohmann::json* member(const nlohmann::json& value, const char* key);
// The member at a path of object keys, none where a step is missing or not an object.
const nlohmann::json* at(const nlohmann::json& value, std::initializer_list<const char*> path);

std::optional<QString> text(const nlohmann::json& object, const char* key);
// A text that must be there.
QString requiredText(const nlohmann::json& object, const char* key);
// A list member, none when absent; anything else present fails.
const nlohmann::json* list(const nlohmann::json& object, const char* key);
// The object itself, or a shape failure naming what was expected.
const nlohmann::json& object(const nlohmann::json& value);
// An object member, none when absent; anything else present fails.
const nlohmann::json* objectMember(const nlohmann::json& object, const char* key);
// A whole number: an integer, or the integer written in a text; otherwise `fallback`.
qint64 score(const nlohmann::json& object, const char* key, qint64 fallback = 0);
// The text at a value when it is one (no failure), else none.
std::optional<QString> textIf(const nlohmann::json* value);

} // namespace answer

} // namespace app
