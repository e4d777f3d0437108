/*
 * Stores paths in the platform's comparison form and answers a lookup by climbing from the path
 * towards its root, one folder at a time.
 */
#include "ks_core/scanner/path_set.h"

namespace ks {

PathSet::PathSet(const QStringList& paths) {
    for (const auto& path : paths) add(path);
}

void PathSet::add(const QString& path) { paths_.insert(keyOf(path)); }

bool PathSet::covers(const QString& path) const {
    if (paths_.isEmpty()) return false;
    QString at = keyOf(path);
    while (true) {
        if (paths_.contains(at)) return true;
        const QString parent = parentOf(at);
        // An unchanged parent ends the climb: "/music/a" tries "/music/a", "/music" and "/", then
        // stops.
        if (parent == at) return false;
        at = parent;
    }
}

QString PathSet::keyOf(const QString& path) {
#ifdef Q_OS_WIN
    return path.toLower();
#else
    return path;
#endif
}

QString PathSet::parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return path;
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

} // namespace ks
