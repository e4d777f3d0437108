#pragma once

#include <QString>

namespace app {

// The order of version texts: the part before the first "+" or "-" is split at "." and each
// piece read as a whole number (a piece that is not one counts 0, a missing piece too), compared
// from the left. -1, 0 or 1 as `a` is older than, as new as or newer than `b`.
int compareVersions(const QString& a, const QString& b);
// Whether `a` is newer than `b`.
bool isNewer(const QString& a, const QString& b);

} // namespace app
