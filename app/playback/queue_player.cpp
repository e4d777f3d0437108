/*
 * Builds moves through the queue from the player's own stop(), seek() and index methods.
 */
#include "app/playback/queue_player.h"

namespace app {

QCoro::Task<void> QueuePlayer::editsEnded() { co_return; }

QCoro::Task<void> QueuePlayer::cue(int index, qint64 positionUs) {
    co_await stop();
    co_await seek(positionUs, index);
}

QCoro::Task<void> QueuePlayer::seekToNext() {
    const std::optional<int> next = nextIndex();
    // Starts the neighbour at its beginning; without one nothing happens.
    if (next) co_await seek(0, *next);
}

QCoro::Task<void> QueuePlayer::seekToPrevious() {
    const std::optional<int> previous = previousIndex();
    if (previous) co_await seek(0, *previous);
}

} // namespace app
