#include "app/visualizer/panel/favorite_lines.h"

#include <QHash>

namespace app {

namespace {

struct FavoriteTree {
    const PresetFolders& folders;
    const QString& query;
    const std::optional<QString>& editing;
    QHash<QString, QList<const MilkdropPreset*>> placedIn; // "" for the top level
    QHash<QString, int> counts;

    bool presetMatches(const MilkdropPreset& preset) const {
        return preset.name().toLower().contains(query) || preset.group().toLower().contains(query);
    }

    void linesIn(const std::optional<QString>& parent, int depth, bool every, QList<PresetLine>& out) const {
        for (const PresetFolder& folder : folders.foldersIn(parent)) {
            const bool matches = every || folder.name.toLower().contains(query);
            QList<PresetLine> below;
            linesIn(folder.id, depth + 1, matches, below);
            if (!matches && below.isEmpty() && editing != folder.id) continue;
            PresetLine line;
            line.kind = PresetLine::Kind::folder;
            line.depth = depth;
            line.folder = folder;
            line.count = counts.value(folder.id);
            line.expanded = matches ? folder.open : true;
            line.empty = placedIn.value(folder.id).isEmpty() && folders.foldersIn(folder.id).isEmpty();
            out.append(std::move(line));
            if (out.last().expanded) out.append(below);
        }
        for (const MilkdropPreset* preset : placedIn.value(parent.value_or(QString()))) {
            if (!every && !presetMatches(*preset)) continue;
            out.append(PresetLine::presetAt(*preset, depth, parent, false));
        }
    }
};

} // namespace

QList<PresetLine> favoriteLines(const QList<MilkdropPreset>& library, const QSet<QString>& favorites,
                                const PresetFolders& folders, const QString& query,
                                const std::optional<QString>& editing) {
    FavoriteTree tree{folders, query, editing, {}, {}};
    const size_t limit = folders.folders().size() + 1;
    for (const MilkdropPreset& preset : library) {
        if (!favorites.contains(preset.relative)) continue;
        const std::optional<QString> in = folders.folderOf(preset.relative);
        tree.placedIn[in.value_or(QString())].append(&preset);
        // Every folder on the stored parent chain holds it; a chain that loops ends.
        QSet<QString> counted;
        std::optional<QString> at = in;
        for (size_t step = 0; at && step < limit && !counted.contains(*at); ++step) {
            counted.insert(*at);
            ++tree.counts[*at];
            const auto found = folders.folders().find(*at);
            at = found == folders.folders().end() ? std::nullopt : found->second.parent;
        }
    }
    QList<PresetLine> lines;
    tree.linesIn(std::nullopt, 0, query.isEmpty(), lines);
    return lines;
}

} // namespace app
