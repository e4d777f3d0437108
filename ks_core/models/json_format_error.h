#pragma once

#include "ks_core/base/error.h"

namespace ks {

// A JSON form that does not have the shape its record needs: a missing key or a value of the wrong type.
class JsonFormatError : public Error {
public:
    using Error::Error;
};

} // namespace ks
