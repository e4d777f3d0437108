/*
 * Finds icons by name through a hash built once from entries(), and lists the names in the order
 * of the entries.
 */
#include "app/theme/fx_icon_set.h"

#include <QHash>

namespace app {

const FxIconData* FxIconSet::find(const QString& name) {
    static const QHash<QString, const FxIconData*> byName = [] {
        QHash<QString, const FxIconData*> map;
        // The map points into the vector behind entries(), which must therefore stay unchanged.
        // With a repeated name the last entry wins.
        for (const Entry& entry : entries()) map.insert(entry.name, &entry.icon);
        return map;
    }();
    return byName.value(name, nullptr);
}

QStringList FxIconSet::names() {
    QStringList list;
    for (const Entry& entry : entries()) list << entry.name;
    return list;
}

} // namespace app
