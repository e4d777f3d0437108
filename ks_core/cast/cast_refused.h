#pragma once

#include "ks_core/base/error.h"

namespace ks {

// The device refused one request, or the request cannot be made in the speaker's present state.
// The speaker is not gone: its caller may go on with other requests.
class CastRefused : public Error {
public:
    using Error::Error;
};

} // namespace ks
