/*
 * Keeps the chapter progress for one player and one position, and tells the seek row when it
 * changes. A new position and a change in the player both lead to the same refresh, which
 * recomputes the progress and signals if it differs. Seeks go the other way: a fraction becomes
 * whole-book time and is pushed to a queue bound to the player.
 */
#include "app/ui/library/books/chapter_seek_model.h"

#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/ui/now_playing/bar/seek_row.h"

namespace app {

// Until a player is set, the queue gets a seek that does nothing, so it is usable from the start.
ChapterSeekModel::ChapterSeekModel(QObject* parent)
    : QObject(parent), seeks_([](ks::Duration) -> QCoro::Task<void> { co_return; }) {}

QObject* ChapterSeekModel::service() const { return player_.data(); }

void ChapterSeekModel::setService(QObject* service) {
    auto* player = qobject_cast<PlayerService*>(service);
    if (player == player_) return;
    disconnect(watch_);
    player_ = player;
    const QPointer<PlayerService> target = player;
    // The queue is replaced along with the player, so later seeks reach the new one. The weak
    // pointer covers a player destroyed before a seek runs.
    seeks_ = LatestWins<ks::Duration>([target](ks::Duration time) -> QCoro::Task<void> {
        if (!target || !target->books()) co_return;
        co_await target->books()->seekBook(time);
    });
    // The new player may have no chapter, and the refresh below would then find nothing changed
    // and stay silent; clearing and signalling here announces the change in any case.
    progress_.reset();
    Q_EMIT changed();
    // The chapters come in and change while the position stays.
    if (player) watch_ = connect(player, &PlayerService::changed, this, &ChapterSeekModel::refresh);
    refresh();
}

void ChapterSeekModel::setPosition(double ms) {
    if (ms == positionMs_) return;
    positionMs_ = ms;
    refresh();
}

void ChapterSeekModel::refresh() {
    const auto position = std::chrono::duration_cast<ks::Duration>(std::chrono::duration<double, std::milli>(positionMs_));
    std::optional<ChapterProgress> next = player_ ? ChapterProgress::of(*player_, position) : std::nullopt;
    if (next == progress_) return;
    progress_ = next;
    Q_EMIT changed();
}

QString ChapterSeekModel::elapsedText() const { return progress_ ? SeekRow::elapsed(progress_->into) : QString(); }

QString ChapterSeekModel::remainingText() const {
    return progress_ ? SeekRow::remaining(progress_->into, progress_->length) : QString();
}

QString ChapterSeekModel::slotText() const { return SeekRow::slotText(progress_ ? progress_->length : ks::Duration{0}); }

void ChapterSeekModel::seek(double fraction) {
    // This check also guarantees that there is a progress to read in the next line.
    if (!enabled()) return;
    seeks_.push(progress_->timeAt(fraction));
}

} // namespace app
