/*
 * Sorts a captured exception into a title and a hint by rethrowing it and letting the catch order
 * choose, from the most specific handler to the catch-all.
 */
#include "app/ui/fx/controls/fx_error_text.h"

#include "app/core/source_errors.h"
#include "ks_core/base/error.h"

namespace app {

FxErrorText FxErrorText::of(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const SourceUnreachable& unreachable) {
        return {unreachable.message(), QString()};
    } catch (const std::exception& other) {
        return {QStringLiteral("Something went wrong"), ks::messageOf(other)};
    } catch (...) {
        return {QStringLiteral("Something went wrong"), QString()};
    }
    // A null pointer throws nothing, so control leaves the try block and ends here, with no hint.
    return {QStringLiteral("Something went wrong"), QString()};
}

} // namespace app
