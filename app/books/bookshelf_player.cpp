// The shelf's side of the player: following the book in it, the five-second keeper and putting
// the last book back at start.

#include "app/books/bookshelf.h"

#include "app/core/combined/combined_backend.h"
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

void Bookshelf::attach(BookPlayer& player) {
    detach();
    player_ = &player;
    lastSeenBook_ = player.book() ? std::optional<QString>(player.book()->id) : std::nullopt;
    player.hooksOwner = this;
    player.keepPlace = [this](ks::MusicBackend* backend, const Book& book, const BookPlace& place) { keep(backend, book, place); };
    player.markHeard = [this](const Book& book, const Chapter& chapter) { markHeard(book.id, chapter); };
    player.keepPart = [this](const Book& book, int file, ks::Duration position) { keepPart(book, file, position); };
    player.partStart = [this](const Book& book, int file) { return partPlace(book.id, file); };
    player.placeToStart = [this](ks::MusicBackend* library, Book book, BookPlace place) {
        return placeToStart(library, std::move(book), std::move(place));
    };
    following_ = connect(&player.service(), &PlayerService::changed, this, &Bookshelf::onPlayer);
    keepTimer_->start(keepIntervalMs);
}

void Bookshelf::detach() {
    keepTimer_->stop();
    if (!player_) return;
    disconnect(following_);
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

std::optional<QString> Bookshelf::heldBook() const {
    if (!player_ || !player_->book()) return std::nullopt;
    return player_->book()->id;
}

void Bookshelf::onPlayer() {
    if (!player_ || player_->loading()) return;
    const std::optional<QString> id = heldBook();
    if (id != removedBook_) removedBook_.reset();
    if (id == lastSeenBook_) return;
    lastSeenBook_ = id;
    if (id == slot_) return;
    slot_ = id;
    touch(shelfEntry);
    scheduleSave();
}

// Each round records the playing book's place; an entry whose write failed is written again.
void Bookshelf::onKeepTick() {
    if (player_ && player_->playing()) app::detach(keepPlaying(false));
    if (unsaved() && !saveTimer_->isActive()) app::detach(save());
}

QCoro::Task<void> Bookshelf::keepPlaying(bool now) {
    if (!player_) co_return;
    const std::optional<Book> book = player_->book();
    const std::optional<BookPlace> place = player_->bookPlace();
    CombinedBackend* backend = player_->library();
    if (!book || !place || !backend) co_return;
    if (!keepHere(backend, *book, *place)) co_return;
    if (!now) {
        const auto sent = sentAt_.constFind(book->id);
        if (sent != sentAt_.cend() && this->now() - *sent < std::chrono::seconds(30)) co_return;
    }
    const std::shared_ptr<Flight> flight = toSource(backend, *book, *place);
    auto done = flight->done.wait(); // named: GCC 12 destroys awaited temporaries twice
    co_await done;
}

QCoro::Task<void> Bookshelf::saveNow() {
    std::optional<SharedTask<void>> handOver;
    if (player_ && player_->playing()) handOver.emplace(keepPlaying(true));
    saveTimer_->stop();
    co_await save();
    if (!handOver) co_return;
    const std::function<std::exception_ptr()> timedOut = [] { return std::make_exception_ptr(HandOverTimedOut()); };
    try {
        co_await handOver->waitAtMost(clock_, 1'000, timedOut);
    } catch (const std::exception&) {
        // Quitting does not wait longer for a source.
    }
}

QCoro::Task<bool> Bookshelf::restoreFor(BookPlayer& player, CombinedBackend* combined) {
    if (!slot_ || player.book() || !combined) co_return false;
    std::optional<ShelfBook> found;
    for (const ShelfBook& shelved : booksFor(*combined))
        if (shelved.book.id == *slot_) found = shelved;
    if (!found) co_return false;
    try {
        co_return co_await player.playBook(combined, found->book, found->place, true, false);
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("book restore failed: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

} // namespace app
