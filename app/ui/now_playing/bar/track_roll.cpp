/*
 * Decides whether a piece of the bar rolls when its key changes, in which direction, and where it
 * sits at each moment of the roll. TrackRoll holds the stateless rules; TrackRollModel remembers
 * the last entry id and key and applies them. The view's call to change must come before the
 * queued remember for the same player change, since it compares the remembered id with the current
 * one.
 */
#include "app/ui/now_playing/bar/track_roll.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace app {
namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// The standard ease-in-out curve, and the plain ease-out and ease-in.
const QEasingCurve& move() {
    static const QEasingCurve curve = bezier(0.4, 0, 0.2, 1);
    return curve;
}
const QEasingCurve& easeOut() {
    static const QEasingCurve curve = bezier(0, 0, 0.58, 1);
    return curve;
}
const QEasingCurve& easeIn() {
    static const QEasingCurve curve = bezier(0.42, 0, 1, 1);
    return curve;
}

// The curve over the part [begin, end] of an animation's 0..1.
double over(const QEasingCurve& curve, double begin, double end, double t) {
    // Before begin this yields the curve's start and after end its finish, so a fade can take up
    // just part of a roll.
    return curve.valueForProgress(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
}

} // namespace

bool TrackRoll::wentBack(const QList<qint64>& entries, qint64 previous, std::optional<qint64> current, bool repeatAll) {
    if (!current) return false;
    const qsizetype a = entries.indexOf(previous);
    const qsizetype b = entries.indexOf(*current);
    if (a < 0 || b < 0) return false;
    // With ids 7, 8, 9 and repeat all, 9 to 7 is index 2 to 0 and counts as forward. With two
    // entries the same jump is also a plain step back, so the index order decides.
    if (repeatAll && entries.size() > 2) {
        const qsizetype last = entries.size() - 1;
        if (a == last && b == 0) return false;
        if (a == 0 && b == last) return true;
    }
    return b < a;
}

bool TrackRoll::wentBack(const PlayerService& service, qint64 previous) {
    QList<qint64> ids;
    for (const QueueEntryPtr& entry : service.entries()) ids.append(entry->id);
    const QueueEntryPtr current = service.currentEntry();
    return wentBack(ids, previous, current ? std::optional<qint64>(current->id) : std::nullopt,
                    service.repeat() == RepeatMode::all);
}

std::optional<QVariant> TrackRoll::idOf(const PlayerService& service) {
    if (const BookPlayer* books = service.books(); books && books->book()) return QVariant(books->book()->id);
    if (const QueueEntryPtr entry = service.currentEntry()) return QVariant(entry->id);
    return std::nullopt;
}

double TrackRoll::offset(int entryDirection, int exitDirection, double c, double a) {
    // With a at 0, a piece entering in direction 1 starts 24 px down at c 0 and comes to rest at c
    // 1. With c at 1, one leaving in direction -1 ends 24 px up at a 1.
    return (entryDirection * (1 - move().valueForProgress(std::clamp(c, 0.0, 1.0))) +
            exitDirection * move().valueForProgress(std::clamp(a, 0.0, 1.0))) *
           travel;
}

double TrackRoll::opacity(double c, double a) {
    // The two fades multiply: fading in begins once c passes 0.3, and fading out is complete when
    // a reaches 0.45, before the piece has stopped moving.
    return over(easeOut(), 0.3, 1.0, c) * (1 - over(easeIn(), 0.0, 0.45, a));
}

TrackRollModel::TrackRollModel(QObject* parent) : QObject(parent) {}

QObject* TrackRollModel::service() const { return player_.data(); }

void TrackRollModel::setService(QObject* service) { setPlayer(qobject_cast<PlayerService*>(service)); }

void TrackRollModel::setPlayer(PlayerService* player) {
    if (player == player_) return;
    if (player_) disconnect(player_, nullptr, this, nullptr);
    // Set when a key was already handed over, so the next different key swaps instead of comparing
    // ids from two players.
    newPlayer_ = key_.has_value();
    player_ = player;
    // The owner rebuilds on the same change and hands its key first; only then does the entry
    // count as seen, so a later key change compares with the entry before this change.
    if (player_) connect(player_, &PlayerService::changed, this, &TrackRollModel::remember, Qt::QueuedConnection);
    remember();
    Q_EMIT serviceChanged();
}

void TrackRollModel::remember() {
    id_ = player_ ? TrackRoll::idOf(*player_) : std::nullopt;
}

int TrackRollModel::change(const QVariant& key) {
    const std::optional<QVariant> previous = id_;
    remember();
    // Returning here leaves newPlayer_ as it is, so after a player change the swap still happens
    // on the next different key.
    if (key_ && *key_ == key) return stay;
    const bool first = !key_.has_value();
    key_ = key;
    const bool otherPlayer = newPlayer_;
    newPlayer_ = false;
    // An unchanged id means the key changed within the same entry, so there is no direction to
    // roll in.
    if (first || otherPlayer || reducedMotion_ || !player_ || !previous || !id_ || *previous == *id_) return swap;
    // A book's id is text; moving within a queue compares entry ids.
    if (previous->typeId() != QMetaType::LongLong) return up;
    return TrackRoll::wentBack(*player_, previous->toLongLong()) ? down : up;
}

} // namespace app
