#pragma once

#include "ks_core/base/reply_finished.h"

namespace app {

using ks::ReplyFinished;

} // namespace app
