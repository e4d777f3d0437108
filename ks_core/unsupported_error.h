#pragma once

#include "ks_core/base/error.h"

namespace ks {

// An operation a source cannot perform. The sentence names the source and what it lacks, such as
// "Subsonic servers cannot merge albums.".
class UnsupportedError : public Error {
public:
    using Error::Error;
};

} // namespace ks
