/*
 * Gives each cast phase a fixed lower-case name, with "idle" for a value outside the enum.
 */
#include "app/cast/cast_item.h"

namespace app {

QString toString(CastPhase phase) {
    switch (phase) {
    case CastPhase::idle: return QStringLiteral("idle");
    case CastPhase::loading: return QStringLiteral("loading");
    case CastPhase::ready: return QStringLiteral("ready");
    case CastPhase::completed: return QStringLiteral("completed");
    }
    return QStringLiteral("idle");
}

} // namespace app
