/*
 * Compares a saved entry's source id with its expected one; a missing server id counts as owing.
 */
#include "app/state/source_moves.h"

namespace app::source_moves {

bool owesMove(const SavedServer& saved) {
    if (!saved.serverId) return true;
    if (!saved.sourceId || !saved.user) return false;
    return *saved.sourceId != QStringLiteral("subsonic:") + *saved.serverId + QStringLiteral(":") + *saved.user;
}

} // namespace app::source_moves
