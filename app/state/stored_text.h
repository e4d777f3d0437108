#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace app {

// The text of a stored JSON string.
inline QString storedText(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.get<std::string>());
}

} // namespace app
