/*
 * Plays an audiobook through the service's player in place of its queue, which `playBook` parks
 * and `backToQueue` restores. Both raise `serial_`; the load, the chapter reads and the end of the
 * book compare it after waiting, so a slow answer for an earlier book is dropped. While `loading_`
 * is above zero, player events and moves in the book are ignored. Player events drive the chapter
 * changes, the end of the book and the stored place, which the hooks pass on to the shelf. A
 * ticker counts the sleep timer down, fades the volume and pauses.
 */
#include "app/playback/book_player.h"

#include "app/books/shelf_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "aulo_mevik/aulo_mevik.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using nlohmann::json;

// How many ticks the chapter-end timer waits for the player to reach the part it was sent to; at
// 250 ms a tick, 40 are about ten seconds.
constexpr int awaitedTickLimit = 40;
// Counted from a part's first failed read: reads are tried again within this time and given up
// after it.
constexpr qint64 chapterRetryMs = 15'000;
// A chapter reached within this time of a move by hand was chosen, not heard to its end.
constexpr qint64 chosenWithinMs = 2'000;

ks::LoopMode loopOf(RepeatMode mode) {
    switch (mode) {
    case RepeatMode::all: return ks::LoopMode::All;
    case RepeatMode::one: return ks::LoopMode::One;
    case RepeatMode::off: break;
    }
    return ks::LoopMode::Off;
}

