/*
 * Wires a shelf and a player together in both directions. The player calls the shelf through the
 * hooks that attach installs, while its change signal and a repeating timer bring the held book
 * and the current place back to the shelf. The shelf's own signal about a removed book is answered
 * from what the player holds at that moment. Restoring works on the player it is given and needs
 * no earlier attach, whereas the other paths do nothing with a player until one is attached.
 */
#include "app/books/bookshelf_player.h"

#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/lyrics/shared_task.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {

namespace {

class HandOverTimedOut : public ks::Error {
public:
    HandOverTimedOut() : ks::Error(QStringLiteral("The source did not take the place within a second.")) {}
};

} // namespace

BookshelfPlayer::BookshelfPlayer(Bookshelf& shelf, ks::Clock& clock, QObject* parent)
    : QObject(parent), shelf_(shelf), clock_(clock), keepTimer_(clock.makeTimer()) {
    keepTimer_->setRepeating(true);
    keepTimer_->onTimeout = [this] { onKeepTick(); };
}

BookshelfPlayer::~BookshelfPlayer() { detach(); }

// Detaching first drops the old connections, so attaching twice does not handle each signal twice.
void BookshelfPlayer::attach(BookPlayer& player) {
    detach();
    player_ = &player;
    // Starting from the book already held means attaching alone never rewrites the slot: an empty
    // player leaves the stored slot in place for restoreFor to read.
    lastSeenBook_ = player.book() ? std::optional<QString>(player.book()->id) : std::nullopt;
    Bookshelf& shelf = shelf_;
    player.hooksOwner = this;
    player.keepPlace = [&shelf](ks::MusicBackend* backend, const Book& book, const BookPlace& place) {
        shelf.keep(backend, book, place);
    };
    player.markHeard = [&shelf](const Book& book, const Chapter& chapter) { shelf.markHeard(book.id, chapter); };
    player.keepPart = [&shelf](const Book& book, int file, ks::Duration position) { shelf.keepPart(book, file, position); };
    player.partStart = [&shelf](const Book& book, int file) { return shelf.partPlace(book.id, file); };
    player.placeToStart = [&shelf](ks::MusicBackend* library, Book book, BookPlace place) {
        return shelf.placeToStart(library, std::move(book), std::move(place));
    };
    following_ = connect(&player.service(), &PlayerService::changed, this, &BookshelfPlayer::onPlayer);
    removals_ = connect(&shelf_, &Bookshelf::takenOff, this, &BookshelfPlayer::onTakenOff);
    keepTimer_->start(keepIntervalMs);
}

void BookshelfPlayer::detach() {
    keepTimer_->stop();
    if (!player_) return;
    disconnect(following_);
    disconnect(removals_);
    // Hooks that another owner has installed since then stay on the player.
    if (player_->hooksOwner == this) {
        player_->keepPlace = nullptr;
        player_->markHeard = nullptr;
        player_->keepPart = nullptr;
        player_->partStart = nullptr;
        player_->placeToStart = nullptr;
        player_->hooksOwner = nullptr;
    }
    player_ = nullptr;
}

std::optional<QString> BookshelfPlayer::heldBook() const {
    if (!player_ || !player_->book()) return std::nullopt;
    return player_->book()->id;
}

// A removed book that the player holds must not come back with the player's next place.
void BookshelfPlayer::onTakenOff(const QString& bookId) {
    if (heldBook() == bookId) shelf_.keepOff(bookId);
}

void BookshelfPlayer::onPlayer() {
    if (!player_ || player_->loading()) return;
    const std::optional<QString> id = heldBook();
    // The shelf hears of the held book on each change outside loading, but the slot is set only
    // when the id differs: A, A, B sets it once for B if A was seen at attach.
    shelf_.holding(id);
    if (id == lastSeenBook_) return;
    lastSeenBook_ = id;
    shelf_.setSlot(id);
}

// Each round records the playing book's place; an entry whose write failed is written again.
void BookshelfPlayer::onKeepTick() {
    if (player_ && player_->playing()) app::detach(keepPlaying(false));
    shelf_.saveAgain();
}

QCoro::Task<void> BookshelfPlayer::keepPlaying(bool now) {
    if (!player_) co_return;
    // Book and place are copied before the wait, so a player that moves on meanwhile does not
    // alter what is recorded.
    const std::optional<Book> book = player_->book();
    const std::optional<BookPlace> place = player_->bookPlace();
    CombinedBackend* backend = player_->library();
    if (!book || !place || !backend) co_return;
    auto kept = shelf_.keepPlaying(backend, *book, *place, now); // named: GCC 12 destroys awaited temporaries twice
    co_await kept;
}

QCoro::Task<void> BookshelfPlayer::saveNow() {
    std::optional<SharedTask<void>> handOver;
    // The hand-over starts before the shelf is written, so that the place it records can be part
    // of that write.
    if (player_ && player_->playing()) handOver.emplace(keepPlaying(true));
    auto saved = shelf_.saveNow();
    co_await saved;
    if (!handOver) co_return;
    const std::function<std::exception_ptr()> timedOut = [] { return std::make_exception_ptr(HandOverTimedOut()); };
    try {
        // The shelf's write has ended by now, so a slow source delays the caller by at most 1,000
        // ms and a failing one is ignored.
        co_await handOver->waitAtMost(clock_, 1'000, timedOut);
    } catch (const std::exception&) {
        // Quitting does not wait longer for a source.
    }
}

QCoro::Task<bool> BookshelfPlayer::restoreFor(BookPlayer& player, CombinedBackend* combined) {
    const std::optional<QString> slot = shelf_.slot();
    // A player that already has a book keeps it.
    if (!slot || player.book() || !combined) co_return false;
    std::optional<ShelfBook> found;
    for (const ShelfBook& shelved : shelf_.booksFor(*combined))
        if (shelved.book.id == *slot) found = shelved;
    if (!found) co_return false;
    try {
        // Awaiting inside the try turns a failed start into a log line and false.
        co_return co_await player.playBook(combined, found->book, found->place, true, false);
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("book restore failed: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

} // namespace app
