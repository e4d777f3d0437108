/*
 * Fills a tilted wall of square tiles with album covers and presents it as a list model with one
 * row per visible cell. The layout gives the cells, the sync gives the pool of albums, and the
 * build joins them by picking an album for each cell that has none. The picks and cover failures
 * live in an object passed in by reference, so they can outlast this model. One timer swaps a
 * random tile now and then, another lets cells try a failed cover again after a growing wait.
 */
#include "app/ui/library/common/collage.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

// Compares the storage, not the albums. Lists that share their data are surely equal and cost
// nothing to compare; equal lists with separate storage count as different and go through the full
// check in the sync.
bool sameList(const QList<ks::Album>& a, const QList<ks::Album>& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

Collage::Collage(WallPicks& picks, std::function<QString(const ks::Album&)> address,
                 std::function<void(const ks::Album&)> open, ks::Clock& clock, QObject* parent)
    : QAbstractListModel(parent), picks_(picks), address_(std::move(address)), open_(std::move(open)), clock_(clock),
      random_(std::random_device{}()), timer_(clock.makeTimer()), retry_(clock.makeTimer()) {
    timer_->setRepeating(true);
    timer_->onTimeout = [this] { swapOne(); };
    timer_->start(swapMs);
    retry_->onTimeout = [this] {
        const qint64 now = clock_.monotonicMs();
        qint64 next = std::numeric_limits<qint64>::max();
        const QList<WallCell> waiting = retries_.keys();
        // The keys are copied first, since the loop removes entries from the map.
        for (const WallCell& cell : waiting) {
            const qint64 at = retries_.value(cell);
            if (at <= now) {
                retries_.remove(cell);
                // The raised count alters the tile's face value, so the view sees a change
                // although the album is the same.
                attempts_[cell] += 1;
                tileChanged(cell);
            } else {
                next = std::min(next, at);
            }
        }
        // The timer is set for the earliest cell still waiting, at least one millisecond ahead.
        if (!retries_.isEmpty()) retry_->start(std::max<qint64>(1, next - now));
    };
}

Collage::~Collage() = default;

double Collage::angleDegrees() const { return theta * 180 / 3.14159265358979323846; }

// Lists the grid cells whose turned tiles can touch the area, row by row with rising columns. The
// build relies on this order. An empty or undefined size gives no cells.
QList<WallCell> Collage::cellsOn(double width, double height) {
    QList<WallCell> cells;
    if (!(width > 0) || !(height > 0)) return cells;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Half a tile's diagonal is the furthest a turned tile reaches from its centre, so the area
    // grown by it includes the centre of any tile that shows even a corner.
    const double grow = tile / 2 * std::sqrt(2.0);
    const QRectF area(-grow, -grow, width + 2 * grow, height + 2 * grow);
    double minU = std::numeric_limits<double>::max(), maxU = -minU, minV = minU, maxV = -minU;
    for (const QPointF& corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        // The corners are turned back into the grid's own directions, the reverse of the turn
        // applied to the centres below; their extremes bound the rows and columns to try.
        const double u = corner.x() * c + corner.y() * s;
        const double v = -corner.x() * s + corner.y() * c;
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const int kmin = int(std::floor(minU / pitch));
    const int kmax = int(std::ceil(maxU / pitch));
    const int jmin = int(std::floor(minV / pitch));
    const int jmax = int(std::ceil(maxV / pitch));
    for (int j = jmin - 1; j <= jmax; ++j) {
        for (int k = kmin - 1; k <= kmax; ++k) {
            const double m = pitch * k + tile / 2;
            const double o = pitch * j + tile / 2;
            const double x = m * c - o * s;
            const double y = m * s + o * c;
            // The range is only a box around the turned area, so each centre is tested against the
            // area itself.
            if (x >= area.left() && x < area.right() && y >= area.top() && y < area.bottom()) cells.append({k, j});
        }
    }
    return cells;
}

void Collage::sync(const QString& key, const QList<ks::Album>& pool) {
    // This has to be worked out before the pool is overwritten below. It tells whether this model
    // was already built from the same list.
    const bool known = pool_.constData() == pool.constData() && pool_.size() == pool.size() && built_;
    // The shared picks may already match this list while this model does not; then a build is
    // enough and no pick changes.
    if (picks_.lastPool && sameList(*picks_.lastPool, pool)) {
        pool_ = pool;
        if (!known && !cells_.isEmpty()) build();
        return;
    }
    QSet<QString> ids;
    for (const ks::Album& album : pool) ids.insert(album.id);
    // The albums count as the same when the ids match, whatever their order or other fields.
    bool unchanged = picks_.lastPool && picks_.lastPool->size() == ids.size();
    if (unchanged)
        unchanged = std::all_of(picks_.lastPool->begin(), picks_.lastPool->end(),
                                [&](const ks::Album& album) { return ids.contains(album.id); });
    picks_.lastPool = pool;
    pool_ = pool;
    built_ = false;
    // The picks are thrown away when both the key and the set of albums changed. A new key over
    // the same albums leaves the wall as it is.
    if (!unchanged && picks_.key != key) {
        picks_.key = key;
        picks_.picks.clear();
    } else if (pool_.isEmpty()) {
        picks_.picks.clear();
    } else {
        // The same albums keep their cells with their fresh records; the others are picked anew.
        QHash<QString, qsizetype> at;
        for (qsizetype i = 0; i < pool_.size(); ++i) at.insert(pool_.at(i).id, i);
        // The ids are taken once, before the loop starts to replace albums that left the pool.
        const QSet<QString> shown = onWall();
        for (auto it = picks_.picks.begin(); it != picks_.picks.end(); ++it) {
            const auto found = at.constFind(it.value().id);
            it.value() = found != at.constEnd() ? pool_.at(*found) : pick(shown);
        }
    }
    if (!cells_.isEmpty()) build();
}

void Collage::layOut(double width, double height) {
    const QList<WallCell> cells = cellsOn(width, height);
    // The same cells need no rebuild, so small size changes pass unnoticed. After a sync that
    // found no cells, the cleared flag forces the build here.
    if (cells == cells_ && built_) return;
    cells_ = cells;
    build();
}

void Collage::build() {
    beginResetModel();
    if (!pool_.isEmpty()) {
        QSet<QString> ids = onWall();
        for (const WallCell& cell : cells_) {
            // Cells keep their earlier picks, so resizing does not reshuffle the wall. Picks of
            // cells outside the new layout stay stored and return when the wall grows again.
            if (picks_.picks.contains(cell)) continue;
            const ks::Album album = pick(ids);
            picks_.picks.insert(cell, album);
            // Adding the id at once lets the next cell of this pass avoid it too.
            ids.insert(album.id);
        }
    }
    if (cells_.isEmpty()) {
        box_ = {};
    } else {
        // Columns need a full scan because the rows of a tilted wall start and end at different
        // columns; for the rows the first and last cell suffice, as the cells are ordered by row.
        int c0 = cells_.first().column, c1 = c0;
        for (const WallCell& cell : cells_) {
            c0 = std::min(c0, cell.column);
            c1 = std::max(c1, cell.column);
        }
        const int r0 = cells_.first().row;
        const int r1 = cells_.last().row;
        // The box is in grid coordinates before the turn. Columns -2 to 3 make it six pitches
        // wide, starting at -2 pitches.
        box_ = QRectF(pitch * c0, pitch * r0, (c1 - c0 + 1) * pitch, (r1 - r0 + 1) * pitch);
    }
    built_ = true;
    ++builds_;
    endResetModel();
    Q_EMIT wallChanged();
}

QSet<QString> Collage::onWall() const {
    QSet<QString> ids;
    for (const WallCell& cell : cells_) {
        const auto found = picks_.picks.constFind(cell);
        if (found != picks_.picks.constEnd()) ids.insert(found->id);
    }
    return ids;
}

// An album counts as failing until its back-off time has passed; its failure count is kept beyond
// that, so another failure waits longer.
bool Collage::failing(const QString& albumId) const {
    const auto found = picks_.failures.constFind(albumId);
    return found != picks_.failures.constEnd() && clock_.monotonicMs() < found->retryAtMs;
}

// Picks at random in three stages: an album that is neither on the wall nor failing, then one that
// is not failing, then any. The first two give up after a fixed number of tries, so the result can
// still be failing and the caller has to check if that matters.
ks::Album Collage::pick(const QSet<QString>& ids) {
    if (pool_.isEmpty()) return {};
    std::uniform_int_distribution<qsizetype> any(0, pool_.size() - 1);
    // When the wall holds as many albums as the pool has entries, a search for an unused one is
    // skipped.
    if (ids.size() < pool_.size()) {
        for (int i = 0; i < tries; ++i) {
            const ks::Album& album = pool_.at(any(random_));
            if (!ids.contains(album.id) && !failing(album.id)) return album;
        }
    }
    // A repeat on the wall is allowed then, but a cover that failed a moment ago is not taken
    // while another can be found.
    for (int i = 0; i < tries; ++i) {
        const ks::Album& album = pool_.at(any(random_));
        if (!failing(album.id)) return album;
    }
    return pool_.at(any(random_));
}

void Collage::swapOne() {
    // With fewer than two albums a swap could not change anything, and a hidden wall is left
    // alone.
    if (!shown_ || cells_.isEmpty() || pool_.size() < 2) return;
    std::uniform_int_distribution<qsizetype> any(0, cells_.size() - 1);
    replace(cells_.at(any(random_)));
}

void Collage::replace(const WallCell& cell) {
    if (!shown_ || !picks_.picks.contains(cell) || pool_.isEmpty()) return;
    // The wall's ids include this cell's own album, so the first stage of the pick avoids putting
    // the same cover back.
    picks_.picks.insert(cell, pick(onWall()));
    tileChanged(cell);
}

void Collage::coverFailed(int column, int row, const QString& albumId) {
    const WallCell cell{column, row};
    const auto found = picks_.picks.constFind(cell);
    // A late report for a cover the cell no longer shows is ignored, so it neither counts as a
    // failure nor replaces the new tile.
    if (found == picks_.picks.constEnd() || found->id != albumId || pool_.isEmpty()) return;
    WallPicks::Failure& failure = picks_.failures[albumId];
    failure.count += 1;
    // The first failure waits the base time, the second twice and the third four times as long, up
    // to the longest wait. The limit of 20 keeps the shift from growing without end.
    const int doublings = std::min(failure.count - 1, 20);
    failure.retryAtMs = clock_.monotonicMs() + std::min(longestRetryMs, firstRetryMs << doublings);
    // The failure is recorded before this pick, so the album that just failed is avoided if
    // another can be found.
    const ks::Album other = pick(onWall());
    if (failing(other.id)) {
        // Nothing here can show now: the cell waits and tries its own cover after the back-off.
        retryLater(cell, failure.retryAtMs);
        return;
    }
    picks_.picks.insert(cell, other);
    tileChanged(cell);
}

// Stores the cell's retry time, replacing an earlier one, and sets the single timer for the
// earliest of all waiting cells, so a later time does not delay the others.
void Collage::retryLater(const WallCell& cell, qint64 atMs) {
    retries_.insert(cell, atMs);
    qint64 next = atMs;
    for (const qint64 at : std::as_const(retries_)) next = std::min(next, at);
    retry_->start(std::max<qint64>(1, next - clock_.monotonicMs()));
}

void Collage::tileChanged(const WallCell& cell) {
    const qsizetype at = cells_.indexOf(cell);
    // A stored pick may belong to a cell outside the current layout, which has no row to report.
    if (at < 0 || !built_) return;
    const QModelIndex index = this->index(int(at));
    // A tile never moves when its album changes, so the position roles are left out.
    Q_EMIT dataChanged(index, index, {albumIdRole, addressRole, faceRole});
}

void Collage::openAt(int column, int row) const {
    const auto found = picks_.picks.constFind(WallCell{column, row});
    if (found != picks_.picks.constEnd() && open_) open_(*found);
}

std::optional<ks::Album> Collage::pickAt(const WallCell& cell) const {
    const auto found = picks_.picks.constFind(cell);
    if (found == picks_.picks.constEnd()) return std::nullopt;
    return *found;
}

void Collage::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

int Collage::rowCount(const QModelIndex& parent) const {
    // After a sync the model has no rows until it is built again, and an empty pool shows none
    // even when cells are laid out.
    if (parent.isValid() || !built_ || pool_.isEmpty()) return 0;
    return int(cells_.size());
}

QVariant Collage::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const WallCell cell = cells_.at(index.row());
    const std::optional<ks::Album> album = pickAt(cell);
    switch (role) {
    // Positions are relative to the box, so the leftmost column starts at 0 although its grid
    // column may be negative.
    case xRole: return pitch * cell.column - box_.x();
    case yRole: return pitch * cell.row - box_.y();
    case columnRole: return cell.column;
    case rowRole: return cell.row;
    case albumIdRole: return album ? album->id : QString();
    case addressRole: return album && address_ ? address_(*album) : QString();
    // The value joins the album's id and the cell's retry count, such as "id#0" and then "id#1",
    // so it differs after a swap as well as after a retry.
    case faceRole: return (album ? album->id : QString()) + QLatin1Char('#') + QString::number(attempts_.value(cell));
    default: return {};
    }
}

QHash<int, QByteArray> Collage::roleNames() const {
    return {{xRole, "tileX"},          {yRole, "tileY"},         {columnRole, "column"}, {rowRole, "row"},
            {albumIdRole, "albumId"}, {addressRole, "address"}, {faceRole, "face"}};
}

} // namespace app
