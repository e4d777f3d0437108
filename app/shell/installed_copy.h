#pragma once

#include <QString>

namespace app {

// Whether the program at `program` runs from an installation: the install rules put a mark at
// "../share/kestrand/installed" from the program's folder, and a copy in a build tree has none.
bool isInstalledCopy(const QString& program);

} // namespace app
