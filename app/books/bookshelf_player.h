#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace app {

class BookPlayer;
class Bookshelf;
class CombinedBackend;

// Ties a shelf to a book player: installs the shelf's hooks on the player, follows the book in
// it and records the playing book's place every 5 s (handing it to the source at most every
// 30 s). The shelf must outlive this; the player must outlive the attachment, and detach ends
// it and saves nothing.
class BookshelfPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 keepIntervalMs = 5'000;

    explicit BookshelfPlayer(Bookshelf& shelf, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~BookshelfPlayer() override;

    void attach(BookPlayer& player);
    void detach();

    // Puts the book the player held last back into it, paused; true when it did.
    QCoro::Task<bool> restoreFor(BookPlayer& player, CombinedBackend* combined);

    // Writes what changed on the shelf at once, with the playing book's place (the quit handler
    // calls it).
    QCoro::Task<void> saveNow();

private:
    std::optional<QString> heldBook() const;
    void onPlayer();
    void onTakenOff(const QString& bookId);
    void onKeepTick();
    QCoro::Task<void> keepPlaying(bool now);

    Bookshelf& shelf_;
    ks::Clock& clock_;
    std::unique_ptr<ks::ClockTimer> keepTimer_;
    BookPlayer* player_ = nullptr;
    std::optional<QString> lastSeenBook_;
    QMetaObject::Connection following_;
    QMetaObject::Connection removals_;
};

} // namespace app
