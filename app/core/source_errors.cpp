/*
 * Builds the message of an unreachable source and sorts failures by their type.
 */
#include "app/core/source_errors.h"

namespace app {

SourceUnreachable::SourceUnreachable(const QString& displayName, bool signedOut)
    : ks::Error((signedOut ? QStringLiteral("Signed out of ") : QStringLiteral("Can't reach ")) + displayName),
      displayName_(displayName), signedOut_(signedOut) {}

bool isUnreachableFailure(const std::exception_ptr& failure) {
    try {
        // `failure` must hold an exception. Rethrowing it is how its type is learned, and derived
        // types match too.
        std::rethrow_exception(failure);
    } catch (const NetworkFailure&) {
        return true;
    } catch (const SourceUnreachable&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace app
