#pragma once

#include "app/eq/eq_band.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace app {

// The built-in presets: each the 10-band graphic set with its own gains.
const QStringList& builtInPresetNames();
bool isBuiltInPreset(const QString& name);
// A new 10-band graphic set with the preset's gains, or none for a name that is not built in.
std::optional<QList<EqBand>> builtInPresetBands(const QString& name);

} // namespace app
