#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The settings' texts that name a facility of the desktop, in this platform's own words: one
// table per platform, so that no row speaks of another system's parts.
struct PlatformWording {
    QStringList exclusiveKeywords; // the sound system's words for exclusive output
    QString fileManagerEntryDesc;  // what the file manager's entry adds
    QString startMinimisedDesc;    // "Start minimised" without the tray
    QString shareHelp;             // under the fields of the share dialog
    QString trayGroupDesc;         // under the Tray group's title
};

// This platform's table.
const PlatformWording& platformWording();

} // namespace app
