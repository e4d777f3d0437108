#pragma once

#include "app/state/saved_server.h"

namespace app::source_moves {

// Whether a saved Subsonic entry still owes the move of its data to the source id that its
// server id and user give ("subsonic:" + server id + ":" + user).
bool owesMove(const SavedServer& saved);

} // namespace app::source_moves
