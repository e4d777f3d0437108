/*
 * Turns favourite presets and the user's folders into a flat list of lines in display order.
 * favoriteLines first fills lookup tables for the presets placed in each folder, the count each
 * folder shows and its child folders; linesIn then walks them depth first and appends the lines.
 * The counts are complete before the walk starts, so neither the search nor a closed folder
 * changes them.
 */
#include "app/visualizer/panel/favorite_lines.h"

#include <QHash>
#include <QVarLengthArray>

namespace app {

namespace {

// Holds references to the arguments of favoriteLines and pointers into its library, so it must not
// outlive that call.
struct FavoriteTree {
    const PresetFolders& folders;
    const QString& query;
    const std::optional<QString>& editing;
    QHash<QString, QList<const MilkdropPreset*>> placedIn; // "" for the top level
    QHash<QString, int> counts;
    QHash<QString, QList<PresetFolder>> children; // by name; "" for the top level

    // Expects the query in lower case already, since only the preset's side is lowered here.
    bool presetMatches(const MilkdropPreset& preset) const {
        return preset.name().toLower().contains(query) || preset.group().toLower().contains(query);
    }

    // Appends the lines of one level to `out`: its folders by name, each followed by what it
    // holds when drawn open, then its own presets.
    void linesIn(const std::optional<QString>& parent, int depth, bool every, QList<PresetLine>& out) const {
        for (const PresetFolder& folder : children.value(parent.value_or(QString()))) {
            // True from the top when there is no search, and passed down from a folder whose name
            // matched, so that everything inside that folder is listed unfiltered.
            const bool matches = every || folder.name.toLower().contains(query);
            // The folder's line goes in before it is known whether anything below matches; this
            // index lets it be taken out again.
            const qsizetype at = out.size();
            PresetLine line;
            line.kind = PresetLine::Kind::folder;
            line.depth = depth;
            line.folder = folder;
            line.count = counts.value(folder.id);
            // A folder listed under its own name keeps the user's open state; one that is there
            // for its contents is forced open so the hits can be seen.
            line.expanded = matches ? folder.open : true;
            // Judged on the whole tree, so a folder whose contents the search hides is not called
            // empty.
            line.empty = placedIn.value(folder.id).isEmpty() && children.value(folder.id).isEmpty();
            out.append(std::move(line));
            linesIn(folder.id, depth + 1, matches, out);
            const bool below = out.size() > at + 1;
            // The folder being named stays, even when neither it nor its contents match.
            if (!matches && !below && editing != folder.id) {
                out.resize(at);
                continue;
            }
            // Cuts the contents of a closed folder: with its line at 3 and three lines below it,
            // the list shrinks from 7 to 4.
            if (!out.at(at).expanded) out.resize(at + 1);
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
    FavoriteTree tree{folders, query, editing, {}, {}, {}};
    tree.children.insert(QString(), folders.foldersIn(std::nullopt));
    // Folders without subfolders get no entry; value() gives an empty list for them.
    for (const auto& [id, folder] : folders.folders())
        if (QList<PresetFolder> inside = folders.foldersIn(id); !inside.isEmpty()) tree.children.insert(id, std::move(inside));
    // Each folder's own favourites, then what every folder holds down its stored parent chain
    // (a chain that loops ends when it comes back).
    QHash<QString, int> direct;
    for (const MilkdropPreset& preset : library) {
        if (!favorites.contains(preset.relative)) continue;
        const std::optional<QString> in = folders.folderOf(preset.relative);
        tree.placedIn[in.value_or(QString())].append(&preset);
        if (in) ++direct[*in];
    }
    const size_t limit = folders.folders().size() + 1;
    for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
        // The folders this chain has already added to. With A inside B and B inside A, each is
        // counted once and the walk stops.
        QVarLengthArray<QString, 8> counted;
        std::optional<QString> at = it.key();
        for (size_t step = 0; at && step < limit && !counted.contains(*at); ++step) {
            counted.append(*at);
            // Two favourites directly in C and one in its parent B give C a count of 2 and B a
            // count of 3.
            tree.counts[*at] += it.value();
            const auto found = folders.folders().find(*at);
            // A parent id that has no folder ends the chain.
            at = found == folders.folders().end() ? std::nullopt : found->second.parent;
        }
    }
    QList<PresetLine> lines;
    tree.linesIn(std::nullopt, 0, query.isEmpty(), lines);
    return lines;
}

} // namespace app
