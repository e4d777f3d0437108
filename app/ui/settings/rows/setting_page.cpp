/*
 * Answers what a group or page of settings holds, what is drawn now and what a search finds, by
 * walking the tree of rows, compound parts and children. Groups do the walking and pages join
 * their results in group order. The drawn variants stop at a hidden group or row, while search and
 * lookup by id go through the full tree, so they also find rows that are hidden. Results are raw
 * pointers into the page list and its rows, so they hold only while those stay alive and
 * unchanged.
 */
#include "app/ui/settings/rows/setting_page.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

// Depth-first search that uses the path as its stack: a row is put on before it is tested and
// stays there when the row or something below it matches. Rows match by address, not by id.
bool holdsPath(const SettingRowPtr& row, const SettingRowDef* wanted, RowList& path) {
    path.append(row.get());
    if (row.get() == wanted) return true;
    if (const auto* compound = dynamic_cast<const CompoundRow*>(row.get()))
        for (const SettingRowPtr& part : compound->parts())
            if (holdsPath(part, wanted, path)) return true;
    for (const SettingRowPtr& child : row->children())
        if (holdsPath(child, wanted, path)) return true;
    // A dead end takes itself off again, so that the caller goes on to the next sibling with the
    // path it had.
    path.removeLast();
    return false;
}

// A hidden row returns before its parts and children are looked at, which is what drops everything
// below it. A compound row is replaced by its parts, but its children still follow them.
void appendDrawnLeaves(const SettingRowPtr& row, const SettingsContext& context, RowList& leaves) {
    if (!row->shown(context)) return;
    if (const auto* compound = dynamic_cast<const CompoundRow*>(row.get())) {
        for (const SettingRowPtr& part : compound->parts()) appendDrawnLeaves(part, context, leaves);
    } else {
        leaves.append(row.get());
    }
    for (const SettingRowPtr& child : row->children()) appendDrawnLeaves(child, context, leaves);
}

} // namespace

RowList SettingGroup::leaves() const {
    RowList list;
    for (const SettingRowPtr& row : rows) list.append(row->leaves());
    return list;
}

RowList SettingGroup::tree() const {
    RowList list;
    for (const SettingRowPtr& row : rows) list.append(row->tree());
    return list;
}

std::optional<QString> SettingGroup::anchorOf(const QString& rowId) const { return anchorAmong(rows, rowId); }

RowList SettingGroup::pathTo(const SettingRowDef* row) const {
    RowList path;
    for (const SettingRowPtr& top : rows)
        if (holdsPath(top, row, path)) return path;
    return {};
}

bool SettingGroup::draws(const SettingRowDef* row, const SettingsContext& context) const {
    if (!shownBy(shownWhen, context)) return false;
    const RowList path = pathTo(row);
    if (path.isEmpty()) return false;
    return std::all_of(path.begin(), path.end(), [&](const SettingRowDef* step) { return step->shown(context); });
}

RowList SettingGroup::drawnLeaves(const SettingsContext& context) const {
    RowList list;
    if (!shownBy(shownWhen, context)) return list;
    for (const SettingRowPtr& row : rows) appendDrawnLeaves(row, context, list);
    return list;
}

RowList SettingPageDef::rows() const {
    RowList list;
    for (const SettingGroup& group : groups) list.append(group.leaves());
    return list;
}

RowList SettingPageDef::drawnRows(const SettingsContext& context) const {
    RowList list;
    for (const SettingGroup& group : groups) list.append(group.drawnLeaves(context));
    return list;
}

// Counts leaves, so a compound row with two changed parts adds 2, not 1. Without settings nothing
// can be compared, and the count is 0.
int SettingPageDef::modifiedCount(const SettingsContext& context) const {
    if (!context.settings) return 0;
    const RowList drawn = drawnRows(context);
    return int(std::count_if(drawn.begin(), drawn.end(),
                             [&](const SettingRowDef* row) { return row->isModified(*context.settings); }));
}

QList<SettingHit> searchSettings(const QList<SettingPageDef>& pages, const QString& query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    QList<SettingHit> byLabel;
    QList<SettingHit> byPlace;
    for (const SettingPageDef& page : pages) {
        for (const SettingGroup& group : page.groups) {
            const QString place = page.title + u' ' + group.title.value_or(QString());
            for (const SettingRowDef* row : group.tree()) {
                const QString label = row->label().toLower();
                // The label is not in this text and is tested on its own below. Matching is by
                // substring, so "vol" finds "Volume".
                const QString haystack = (place + u' ' + row->searchText().join(u' ')).toLower();
                bool all = true;
                bool allInLabel = true;
                for (const QString& word : words) {
                    const bool inLabel = label.contains(word);
                    allInLabel = allInLabel && inLabel;
                    if (!inLabel && !haystack.contains(word)) {
                        all = false;
                        break;
                    }
                }
                // With the label "Output device" on a page titled "Audio", the query "audio
                // device" lands in the second rank, because "audio" is found only in the place,
                // while "output dev" lands in the first.
                if (!all) continue;
                (allInLabel ? byLabel : byPlace).append(SettingHit{&page, &group, row});
            }
        }
    }
    return byLabel + byPlace;
}

std::optional<SettingHit> findSettingRow(const QList<SettingPageDef>& pages, const QString& rowId) {
    for (const SettingPageDef& page : pages)
        for (const SettingGroup& group : page.groups)
            for (const SettingRowDef* row : group.tree())
                if (row->id() == rowId) return SettingHit{&page, &group, row};
    return std::nullopt;
}

} // namespace app
