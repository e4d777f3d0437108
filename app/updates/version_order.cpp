/*
 * Reduces both version texts to lists of numbers and lets the first differing position decide.
 */
#include "app/updates/version_order.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace app {
namespace {

// "1.4.0-beta+7" is cut at the "-", the earlier mark, and gives 1, 4, 0; a pre-release therefore
// ranks equal to its release.
QList<qint64> versionPieces(const QString& version) {
    qsizetype end = version.size();
    for (const QChar mark : {QLatin1Char('+'), QLatin1Char('-')})
        if (const qsizetype at = version.indexOf(mark); at >= 0) end = std::min(end, at);
    QList<qint64> pieces;
    for (const QString& piece : version.left(end).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        pieces.append(ok ? number : 0);
    }
    return pieces;
}

} // namespace

int compareVersions(const QString& a, const QString& b) {
    const QList<qint64> left = versionPieces(a);
    const QList<qint64> right = versionPieces(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // The default pads the shorter list: "1.2" against "1.2.1" compares 0 with 1 at the third
        // position and gives -1.
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewer(const QString& a, const QString& b) { return compareVersions(a, b) == 1; }

} // namespace app
