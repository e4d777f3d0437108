#pragma once

#include <QString>

#include <nlohmann/ordered_map.hpp>

namespace app {

// The combined library's sources: each source tag to its source id, in source order. The empty
// tag stands for a library of one untagged source.
using SourceIds = nlohmann::ordered_map<QString, QString>;

} // namespace app
