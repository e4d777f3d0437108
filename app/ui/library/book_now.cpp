/*
 * Derives the title and the subtitle line of what is playing, preferring the audiobook over the
 * plain track. Without a value to show, the functions return nothing rather than an empty string.
 */
#include "app/ui/library/book_now.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"

#include <QStringList>

namespace app {

std::optional<QString> BookNow::nowTitle(const PlayerService& player) {
    if (const BookPlayer* books = player.books(); books && books->book()) return books->book()->title;
    if (const std::optional<ks::Track> track = player.current()) return track->title;
    return std::nullopt;
}

std::optional<Chapter> BookNow::chapterNow(const PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return std::nullopt;
    const QList<Chapter> chapters = books->chapters();
    const std::optional<int> index = books->chapterIndex();
    // A book with fewer than two chapters reports none. The index is checked against the list
    // before use: with 5 chapters, 0 to 4 pass.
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
    // Reached with no parts when the author is empty and there is no titled chapter.
    if (line.isEmpty()) return std::nullopt;
    return line;
}

} // namespace app
