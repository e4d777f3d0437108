/*
 * Recognises an installation by a marker file found from the program's own path.
 */
#include "app/shell/installed_copy.h"

#include <QFileInfo>

namespace app {

bool isInstalledCopy(const QString& program) {
    if (program.isEmpty()) return false;
    // For /usr/bin/kestrand this looks at /usr/bin/../share/kestrand/installed.
    return QFileInfo(QFileInfo(program).absolutePath() + QStringLiteral("/../share/kestrand/installed")).isFile();
}

} // namespace app
