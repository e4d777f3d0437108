#pragma once

#include <QString>

#include "app/state/insertion_map.h"

namespace app {

// The combined library's sources: each source tag to its source id, in source order. The empty
// tag stands for a library of one untagged source.
using SourceIds = InsertionMap<QString, QString>;

} // namespace app
