#include "app/shell/installed_copy.h"

#include "platform/update_installation.h"

#include <QFileInfo>

namespace app {

bool isInstalledCopy(const QString& program) {
    if (program.isEmpty()) return false;
    return platform::UpdateInstallation::isInstalledCopy(QFileInfo(program).absolutePath());
}

} // namespace app
