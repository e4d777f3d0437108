/*
 * Converts between a position in the playing file and a place in the current chapter. Chapters are
 * measured in whole-book time while the player reports time within a file, so the time before that
 * file is added on the way in. The way back, from a fraction of the chapter, gives whole-book
 * time.
 */
#include "app/ui/library/books/chapter_progress.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"

#include <algorithm>

namespace app {

std::optional<ChapterProgress> ChapterProgress::of(const PlayerService& player, ks::Duration position) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return std::nullopt;
    const std::optional<int> part = books->bookFile();
    if (!part) return std::nullopt;
    const auto [end, start] = books->chapterSpan(books->chapterAt(*part, position));
    ChapterProgress progress;
    progress.start = start;
    progress.length = std::max(ks::Duration{0}, end - start);
    // For a file starting at 30:00, position 5:00 and a chapter start of 33:00, this gives 2:00.
    // The clamp keeps it within the chapter.
    progress.into = std::clamp(books->book()->before(*part) + position - start, ks::Duration{0}, progress.length);
    return progress;
}

ks::Duration ChapterProgress::timeAt(double fraction) const {
    // A fraction outside 0 to 1 lands on the chapter's start or end, never in a neighbouring
    // chapter.
    return start + std::chrono::duration_cast<ks::Duration>(
                       std::chrono::duration<double, std::micro>(double(length.count()) * std::clamp(fraction, 0.0, 1.0)));
}

} // namespace app
