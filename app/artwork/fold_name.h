#pragma once

#include <QString>

namespace app {

// A name reduced for loose matching of artist names from outside against the library: lower
// case, accents removed, apostrophes dropped, "&" and "+" read as "and", every other character
// that is not a letter taken as a space (runs of them as one), and a leading "the" dropped.
QString foldName(const QString& name);

} // namespace app
