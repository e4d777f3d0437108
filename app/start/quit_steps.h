#pragma once

#include "app/start/start_steps.h"

#include <QList>

namespace app {

// The 14 quit steps in their order, as StartStep records: a step whose owner is named waits for
// the part of the program that makes its objects and does nothing in this version.
const QList<StartStep>& quitSteps();

} // namespace app
