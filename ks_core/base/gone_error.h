#pragma once

#include "ks_core/base/error.h"

#include <exception>

namespace ks {

// How a wait ends when what it waited in was destroyed meanwhile: the code after the wait must
// not touch that object, nor what went with it, and a catch passes this failure on
// (rethrowIfGone) before it does anything else.
class GoneError : public Error {
public:
    using Error::Error;
};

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
