/*
 * Maps feedback errors to fixed names; a value outside the enumeration gets an empty name, which
 * leaves textOf with just its prefix.
 */
#include "app/crash/feedback_error.h"

namespace app {

QString nameOf(FeedbackError error) {
    switch (error) {
    case FeedbackError::empty: return QStringLiteral("empty");
    case FeedbackError::server: return QStringLiteral("server");
    case FeedbackError::network: return QStringLiteral("network");
    }
    return {};
}

QString textOf(FeedbackError error) { return QStringLiteral("FeedbackError.") + nameOf(error); }

} // namespace app
