#pragma once

#include "ks_core/cast/cast_item.h"

#include <QString>

namespace app {

using ks::CastItem;

// Where a speaker session is with its loaded item.
enum class CastPhase { idle, loading, ready, completed };

QString toString(CastPhase phase); // "idle", "loading", "ready", "completed"

} // namespace app
