#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The key caps of a key combination ("Ctrl+Shift+P", "Ctrl + K", "Space"): the text split at
// every plus sign and space, empty parts dropped.
QStringList fxKeyCaps(const QString& combination);

} // namespace app