// Starts of chapters in whole microseconds; the first chapter always begins its part.
QList<Chapter> settled(int file, QList<std::pair<double, QString>> read) {
    QList<Chapter> chapters;
    for (qsizetype i = 0; i < read.size(); ++i) {
        QString title = read[i].second.trimmed();
        // Numbered by the place in the list as read, before the sort: an untitled third entry
        // becomes "Chapter 3".
        if (title.isEmpty()) title = QStringLiteral("Chapter %1").arg(i + 1);
        chapters.append(Chapter{file, ks::Duration{std::llround(read[i].first * 1e6)}, title});
    }
    std::stable_sort(chapters.begin(), chapters.end(), [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    // Without this, a place 3 s into a part whose list begins at 5 s would count as the last
    // chapter of the part before.
    if (!chapters.isEmpty()) chapters.first().start = ks::Duration{0};
    return chapters;
}

} // namespace

BookPlayer::BookPlayer(PlayerService& service, QObject* parent)
    : QObject(parent), service_(service), sleepTicker_(service.clock_.makeTimer()) {
    sleepTicker_->setRepeating(true);
    sleepTicker_->onTimeout = [this] {
        const qint64 nowMs = clock().monotonicMs();
        // Measured rather than taken as 250 ms, because a tick can come late.
        const ks::Duration elapsed = std::chrono::milliseconds(nowMs - lastTickMs_);
        lastTickMs_ = nowMs;
        service_.detach(sleepTick(elapsed), "the sleep timer");
    };
    service_.setAudiobook(this);
    // Remembers what listeners could read at this change; `playbackEvent` compares with it and
    // tells them again when the index has moved since.
    connect(&service_, &PlayerService::changed, this, [this] { toldChapter_ = chapterIndex(); });
    // The engine knows a part's chapters once the part is open.
    connect(&service_.player(), &QueuePlayer::playbackEventOccurred, this, [this](const ks::PlaybackEvent& event) {
        const bool open = event.state == ks::ProcessingState::Ready || event.state == ks::ProcessingState::Buffering;
        if (open && !service_.player().casting() && book_ && !loading()) readChaptersOf(currentPart());
    });
}

BookPlayer::~BookPlayer() {
    sleepTicker_->stop();
    // Another book player may have been registered since, and that one must stay.
    if (service_.audiobook_ == this) service_.setAudiobook(nullptr);
}

ks::Clock& BookPlayer::clock() const { return service_.clock_; }

// Wall-clock time, the scale of `place.at`, so the age of a place can be taken from it; ticks and
// retries use the monotonic clock instead.
ks::TimePoint BookPlayer::now() const { return ks::TimePoint{std::chrono::milliseconds(clock().nowMs())}; }

void BookPlayer::notify() { Q_EMIT service_.changed(); }

CombinedBackend* BookPlayer::library() const { return service_.backend_; }

// A completed player counts as not playing, whatever its own playing flag says.
bool BookPlayer::playing() const { return service_.player().playing() && !completed(); }

std::optional<int> BookPlayer::currentPart() const { return service_.at(); }

ks::Duration BookPlayer::position() const { return ks::Duration{service_.player().positionUs()}; }

bool BookPlayer::completed() const { return service_.player().processingState() == ks::ProcessingState::Completed; }

double BookPlayer::speed() const { return service_.player().speed(); }

std::optional<int> BookPlayer::bookFile() const { return book_ ? currentPart() : std::nullopt; }

std::optional<BookPlace> BookPlayer::bookPlace() const {
    // No place while loading: the player may still hold the queue or the former book, and its
    // position would be kept for the wrong book.
    if (!book_ || loading()) return std::nullopt;
    return BookPlace{currentPart().value_or(0), position(), speed(), finished_, now()};
}

// ---- starting and leaving a book

QCoro::Task<bool> BookPlayer::playBook(CombinedBackend* library, Book book, BookPlace place, bool resume, bool start) {
    if (book.files.isEmpty()) co_return false;
    // The same book is not loaded again: the given place is ignored, and `start` only sets it
    // playing.
    if (book_ && book_->id == book.id) {
        if (start) co_await service_.play();
        co_return true;
    }
    QPointer<BookPlayer> self(this);
    ++service_.generation_;
    // A book always plays on this computer; the queue does not play on here meanwhile.
    if (castHook) castHook();
    co_await service_.stopCasting(false, false);
    if (!self) co_return false;
    co_await service_.player().pause();
    if (!self) co_return false;

    // Only the change from queue to book parks anything. Going from one book to another leaves the
    // first parked queue as it is, and keeps the old book's place while `book_` still names that
    // book.
    if (!book_) {
        service_.leaveHeard();
        PlayerService::Parked parked;
        parked.entries = service_.loaded();
        parked.index = service_.at().value_or(0);
        parked.position = ks::Duration{service_.player().positionUs()};
        parked.backend = service_.backend_;
        service_.parked_ = std::move(parked);
    } else {
        tellPlace();
    }
    book_ = book;
    // From here on an earlier `playBook` or chapter read that wakes up finds its serial out of
    // date and gives up.
    const quint64 serial = ++serial_;
    service_.backend_ = library;
    finished_ = false;
    pausedAt_.reset();
    wasPlaying_ = false;
    noRewind_ = false;
    forgetChapters();
    cancelSleep();
    // A count, because another `playBook` can begin while this one waits. Each takes back only its
    // own, so the book stays loading until the last is done.
    ++loading_;

    bool loadedIn = false;
    std::pair<int, ks::Duration> startAt{0, ks::Duration{0}};
    try {
        // Only a place with a time is dropped by this setting, so one given without a time is
        // still followed. The speed is kept either way.
        if (start && place.at && service_.booksFrom && service_.booksFrom() == PlayFrom::start)
            place = BookPlace{.speed = place.speed};
        else if (resume && !place.finished && placeToStart)
            place = co_await placeToStart(library, book, place);
        if (!self) co_return false;
        if (!sameBook(serial)) {
            --loading_;
            co_return false;
        }
        int part = 0;
        ks::Duration offset{0};
        // A finished book, or a place in a part the book does not have, starts at the first part
        // from 0.
        if (!place.finished && place.file >= 0 && place.file < book.files.size()) {
            part = place.file;
            offset = place.offset;
            // The rewind depends on how long ago the place was kept. If it came to 10 s, a place
            // at 4 s would give -6 s, which is raised to 0.
            if (place.at) offset -= resumeRewind(now() - *place.at);
            offset = std::max(offset, ks::Duration{0});
        }
        startAt = {part, offset};
        QList<QueueEntryPtr> entries;
        for (const ks::Track& track : book.files) entries.append(service_.makeEntry(track, false, book.title, book.thumb, library));
        loadedIn = co_await service_.load(entries, part, offset.count());
    } catch (...) {
        if (self) --loading_;
        throw;
    }
    if (!self) co_return false;
    --loading_;
    if (!sameBook(serial)) co_return false;
    if (!loadedIn) {
        // The place is not told, since the position read from the player after a failed load need
        // not belong to this book.
        co_await backToQueue(false);
        co_return false;
    }
    co_await service_.player().setLoopMode(ks::LoopMode::Off);
    // Speeds outside the range are pulled to its ends: 0.25 becomes 0.5 and 4 becomes 3.
    co_await service_.player().setSpeed(std::clamp(place.speed, 0.5, 3.0));
    if (!self || !sameBook(serial)) co_return false;
    // Taken from the place asked for, not from the player, which may still report 0.
    // `readChapters` finds the chapter from it again when a list arrives.
    seenAt_ = startAt;
    lastChapter_ = chapterAt(startAt.first, startAt.second);
    readChaptersOf(currentPart());
    notify();
    // A `resume` that came during the load left `playWhenLoaded_` set, and is carried out here.
    if (start || playWhenLoaded_) {
        playWhenLoaded_ = false;
        co_await service_.player().play();
    }
    co_return true;
}

QCoro::Task<bool> BookPlayer::backToQueue(bool tell) {
    if (!service_.parked_ || !book_) co_return false;
    QPointer<BookPlayer> self(this);
    co_await service_.player().pause();
    // Checked again, because another call may have brought the queue back during the pause.
    if (!self || !service_.parked_ || !book_) co_return false;
    // Must come before `book_` is cleared, since `bookPlace` gives nothing without a book.
    if (tell) tellPlace();
    book_.reset();
    ++serial_;
    // Taken out and cleared before the load waits, so a second call finds nothing left to bring
    // back.
    const PlayerService::Parked parked = std::move(*service_.parked_);
    service_.parked_.reset();
    finished_ = false;
    pausedAt_.reset();
    playWhenLoaded_ = false;
    forgetChapters();
    cancelSleep();
    if (parked.backend) service_.backend_ = parked.backend;

    if (!parked.entries.isEmpty()) {
        service_.placeGiven_ = parked.position > ks::Duration{0};
        // The index is held within the list: 7 with five entries becomes 4.
        const int index = std::clamp(parked.index, 0, static_cast<int>(parked.entries.size()) - 1);
        const bool loadedIn = co_await service_.load(parked.entries, index, parked.position.count());
        if (!loadedIn) service_.placeGiven_ = false;
        // `playBook` turned looping off and set the book's speed; the queue gets its own repeat
        // mode back here and speed 1 below.
        co_await service_.player().setLoopMode(loopOf(service_.repeat_));
    } else {
        co_await service_.player().stop();
        co_await service_.player().clearAudioSources();
    }
    co_await service_.player().setSpeed(1.0);
    notify();
    service_.detach(service_.topUp(), "endless top-up");
    co_return true;
}

// ---- chapters

void BookPlayer::forgetChapters() {
    // Callers raise `serial_` beforehand, so a read still under way cannot put the old book's
    // chapters into the emptied tables.
    lastChapter_.reset();
    seenAt_.reset();
    chaptersByPart_.clear();
    chaptersReading_.clear();
    chaptersFailedAt_.clear();
    chaptersCache_.reset();
}

void BookPlayer::readChaptersOf(std::optional<int> part) {
    if (!book_ || loading() || !part) return;
    // `playBook` loads one source for each file in order, so the part number is also the index of
    // its source.
    const QList<ks::AudioSource> sources = service_.player().sequence();
    if (*part < 0 || *part >= sources.size()) return;
    // Player events repeat, so this keeps a part from being read twice. A part that answered with
    // an empty list counts as read too.
    if (chaptersByPart_.contains(*part) || chaptersReading_.contains(*part)) return;
    // A failed part is tried again by later events until 15 s after its first failure: at 14 s a
    // new read starts, at 16 s none does.
    if (const auto failed = chaptersFailedAt_.constFind(*part);
        failed != chaptersFailedAt_.cend() && clock().monotonicMs() - *failed > chapterRetryMs)
        return;
    chaptersReading_.insert(*part);
    service_.detach(readChapters(serial_, *part, sources[*part].uri), "the chapter read");
}

QCoro::Task<void> BookPlayer::readChapters(quint64 serial, int part, QString uri) {
    QPointer<BookPlayer> self(this);
    std::optional<QList<Chapter>> answer;
    try {
        answer = co_await chaptersIn(uri, part);
    } catch (...) {
        ks::debugLog(QStringLiteral("chapters unread: ") + ks::messageOf(std::current_exception()));
    }
    // Must come before the tables are touched: the same part number may by now be under way for
    // another book.
    if (!self || !sameBook(serial)) co_return;
    chaptersReading_.remove(part);
    if (!answer) {
        // Only the first failure is timed; renewing the time at each one would keep the retries
        // going without end.
        if (!chaptersFailedAt_.contains(part)) chaptersFailedAt_.insert(part, clock().monotonicMs());
        co_return;
    }
    chaptersByPart_.insert(part, *answer);
    if (!answer->isEmpty()) {
        chaptersCache_.reset();
        // The chapter seen last was counted in the list before; it is found again in the new one
        // without counting as a move to the next. It is found from the place, not forgotten: the
        // engine may still tell the start of a part it is opening, which must stay a return to 0
        // and not become the chapter the player plays on from.
        lastChapter_.reset();
        if (seenAt_) lastChapter_ = chapterAt(seenAt_->first, seenAt_->second);
        notify();
    }
}

std::optional<QList<Chapter>> BookPlayer::chaptersFromList(int file, const QString& chapterList) {
    // With `false` the parser does not throw: bad text gives a discarded value, tested on the next
    // line.
    const json parsed = json::parse(chapterList.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    QList<std::pair<double, QString>> read;
    for (const json& element : parsed) {
        // One bad element voids the whole list, so no chapter goes missing unnoticed. An empty
        // array is valid and gives an empty list.
        if (!element.is_object()) return std::nullopt;
        const auto time = element.find("time");
        if (time == element.end() || !time->is_number()) return std::nullopt;
        QString title;
        if (const auto named = element.find("title"); named != element.end() && !named->is_null())
            title = named->is_string() ? QString::fromStdString(named->get<std::string>()) : QString::fromStdString(named->dump());
        read.append({time->get<double>(), title});
    }
    return settled(file, read);
}

QCoro::Task<std::optional<QList<Chapter>>> BookPlayer::chaptersIn(QString uri, int part) {
    const QString listName = QStringLiteral("chapter-list");
    const std::optional<QString> list = co_await aulo::AuloMevik::propertyOf(uri, listName);
    // A missing or empty property counts as a failed read and may be tried again, while the text
    // "[]" is an answer: a part without chapters.
    if (!list || list->isEmpty()) co_return std::nullopt;
    if (std::optional<QList<Chapter>> chapters = chaptersFromList(part, *list)) co_return chapters;
    // Not readable as one value: the count, then each chapter's time and title.
    const QString countName = QStringLiteral("chapter-list/count");
    const std::optional<QString> countText = co_await aulo::AuloMevik::propertyOf(uri, countName);
    bool ok = false;
    const int count = countText ? countText->toInt(&ok) : 0;
    // `ok` is also false when no count came at all, so a missing count is not taken for zero
    // chapters.
    if (!ok) co_return std::nullopt;
    QList<std::pair<double, QString>> read;
    for (int i = 0; i < count; ++i) {
        const QString timeName = QStringLiteral("chapter-list/%1/time").arg(i);
        const QString titleName = QStringLiteral("chapter-list/%1/title").arg(i);
        const std::optional<QString> timeText = co_await aulo::AuloMevik::propertyOf(uri, timeName);
        const double time = timeText ? timeText->toDouble(&ok) : 0.0;
        // A chapter without a time cannot be placed, so the read fails. A missing title is let
        // through and numbered by `settled`.
        if (!timeText || !ok) co_return std::nullopt;
        const std::optional<QString> title = co_await aulo::AuloMevik::propertyOf(uri, titleName);
        read.append({time, title.value_or(QString())});
    }
    co_return settled(part, read);
}

QList<Chapter> BookPlayer::chapters() const {
    // The list is asked for on player events and timer ticks, so it is built once and kept until a
    // part's chapters arrive or the book changes.
    if (chaptersCache_) return *chaptersCache_;
    if (!book_) return {};
    chaptersCache_ = book_->chapters(chaptersByPart_);
    return *chaptersCache_;
}

// Stops at the first chapter that starts after the place and steps back one. With starts at 0, 60
// and 120 s, 75 s gives i = 2 and so chapter 1; exactly 60 s is already chapter 1. An empty list
// gives 0, so callers must check the index against the list.
int BookPlayer::chapterAt(int file, ks::Duration at) const {
    const QList<Chapter> all = chapters();
    int i = 0;
    for (; i < all.size(); ++i) {
        if (all[i].file > file || (all[i].file == file && all[i].start > at)) break;
    }
    return std::max(0, i - 1);
}

std::optional<int> BookPlayer::chapterIndex() const {
    const std::optional<int> part = currentPart();
    if (!book_ || !part) return std::nullopt;
    return chapterAt(*part, position());
}

std::pair<ks::Duration, ks::Duration> BookPlayer::chapterSpan(int index) const {
    const QList<Chapter> all = chapters();
    if (!book_ || index < 0 || index >= all.size()) return {ks::Duration{0}, ks::Duration{0}};
    // Turns a start within a part into one within the book: if `before` gives 30 min for part 1, a
    // chapter 2 min into that part starts at 32 min. The last chapter ends with the book.
    const auto startOf = [this](const Chapter& c) { return book_->before(c.file) + c.start; };
    const ks::Duration start = startOf(all[index]);
    const ks::Duration end = index + 1 < all.size() ? startOf(all[index + 1]) : book_->length();
    return {end, start};
}

ks::Duration BookPlayer::bookElapsed() const {
    if (!book_) return ks::Duration{0};
    return book_->before(currentPart().value_or(0)) + position();
}

// ---- moving in the book

ks::Duration BookPlayer::partStartOf(int file) const {
    // The part already playing begins again at 0. Another part takes up its own stored place,
    // unless the setting asks for something other than the last place.
    if (!book_ || currentPart() == file) return ks::Duration{0};
    if (service_.booksFrom && service_.booksFrom() != PlayFrom::lastPlace) return ks::Duration{0};
    if (!partStart) return ks::Duration{0};
    return partStart(*book_, file).value_or(ks::Duration{0});
}

void BookPlayer::leavePart() {
    const std::optional<int> part = currentPart();
    // Must run before the seek, while the player still gives the position in the part being left.
    if (book_ && part && keepPart) keepPart(*book_, *part, position());
}

QCoro::Task<void> BookPlayer::moveTo(int file, ks::Duration offset) {
    QueuePlayer& player = service_.player();
    if (completed()) co_await player.pause();
    // The part is named only when it changes. With no current part the comparison is unequal too,
    // so the part is named then as well.
    if (currentPart() != file) co_await player.seek(offset.count(), file);
    else co_await player.seek(offset.count());
    // Marks this as a move by hand, so the chapter reached is not taken for one played into, and
    // moves the chapter-end timer along.
    tellPaused(offset, file);
    pausedAt_.reset();
    // Detached, so the caller waits for the move but not for the player to start.
    if (!player.playing()) service_.detach(player.play(), "playing the book");
}

QCoro::Task<void> BookPlayer::playPart(int file) { co_await playPlace(file, partStartOf(file)); }

QCoro::Task<void> BookPlayer::playPlace(int file, ks::Duration offset) {
    if (!book_ || loading() || file < 0 || file >= book_->files.size()) co_return;
    if (file != currentPart()) leavePart();
    co_await moveTo(file, offset);
}

QCoro::Task<void> BookPlayer::playChapter(int index) {
    const QList<Chapter> all = chapters();
    if (!book_ || loading() || index < 0 || index >= all.size()) co_return;
    const Chapter chapter = all[index];
    // The first chapter of a part stands for the part itself, so the part's stored place is used;
    // a later chapter begins at its own start.
    const ks::Duration start = chapter.start == ks::Duration{0} ? partStartOf(chapter.file) : chapter.start;
    leavePart();
    co_await moveTo(chapter.file, start);
}

QCoro::Task<void> BookPlayer::seekBook(ks::Duration time) {
    if (!book_ || loading()) co_return;
    // The time counts over the whole book and is split into a part and an offset in it. Unlike
    // `playPlace`, this does not start a paused player.
    const std::pair<int, ks::Duration> target = book_->placeAt(time);
    QueuePlayer& player = service_.player();
    if (completed()) co_await player.pause();
    if (currentPart() != target.first) co_await player.seek(target.second.count(), target.first);
    else co_await player.seek(target.second.count());
    tellPaused(target.second, target.first);
}

// ---- following the player

QCoro::Task<void> BookPlayer::resume() {
    if (!book_) co_return;
    if (loading()) {
        playWhenLoaded_ = true;
        co_return;
    }
    QPointer<BookPlayer> self(this);
    // Both marks are taken and cleared at once, so one pause gives at most one rewind even if
    // `resume` is called again during the wait.
    const std::optional<ks::TimePoint> pausedAt = std::exchange(pausedAt_, std::nullopt);
    const bool mayRewind = !std::exchange(noRewind_, false);
    QueuePlayer& player = service_.player();
    if (completed()) {
        co_await player.pause();
        co_await player.seek(0, 0);
    } else if (!finished_ && pausedAt && mayRewind) {
        const ks::Duration rewind = resumeRewind(now() - *pausedAt);
        if (rewind > ks::Duration{0}) {
            // While set, `sleepMoved` leaves the anchor alone. A rewind across a chapter start
            // would otherwise make the timer stop at the end of the chapter before.
            rewinding_ = true;
            try {
                co_await service_.skipBy(-rewind);
            } catch (...) {
                if (self) rewinding_ = false;
                throw;
            }
            if (!self) co_return;
            rewinding_ = false;
        }
    }
    if (!self) co_return;
    finished_ = false;
    co_await player.play();
}

void BookPlayer::playerStateChanged() {
    if (!book_ || loading()) return;
    if (!completed()) {
        const bool nowPlaying = service_.player().playing();
        // Only the step from playing to paused counts, so repeated paused states neither renew the
        // time for the rewind nor keep the place again.
        if (wasPlaying_ && !nowPlaying) {
            pausedAt_ = now();
            tellPlace();
        }
        wasPlaying_ = nowPlaying;
    } else if (wasPlaying_) {
        // `endBook` clears `wasPlaying_` before its first wait, so further completed states do not
        // start it again.
        service_.detach(endBook(), "the end of the book");
    }
}

QCoro::Task<void> BookPlayer::endBook() {
    if (ending_ || !book_) co_return;
    ending_ = true;
    finished_ = true;
    wasPlaying_ = false;
    cancelSleep();
    const quint64 serial = serial_;
    QPointer<BookPlayer> self(this);
    try {
        co_await service_.player().pause();
        if (!self) co_return;
        if (!sameBook(serial)) {
            ending_ = false;
            co_return;
        }
        // Sent straight to the player, because `tellPaused` would clear `finished_`. The place
        // told below is thus the first part at 0, marked finished.
        co_await service_.player().seek(0, 0);
    } catch (...) {
        if (self) ending_ = false;
        throw;
    }
    if (!self) co_return;
    ending_ = false;
    if (!sameBook(serial)) co_return;
    const QList<Chapter> all = chapters();
    // The last chapter has no next one to play into, so `playbackEvent` does not mark it; it is
    // marked here.
    if (!all.isEmpty() && markHeard) markHeard(*book_, all.last());
    tellPlace();
    notify();
}

void BookPlayer::playbackEvent(const ks::PlaybackEvent& event) {
    if (!book_ || loading()) return;
    const int part = event.currentIndex;
    const ks::Duration at{event.positionUs};
    const int chapter = chapterAt(part, at);
    if (chapter == lastChapter_) {
        // A position of 0 may only mean that the engine is opening a part, so it does not replace
        // the last known place.
        if (at != ks::Duration{0}) seenAt_ = std::make_pair(part, at);
        // The listeners name the chapter of the position they read when told. A book resumed at
        // a place may be told of its chapters before the engine is at that place: once it is,
        // they are told again.
        if (chapterIndex() != toldChapter_) notify();
        return;
    }
    // A return to 0 of an earlier chapter is the engine opening a part, not a move back.
    if (at == ks::Duration{0} && lastChapter_ && chapter < *lastChapter_) return;
    seenAt_ = std::make_pair(part, at);
    const std::optional<int> last = std::exchange(lastChapter_, chapter);
    const QList<Chapter> all = chapters();
    const bool chosen = movedAtMs_ && clock().monotonicMs() - *movedAtMs_ < chosenWithinMs;
    // Heard means played into the very next chapter: going from 4 to 5 marks 4, while a jump from
    // 4 to 7 marks nothing.
    if (last && chapter == *last + 1 && *last >= 0 && chapter < all.size() && service_.player().playing() && !chosen) {
        const Chapter& done = all[*last];
        if (markHeard) markHeard(*book_, done);
        // A part heard to its end starts from its beginning when it is played again.
        if (all[chapter].file != done.file && keepPart && done.file < book_->files.size())
            keepPart(*book_, done.file, book_->files[done.file].duration);
    }
    notify();
}

void BookPlayer::tellPlace() {
    CombinedBackend* from = library();
    const std::optional<BookPlace> place = bookPlace();
    if (from && place && keepPlace) keepPlace(from, *book_, *place);
}

void BookPlayer::tellPaused(ks::Duration at, std::optional<int> part) {
    if (!book_) return;
    const int file = part ? *part : currentPart().value_or(0);
    movedAtMs_ = clock().monotonicMs();
    // Uses the place the player was sent to, since its own position may not have followed yet.
    seenAt_ = std::make_pair(file, at);
    sleepMoved(file, at);
    noRewind_ = false;
    // Cleared before `bookPlace` reads it, so moving about in a finished book keeps a place
    // without the finished mark.
    finished_ = false;
    CombinedBackend* from = library();
    const std::optional<BookPlace> place = bookPlace();
    // A playing book is not kept here; its place is told when it pauses.
    if (!service_.player().playing() && from && place && keepPlace)
        keepPlace(from, *book_, place->copyWith(place->at, file, at));
}

// ---- the sleep timer

void BookPlayer::sleepIn(ks::Duration duration) {
    if (!book_) return;
    // The two kinds of timer exclude each other: setting a time drops the anchor, and setting an
    // anchor drops the time.
    anchor_.reset();
    sleepLeft_ = duration;
    watchSleep();
}

void BookPlayer::sleepAtChapterEnd() {
    const std::optional<int> part = currentPart();
    if (!book_ || !part) return;
    sleepLeft_.reset();
    // Holds the place rather than a chapter number, because numbers shift when the chapters of
    // another part come in.
    anchor_ = std::make_pair(*part, position());
    awaitedPart_.reset();
    watchSleep();
}

void BookPlayer::watchSleep() {
    sleepTicker_->stop();
    lastTickMs_ = clock().monotonicMs();
    sleepTicker_->start(sleepTickMs);
    notify();
    // A tick of zero makes the timer take effect at once: a time of 0 pauses now, and one under
    // ten seconds already lowers the volume of a playing book.
    service_.detach(sleepTick(ks::Duration{0}), "the sleep timer");
}

void BookPlayer::cancelSleep() {
    // Loading a book and leaving it call this with no timer on; listeners are then not told of a
    // change.
    const bool wasOn = sleepLeft_ || anchor_;
    sleepTicker_->stop();
    sleepLeft_.reset();
    anchor_.reset();
    awaitedPart_.reset();
    setSleepFade(1.0);
    if (wasOn) notify();
}

void BookPlayer::setSleepFade(double fade) {
    if (service_.sleepFade_ == fade) return;
    service_.sleepFade_ = fade;
    service_.detach(service_.sendVolume(), "the sleep fade");
}

void BookPlayer::sleepMoved(int part, ks::Duration at) {
    if (!anchor_ || rewinding_) return;
    anchor_ = std::make_pair(part, at);
    // Until the player reports this part, its old position would be measured against the new
    // anchor and could set the timer off too early.
    awaitedPart_ = part;
    awaitedTicks_ = 0;
}

QCoro::Task<void> BookPlayer::sleepTick(ks::Duration elapsed) {
    if (!book_ || (!sleepLeft_ && !anchor_)) {
        cancelSleep();
        co_return;
    }
    ks::Duration remaining{0};
    if (sleepLeft_) {
        if (playing()) {
            // Time runs only while the book plays, and a tick takes off at most one second, so a
            // long gap between ticks does not use up the timer. Listeners are told when the whole
            // minutes change: from 5:00.000 to 4:59.750 they go from 5 to 4.
            const qint64 minutesBefore = std::chrono::duration_cast<std::chrono::minutes>(*sleepLeft_).count();
            *sleepLeft_ -= std::min<ks::Duration>(elapsed, std::chrono::seconds(1));
            if (std::chrono::duration_cast<std::chrono::minutes>(*sleepLeft_).count() != minutesBefore) notify();
        }
        remaining = *sleepLeft_;
    } else {
        if (loading()) co_return;
        if (awaitedPart_ && currentPart() != awaitedPart_) {
            // On the 40th tick the wait is given up and the timer goes on with the part the player
            // is in.
            if (++awaitedTicks_ < awaitedTickLimit) co_return;
        }
        awaitedPart_.reset();
        const int anchorChapter = chapterAt(anchor_->first, anchor_->second);
        if (const std::optional<int> current = chapterIndex(); current && *current > anchorChapter) {
            // Playback ran past the chapter's end between two ticks, so it is taken back to the
            // start of the chapter it has entered.
            co_await sleepAtChapter(*current);
            co_return;
        }
        const double rate = speed() > 0 ? speed() : 1.0;
        // Time left in the book is turned into listening time: 30 s at speed 2 last 15 s.
        const ks::Duration left = chapterSpan(anchorChapter).first - bookElapsed();
        remaining = ks::Duration{static_cast<qint64>(static_cast<double>(left.count()) / rate)};
    }
    if (remaining <= ks::Duration{0}) {
        co_await sleepNow();
        co_return;
    }
    // Volume falls in step with the last ten seconds: 4 s left give 4000 / 10000 = 0.4.
    const double target = remaining >= std::chrono::seconds(10)
                              ? 1.0
                              : static_cast<double>(ks::wholeMilliseconds(remaining)) / 10000.0;
    if (target != service_.sleepFade_ && playing()) setSleepFade(target);
}

QCoro::Task<void> BookPlayer::sleepNow() {
    sleepTicker_->stop();
    QPointer<BookPlayer> self(this);
    co_await service_.player().pause();
    // The fade is undone only after the pause, or the end would be heard at full volume again.
    if (self) cancelSleep();
}

QCoro::Task<void> BookPlayer::sleepAtChapter(int index) {
    sleepTicker_->stop();
    const QList<Chapter> all = chapters();
    // Copied before the pause, as the chapter list can change during the wait.
    const std::optional<Chapter> chapter = index >= 0 && index < all.size() ? std::optional<Chapter>(all[index]) : std::nullopt;
    const quint64 serial = serial_;
    QPointer<BookPlayer> self(this);
    co_await service_.player().pause();
    if (!self || !sameBook(serial)) co_return;
    if (!chapter) {
        cancelSleep();
        co_return;
    }
    if (currentPart() != chapter->file) co_await service_.player().seek(chapter->start.count(), chapter->file);
    else co_await service_.player().seek(chapter->start.count());
    if (!self || !sameBook(serial)) co_return;
    cancelSleep();
    tellPaused(chapter->start, chapter->file);
    // Must follow `tellPaused`, which clears it. The next `resume` then starts right at the
    // chapter instead of a little before it.
    noRewind_ = true;
    cancelSleep();
}

} // namespace app
