#pragma once

#include <QString>

namespace app {

class Preferences;

// Moves a stored value that its store cannot read to "<key>.bad" (replacing an older one) and
// removes it from "<key>", so that the store's next write does not destroy what it held; says so
// in the debug log. A value that is not there is left alone.
void setAsideStored(Preferences& preferences, const QString& key);

} // namespace app
