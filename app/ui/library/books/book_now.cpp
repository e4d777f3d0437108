/*
 * Reads from the player what its views show of the playing book: title, chapter, a line of author
 * and chapter, and time left. Nothing is stored, so a view has to ask again after the player
 * changes. A missing book is an ordinary case and gives an empty result, a zero time or, for the
 * title, the current track.
 */
#include "app/ui/library/books/book_now.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"

#include <QStringList>

#include <algorithm>

namespace app {

std::optional<QString> BookNow::nowTitle(const PlayerService& player) {
    // The book is asked first because the current track is just a part of it, with a title of its
    // own.
    if (const BookPlayer* books = player.books(); books && books->book()) return books->book()->title;
    if (const std::optional<ks::Track> track = player.current()) return track->title;
    return std::nullopt;
}

std::optional<Chapter> BookNow::chapterNow(const PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return std::nullopt;
    const QList<Chapter> chapters = books->chapters();
    const std::optional<int> index = books->chapterIndex();
    // The index is checked against this very list before it is used, so an index that does not fit
    // gives no chapter instead of a bad access.
    if (chapters.size() < 2 || !index || *index < 0 || *index >= chapters.size()) return std::nullopt;
    return chapters.at(*index);
}

std::optional<QString> BookNow::nowBookLine(const PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return std::nullopt;
    QStringList parts;
    if (!books->book()->author.isEmpty()) parts.append(books->book()->author);
    if (const std::optional<Chapter> chapter = chapterNow(player); chapter && !chapter->title.isEmpty())
        parts.append(chapter->title);
    const QString line = parts.join(QStringLiteral(" · "));
    if (line.isEmpty()) return std::nullopt;
    return line;
}

ks::Duration BookNow::bookLeft(const PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return ks::Duration{0};
    // An elapsed time past the book's length would give a negative rest, so it stops at zero.
    const ks::Duration left = std::max(ks::Duration{0}, books->book()->length() - books->bookElapsed());
    const double speed = books->speed() > 0 ? books->speed() : 1.0;
    // The rest is divided by the speed to give listening time: 60 minutes left at 1.5× show as 40
    // minutes.
    return std::chrono::duration_cast<ks::Duration>(std::chrono::duration<double, std::micro>(double(left.count()) / speed));
}

} // namespace app
