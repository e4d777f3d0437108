#pragma once

#include "app/visualizer/milkdrop/milkdrop_preset.h"
#include "app/visualizer/panel/preset_line.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace app {

// The kinds of a preset list: every folder inside the presets folder that holds presets, directly
// or deeper down, keyed by its path ("Space/Deep"; "" is the top level, which has no line). Built
// once for a list; its counts are remembered.
class PresetKinds {
public:
    explicit PresetKinds(QList<MilkdropPreset> source);

    // Whether it was built from this very list (not only an equal one).
    bool builtFrom(const QList<MilkdropPreset>& list) const;
    // The presets in the kind and in every kind below it.
    int count(const QString& path) const;
    // The kind's own name: the text after its path's last "/".
    static QString nameOf(const QString& path);

    // The tree's lines for a search (trimmed and lower-cased; empty: everything) and the open kinds:
    // kinds first, by name, then each kind's own presets in list order. A kind that shows only for
    // what matches inside it is drawn expanded, whatever its saved state.
    QList<PresetLine> lines(const QString& query, const QSet<QString>& openKinds) const;

private:
    void linesIn(const QString& path, int depth, bool every, const QString& query, const QSet<QString>& openKinds,
                 QList<PresetLine>& out) const;

    QList<MilkdropPreset> source_;
    QHash<QString, QList<qsizetype>> presetsByKind_; // indexes into source_
    QHash<QString, QStringList> children_;
    mutable QHash<QString, int> counts_;
};

} // namespace app
