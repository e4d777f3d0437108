/*
 * One static expression serves all calls; "Ctrl + K" gives "Ctrl" and "K".
 */
#include "app/ui/fx/text/fx_key_caps.h"

#include <QRegularExpression>

namespace app {

QStringList fxKeyCaps(const QString& combination) {
    static const QRegularExpression separators(QStringLiteral("[+ ]"));
    return combination.split(separators, Qt::SkipEmptyParts);
}

} // namespace app
