#pragma once

#include "ks_core/base/clock_wait.h"

namespace app {

using ks::OneShot;
using ks::waitUntil;

} // namespace app
