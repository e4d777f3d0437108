#pragma once

#include "app/books/book.h"
#include "app/books/book_place.h"
#include "app/books/chapter.h"
#include "app/playback/player_ports.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ks {
class MusicBackend;
}

namespace app {

class CombinedBackend;
class PlayerService;

// The audiobook side of the player service. A book plays in place of the queue: the queue is
// parked, the book's parts are loaded as the player's sources, and the parked queue comes back
// when anything else plays. It knows the chapters of the parts (read from libmpv), positions
// over the whole book, the short rewind on resume, the end of a book and the sleep timer. Every
// change is told through the service's `changed`. UI thread only; it must outlive neither the
// service nor be outlived by it (it detaches itself when destroyed).
class BookPlayer : public QObject, public AudiobookPort {
    Q_OBJECT

public:
    static constexpr qint64 sleepTickMs = 250;

    explicit BookPlayer(PlayerService& service, QObject* parent = nullptr);
    ~BookPlayer() override;

    PlayerService& service() const { return service_; }

    // Hooks of the bookshelf; each may be absent.
    std::function<void(ks::MusicBackend* backend, const Book& book, const BookPlace& place)> keepPlace;
    std::function<void(const Book& book, const Chapter& chapter)> markHeard;
    std::function<void(const Book& book, int file, ks::Duration position)> keepPart;
    std::function<std::optional<ks::Duration>(const Book& book, int file)> partStart;
    // The place to start from, choosing between the given place and the source's.
    std::function<QCoro::Task<BookPlace>(ks::MusicBackend* library, Book book, BookPlace place)> placeToStart;
    // Told when a book starts: a book always plays on this computer.
    std::function<void()> castHook;
    // The shelf that installed the hooks above, so that only it takes them away.
    const QObject* hooksOwner = nullptr;

    const std::optional<Book>& book() const { return book_; }
    bool loaded() const override { return book_.has_value(); }
    bool loading() const override { return loading_ > 0; }
    bool finished() const { return finished_; }
    CombinedBackend* library() const;
    bool playing() const;
    // The place now: the current part, the position, the speed and the finished mark; none
    // without a book or while one loads.
    std::optional<BookPlace> bookPlace() const;
    double speed() const;

    // Loads the book at the place (or a newer one from its source when `resume`), parking the
    // queue, and starts it when `start`; true when the book is in the player.
    QCoro::Task<bool> playBook(CombinedBackend* library, Book book, BookPlace place, bool resume = true,
                               bool start = true);
    // Brings the parked queue back; `tell` keeps the book's place on the shelf first.
    QCoro::Task<bool> backToQueue(bool tell);
    QCoro::Task<bool> backToQueue() override { return backToQueue(true); }

    // Chapters and positions over the whole book.
    QList<Chapter> chapters() const;
    int chapterAt(int file, ks::Duration position) const;
    std::optional<int> chapterIndex() const;
    // (end, start) of the chapter, both from the start of the book; (0, 0) outside the list.
    std::pair<ks::Duration, ks::Duration> chapterSpan(int index) const;
    ks::Duration bookElapsed() const;
    std::optional<int> bookFile() const;
    // The chapters a part's "chapter-list" names: sorted, the first at 0, untitled ones
    // "Chapter <n>"; none when the text is not a list of chapters with times.
    static std::optional<QList<Chapter>> chaptersFromList(int file, const QString& chapterList);

    // Moving in the book.
    QCoro::Task<void> playPart(int file);
    QCoro::Task<void> playPlace(int file, ks::Duration offset);
    QCoro::Task<void> playChapter(int index);
    QCoro::Task<void> seekBook(ks::Duration time);

    // The sleep timer: after a time of playing, or at the end of the present chapter.
    void sleepIn(ks::Duration duration);
    void sleepAtChapterEnd();
    void cancelSleep();
    std::optional<ks::Duration> sleepLeft() const { return sleepLeft_; }
    bool sleepsAtChapterEnd() const { return anchor_.has_value(); }
    bool stoppedAtChapter() const { return noRewind_; }
    QCoro::Task<void> sleepTick(ks::Duration elapsed);

    // The audiobook port of the service.
    QCoro::Task<void> resume() override;
    void playerStateChanged() override;
    void tellPlace() override;
    void tellPaused(ks::Duration position, std::optional<int> part) override;
    // Follows the chapters as the book plays: a chapter played into the next one is heard.
    void playbackEvent(const ks::PlaybackEvent& event) override;

private:
    ks::Clock& clock() const;
    ks::TimePoint now() const;
    void notify();
    std::optional<int> currentPart() const;
    ks::Duration position() const;
    bool completed() const;
    bool sameBook(quint64 serial) const { return serial == serial_; }

    void forgetChapters();
    void readChaptersOf(std::optional<int> part);
    QCoro::Task<void> readChapters(quint64 serial, int part, QString uri);
    static QCoro::Task<std::optional<QList<Chapter>>> chaptersIn(QString uri, int part);

    ks::Duration partStartOf(int file) const;
    void leavePart();
    QCoro::Task<void> moveTo(int file, ks::Duration offset);
    QCoro::Task<void> endBook();

    void watchSleep();
    void sleepMoved(int part, ks::Duration position);
    QCoro::Task<void> sleepNow();
    QCoro::Task<void> sleepAtChapter(int index);
    void setSleepFade(double fade);

    PlayerService& service_;
    std::optional<Book> book_;
    quint64 serial_ = 0; // moves whenever another book (or none) is loaded
    int loading_ = 0;
    bool playWhenLoaded_ = false;
    bool finished_ = false;
    std::optional<ks::TimePoint> pausedAt_;
    bool wasPlaying_ = false;
    bool ending_ = false;
    bool noRewind_ = false;
    bool rewinding_ = false;

    QHash<int, QList<Chapter>> chaptersByPart_;
    QSet<int> chaptersReading_;
    QHash<int, qint64> chaptersFailedAt_; // monotonic ms of the first failed read
    mutable std::optional<QList<Chapter>> chaptersCache_;
    std::optional<int> lastChapter_; // the chapter the player was last seen in
    std::optional<int> toldChapter_; // the chapter index when the service last told of a change
    // Where the player was last seen in the book, or was sent: the chapter it is in is found
    // there again when chapters come in.
    std::optional<std::pair<int, ks::Duration>> seenAt_;
    std::optional<qint64> movedAtMs_; // monotonic ms of the last move by hand

    std::optional<ks::Duration> sleepLeft_;
    std::optional<std::pair<int, ks::Duration>> anchor_;
    std::optional<int> awaitedPart_;
    int awaitedTicks_ = 0;
    std::unique_ptr<ks::ClockTimer> sleepTicker_;
    qint64 lastTickMs_ = 0;
};

} // namespace app
