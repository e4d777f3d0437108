#pragma once

#include "app/books/chapter.h"
#include "ks_core/models/time_values.h"

#include <QString>

#include <optional>

namespace app {

class PlayerService;

// What the player views show of the audiobook that plays, read from the player.
class BookNow {
public:
    // The playing book's title; without a book the current track's title; none without either.
    static std::optional<QString> nowTitle(const PlayerService& player);
    // The current chapter when the book has at least two chapters; else none.
    static std::optional<Chapter> chapterNow(const PlayerService& player);
    // The author and the current chapter's title, those there are, joined with " · "; none
    // without a book or when that leaves nothing.
    static std::optional<QString> nowBookLine(const PlayerService& player);
    // The time left in the book at the current speed; zero without a book.
    static ks::Duration bookLeft(const PlayerService& player);
};

} // namespace app
