/*
 * Finds the per-user data folder through Qt and moves unreadable files out of the way.
 */
#include "app/core/lyrics/support_folder.h"

#include "ks_core/base/log.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace app {

QString applicationSupportFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

void setAsideAsBad(const QString& path) {
    const QString bad = path + QStringLiteral(".bad");
    // A POSIX rename replaces an older ".bad" file in one step; failure is only logged, so the
    // caller carries on.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) != 0)
        ks::debugLog(QStringLiteral("an unreadable file could not be set aside: %1").arg(path));
    else
        ks::debugLog(QStringLiteral("an unreadable file was set aside as %1").arg(bad));
}

} // namespace app
