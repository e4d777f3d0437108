/*
 * Turns a flat preset list into a tree of kinds, and flattens that tree again into the lines to
 * draw. The constructor groups preset indexes by kind and links each kind to its parent; lines()
 * then walks the links recursively under a search. The list is kept unchanged beside the indexes,
 * which is what keeps them valid.
 */
#include "app/visualizer/panel/preset_kinds.h"

#include <algorithm>

namespace app {

namespace {

QString kindParentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

bool kindPresetMatches(const MilkdropPreset& preset, const QString& query) {
    return preset.name().toLower().contains(query) || preset.group().toLower().contains(query);
}

} // namespace

PresetKinds::PresetKinds(QList<MilkdropPreset> source) : source_(std::move(source)) {
    QHash<QString, QSet<QString>> known;
    for (qsizetype i = 0; i < source_.size(); ++i) {
        const QString group = source_.at(i).group();
        presetsByKind_[group].append(i);
        // Walk up until a kind that is known already: building stays linear.
        for (QString path = group; !path.isEmpty(); path = kindParentOf(path)) {
            // For "Space/Deep" the first round files it under "Space" and the second files "Space"
            // under "". Another preset of the same kind stops at once, its ancestors being linked
            // already.
            QSet<QString>& siblings = known[kindParentOf(path)];
            if (siblings.contains(path)) break;
            siblings.insert(path);
        }
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        QStringList kinds(it.value().cbegin(), it.value().cend());
        std::sort(kinds.begin(), kinds.end(), [](const QString& a, const QString& b) {
            const QString left = nameOf(a).toLower(), right = nameOf(b).toLower();
            // Names equal but for their case are ordered by path, because the set they come from
            // has no stable order of its own.
            return left != right ? left < right : a < b;
        });
        children_.insert(it.key(), std::move(kinds));
    }
}

bool PresetKinds::builtFrom(const QList<MilkdropPreset>& list) const {
    return list.constData() == source_.constData() && list.size() == source_.size();
}

int PresetKinds::count(const QString& path) const {
    if (const auto known = counts_.constFind(path); known != counts_.constEnd()) return *known;
    // Sums the kind's own presets and its children's counts, each remembered, so later calls need
    // no walk.
    int total = int(presetsByKind_.value(path).size());
    for (const QString& child : children_.value(path)) total += count(child);
    counts_.insert(path, total);
    return total;
}

QString PresetKinds::nameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QList<PresetLine> PresetKinds::lines(const QString& query, const QSet<QString>& openKinds) const {
    QList<PresetLine> out;
    linesIn(QString(), 0, query.isEmpty(), query, openKinds, out);
    return out;
}

// `every` means that there is no search or that a kind above matched by name, so everything below
// is kept untested. Otherwise a kind must match itself or hold a match.
void PresetKinds::linesIn(const QString& path, int depth, bool every, const QString& query, const QSet<QString>& openKinds,
                          QList<PresetLine>& out) const {
    for (const QString& child : children_.value(path)) {
        const bool nameMatches = every || nameOf(child).toLower().contains(query);
        const bool open = openKinds.contains(child);
        QList<PresetLine> below;
        // A closed kind whose name matches is not descended.
        if (!nameMatches || open) linesIn(child, depth + 1, nameMatches, query, openKinds, below);
        // The lines below are gathered before the kind's own line, since they decide whether it
        // shows at all.
        if (!nameMatches && below.isEmpty()) continue;
        PresetLine line;
        line.kind = PresetLine::Kind::folder;
        line.depth = depth;
        line.folder = PresetFolder{QStringLiteral("kind ") + child, nameOf(child), std::nullopt, open};
        line.count = count(child);
        line.expanded = nameMatches ? open : true;
        line.kindPath = child;
        out.append(std::move(line));
        if (out.last().expanded) out.append(below);
    }
    for (const qsizetype index : presetsByKind_.value(path)) {
        const MilkdropPreset& preset = source_.at(index);
        if (!every && !kindPresetMatches(preset, query)) continue;
        out.append(PresetLine::presetAt(preset, depth, std::nullopt, true));
    }
}

} // namespace app
