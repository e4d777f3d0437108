#pragma once

#include <QStringList>

namespace app {

// The font files of the theme (Geist, GeistMono and Archivo, one file per weight and width the
// type scale uses), built into the app module.
class FxFonts {
public:
    // Adds the files to the application's font database once; returns the families added.
    static QStringList ensureLoaded();
    // The family baked with tabular figures beside a family ("GeistTabular" for "Geist"); the
    // family itself when it has none (a monospaced family's figures are tabular already).
    static QString tabularFamily(const QString& family);
};

} // namespace app
