#pragma once

#include "ks_core/base/error.h"

#include <exception>
#include <memory>

namespace ks {

// How a wait ends when what it waited in was destroyed meanwhile: the code after the wait must
// not touch that object, nor what went with it, and a catch passes this failure on
// (rethrowIfGone) before it does anything else.
class GoneError : public Error {
public:
    using Error::Error;
};

// Throws a GoneError saying `sentence` when what `life` watches was destroyed: for the code after
// a wait that did not watch it itself.
inline void throwIfGone(const std::weak_ptr<const void>& life, const QString& sentence) {
    if (life.expired()) throw GoneError(sentence);
}

// Throws `failure` again when it is a GoneError.
inline void rethrowIfGone(const std::exception_ptr& failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const GoneError&) {
        throw;
    } catch (...) {
    }
}

} // namespace ks
