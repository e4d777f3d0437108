/*
 * Serves the rows to a QML list and derives each row's mode from the current group instead of
 * storing it. The rows stay fixed after construction; setGroup() and setRing() change only what
 * surrounds them and report the affected range through tell().
 */
#include "app/ui/now_playing/lyrics/synced_rows_model.h"

#include <algorithm>

namespace app {

SyncedRowsModel::SyncedRowsModel(QList<SyncedRow> rows, QObject* parent)
    : QAbstractListModel(parent), rows_(std::move(rows)) {}

SyncedRowsModel::Mode SyncedRowsModel::modeOf(int index) const {
    // With no current group first_ is -1 and every row is still to come.
    if (first_ < 0 || index > last_) return Mode::coming;
    return index < first_ ? Mode::past : Mode::current;
}

QString SyncedRowsModel::toString(Mode mode) {
    switch (mode) {
    case Mode::past: return QStringLiteral("past");
    case Mode::current: return QStringLiteral("current");
    case Mode::coming: return QStringLiteral("coming");
    }
    return {};
}

void SyncedRowsModel::setGroup(int first, int last) {
    if (first == first_ && last == last_) return;
    // Every row from the earlier of the two groups' beginnings to the later of their ends may
    // change its place; before the first line every row is coming.
    const int from = first_ < 0 || first < 0 ? 0 : std::min(first_, first);
    // Going from group 2 to 2 to group 3 to 4 reports rows 2 to 4. From no group to row 5 it
    // reports 0 to 5, as rows 0 to 4 turn past.
    const int to = std::max(last_, last);
    first_ = first;
    last_ = last;
    if (to >= 0) tell(from, to, ModeRole);
}

void SyncedRowsModel::setRing(std::optional<int> ring) {
    if (ring == ring_) return;
    // The old row is kept so that both it and the new one are reported, after ring_ has changed,
    // since views may read data() during the signal.
    const std::optional<int> before = ring_;
    ring_ = ring;
    if (before) tell(*before, *before, RingRole);
    if (ring_) tell(*ring_, *ring_, RingRole);
}

void SyncedRowsModel::tell(int from, int to, int role) {
    // Cuts the range to existing rows; an empty range sends no signal.
    from = std::max(from, 0);
    to = std::min(to, int(rows_.size()) - 1);
    if (from > to) return;
    Q_EMIT dataChanged(index(from), index(to), {role});
}

int SyncedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SyncedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const SyncedRow& row = rows_[index.row()];
    switch (role) {
    case TextRole: return row.text;
    case PauseRole: return row.pause();
    case ModeRole: return toString(modeOf(index.row()));
    // An empty ring equals no row number, so this is false for every row then.
    case RingRole: return ring_ == index.row();
    default: return {};
    }
}

QHash<int, QByteArray> SyncedRowsModel::roleNames() const {
    return {{TextRole, "text"}, {PauseRole, "pause"}, {ModeRole, "mode"}, {RingRole, "ring"}};
}

} // namespace app
