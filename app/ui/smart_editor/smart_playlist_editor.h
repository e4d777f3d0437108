#pragma once

#include "app/smart/smart_rules.h"
#include "app/ui/smart_editor/smart_editor_model.h"
#include "ks_core/models/playlist.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// Opens a dialog (a "qrc:" QML file whose root offers `open(anchor)`) with those properties in
// the asking view's window; answers the value it closed with.
using ShowDialog = std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)>;

QString smartEditorDialogFile();

// Shows the smart-playlist editor for a new smart playlist (no playlist, no rules) or for an
// existing one with its rules, and completes with the playlist it saved, or none when it closed
// without saving.
QCoro::Task<std::optional<ks::Playlist>> showSmartPlaylistEditor(SmartEditorModel::Services services, ShowDialog show,
                                                                 std::optional<ks::Playlist> playlist,
                                                                 std::optional<SmartRules> rules);

} // namespace app
