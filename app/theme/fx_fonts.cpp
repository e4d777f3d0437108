/*
 * Registers the theme's built-in font files with Qt and finds the tabular twin of a family among
 * them. The work happens in the initialiser of a static list, so it runs once, and a font that
 * failed to load is not tried again.
 */
#include "app/theme/fx_fonts.h"

#include "ks_core/base/log.h"

#include <QDir>
#include <QFontDatabase>
#include <QSet>

namespace app {

QStringList FxFonts::ensureLoaded() {
    static const QStringList families = [] {
        QSet<QString> found;
        const QDir folder(QStringLiteral(":/qt/qml/Kestrand/theme/fonts"));
        const QDir fallback(QStringLiteral(":/Kestrand/theme/fonts"));
        // When neither folder exists the list stays empty, and tabularFamily then returns each
        // family unchanged.
        const QDir& dir = folder.exists() ? folder : fallback;
        for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id < 0) {
                ks::debugLog(QStringLiteral("theme: font %1 unreadable").arg(file));
                continue;
            }
            // Several files can share one family name; the set keeps it once.
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) found.insert(family);
        }
        QStringList list(found.begin(), found.end());
        list.sort();
        return list;
    }();
    return families;
}

QString FxFonts::tabularFamily(const QString& family) {
    const QString twin = family + QStringLiteral("Tabular");
    return ensureLoaded().contains(twin) ? twin : family;
}

} // namespace app
