#pragma once

#include "app/state/preset_folders.h"
#include "app/visualizer/milkdrop/milkdrop_preset.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// One line of a presets tree (the favourites and the kinds of the All tab): a folder with what it
// holds under it, or a preset.
struct PresetLine {
    enum class Kind { folder, preset };
    static constexpr double folderExtent = 36;
    static constexpr double compactExtent = 36;
    static constexpr double presetExtent = 44;

    Kind kind = Kind::preset;
    int depth = 0;
    // A folder line.
    PresetFolder folder;
    int count = 0;
    bool expanded = false;
    bool empty = false;
    std::optional<QString> kindPath; // set for a kind of the All tab
    // A preset line.
    MilkdropPreset preset;
    std::optional<QString> folderId; // the favourites folder holding it; none when loose or a kind
    bool compact = false;

    static PresetLine presetAt(const MilkdropPreset& preset, int depth, std::optional<QString> folderId, bool compact) {
        PresetLine line;
        line.preset = preset;
        line.depth = depth;
        line.folderId = std::move(folderId);
        line.compact = compact;
        return line;
    }

    bool isFolder() const { return kind == Kind::folder; }
    QString id() const { return isFolder() ? QStringLiteral("folder ") + folder.id : QStringLiteral("preset ") + preset.relative; }
    double extent() const { return isFolder() ? folderExtent : compact ? compactExtent : presetExtent; }

    friend bool operator==(const PresetLine&, const PresetLine&) = default;
};

// The offset of the first line showing the preset: the extents of the lines above it; none when
// no line shows it.
std::optional<double> offsetOfPreset(const QList<PresetLine>& lines, const QString& relative);

// Where a list showing `lines` must scroll so that a folder's line shows whole, given its present
// offset and height and its largest offset; none when it can stay or the folder has no line. The
// lines start `top` below the list's own top.
std::optional<double> scrollToShowFolder(const QList<PresetLine>& lines, const QString& folderId, double offset,
                                         double visibleHeight, double maxOffset, double top);

} // namespace app
