#pragma once

#include "app/state/preset_folders.h"
#include "app/visualizer/milkdrop/milkdrop_preset.h"
#include "app/visualizer/panel/preset_line.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// The Favorites tree: the favourite presets of the library (in its order) inside the user's
// folders, each level its folders by name and then its presets, for a search (trimmed and
// lower-cased; empty: everything). A folder whose name matches shows as without a search; one
// listed only for what it holds, or for being named, is drawn open. A favourite placed in a
// missing folder is loose; a folder's count covers every favourite below it, whatever the search.
QList<PresetLine> favoriteLines(const QList<MilkdropPreset>& library, const QSet<QString>& favorites,
                                const PresetFolders& folders, const QString& query,
                                const std::optional<QString>& editing);

} // namespace app
