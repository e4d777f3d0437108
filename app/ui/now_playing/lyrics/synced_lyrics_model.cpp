/*
 * Turns the player's position into a current group of rows and keeps the list scrolled to it. Two
 * paths lead into read(): sync(), run by player events and the wake timer, passes no time and
 * plans the next wake, while tick(), run by the frame ticker, passes its elapsed time and moves
 * the list. A set easeFrom_ means a glide is under way, and settling_ keeps frames coming for a
 * while after a change; the ticker stops once neither holds. A scroll that the model did not make
 * goes through manual(), which ends following until resume_ or a seek brings it back.
 */
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"

#include "app/playback/player_service.h"
#include "app/theme/fx_theme.h"
#include "app/theme/fx_theme_qml.h"
#include "app/ui/now_playing/lyrics/lyrics_line_style.h"
#include "app/ui/now_playing/lyrics/quick_followed_list.h"
#include "ks_core/base/detached_task.h"

#include <QEasingCurve>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// The ease-out curve of the follower's glides: a cubic Bézier through (0.58, 1).
double easeOut(double t) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(t);
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

SyncedLyricsModel::SyncedLyricsModel(const ks::Lyrics& lyrics, ks::Duration trackLength,
                                     std::function<bool()> wantsFocus, PlayerService* player, ks::Clock& clock,
                                     QObject* parent)
    : QObject(parent), rows_(std::make_unique<SyncedRowsModel>(SyncedRow::of(lyrics.lines, trackLength))),
      wantsFocus_(std::move(wantsFocus)), player_(player), clock_(clock), wake_(clock.makeTimer()),
      resume_(clock.makeTimer()) {
    wake_->onTimeout = [this] { sync(); };
    resume_->onTimeout = [this] { resumeWhenIdle(); };
    if (player) {
        connect(player, &PlayerService::changed, this, &SyncedLyricsModel::sync);
        connect(&player->castable(), &QueuePlayer::positionChanged, this, [this] { sync(); });
    }
}

// A seek may still be waiting when the model goes; it shares alive_ and must find it false before
// it would call sync().
SyncedLyricsModel::~SyncedLyricsModel() {
    *alive_ = false;
    wake_->stop();
    resume_->stop();
}

QVariantMap SyncedLyricsModel::currentStyle() const {
    const FxTheme& theme = FxTheme::standard();
    return FxThemeQml::styleMap(lyricsLineStyle(theme, theme.colors().text, 600, 22));
}

QVariantMap SyncedLyricsModel::comingStyle() const {
    const FxTheme& theme = FxTheme::standard();
    return FxThemeQml::styleMap(lyricsLineStyle(theme, theme.colors().sub, 500, 18));
}

QVariantMap SyncedLyricsModel::pastStyle() const {
    const FxTheme& theme = FxTheme::standard();
    return FxThemeQml::styleMap(lyricsLineStyle(theme, withAlpha(theme.colors().dim, 0.7), 500, 18));
}

void SyncedLyricsModel::setList(FollowedList* list) {
    list_ = list;
    // The first height, or a new one, also schedules a kick, which places the list; an unchanged
    // height does nothing.
    if (list_ && list_->hasPosition()) setViewHeight(list_->viewHeight());
}

void SyncedLyricsModel::attach(QQuickItem* view) {
    if (!view) {
        // Cleared before ownList_ is freed, since it may point at that object.
        list_ = nullptr;
        ownList_.reset();
        return;
    }
    ownList_ = std::make_unique<QuickFollowedList>(view);
    setList(ownList_.get());
}

void SyncedLyricsModel::setAnimationsOff(bool off) {
    if (off == animationsOff_) return;
    animationsOff_ = off;
    Q_EMIT animationsOffChanged();
}

void SyncedLyricsModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    Q_EMIT activeChanged();
    if (active_) {
        // sync() did nothing while inactive, so the group and the wake have to be worked out anew.
        kickSoon();
    } else {
        wake_->stop();
        setTicking(false);
    }
}

ks::Duration SyncedLyricsModel::positionNow() const {
    return player_ ? ks::Duration(player_->castable().positionUs()) : ks::Duration(0);
}

bool SyncedLyricsModel::playing() const { return player_ && player_->playing(); }

void SyncedLyricsModel::sync() {
    if (!active_) return;
    read(std::nullopt);
    run();
}

void SyncedLyricsModel::read(std::optional<double> elapsedMs) {
    const QList<SyncedRow>& rows = rows_->rows();
    const ks::Duration position = positionNow();
    const int index = SyncedRow::indexAt(rows, position);
    const bool changed = index != first_;
    if (changed) {
        // A glide starts from where the list stands now, even in the middle of an earlier glide.
        // Before the list has been placed once there is no glide, so it appears at its target at
        // once.
        if (following_ && shown_ && !animationsOff_ && list_ && list_->hasPosition()) {
            easeFrom_ = list_->offset();
            easeStartMs_.reset();
        }
        settling_ = true;
        settleStartMs_.reset();
        setGroup(index, SyncedRow::groupEnd(rows, index));
    }
    // An index of -1 (before the first row) and a row with words both give 0.
    const double progress = index >= 0 && rows[index].pause() ? rows[index].progress(position) : 0;
    if (progress != progress_) {
        progress_ = progress;
        Q_EMIT progressChanged();
    }
    if (elapsedMs) {
        // The frame that finds a new group does not move the list; the next one does, after the
        // group's signals have gone out.
        if (following_ && !changed) follow(*elapsedMs);
        if (settling_) {
            if (!settleStartMs_) settleStartMs_ = *elapsedMs;
            // Settling that began at 1000 ms ends with the first frame after 1350 ms.
            if (*elapsedMs - *settleStartMs_ > settleMs) settling_ = false;
        }
    }
    // Ordinary frames leave the wake timer alone. A frame plans the wake only when it noticed the
    // new group before the timer did.
    if (!elapsedMs || changed) sleep(position);
}

void SyncedLyricsModel::sleep(ks::Duration position) {
    wake_->stop();
    const bool same = lastPosition_ == position;
    lastPosition_ = position;
    if (!playing()) return;
    const QList<SyncedRow>& rows = rows_->rows();
    std::optional<ks::Duration> wait;
    // Before the first row last_ is -1, so this waits for row 0. Rows of the current group are
    // skipped, as they share one start.
    if (last_ + 1 < rows.size()) wait = rows[last_ + 1].start - position;
    const ks::Duration pauseStep = std::chrono::milliseconds(pauseStepMs);
    // During a pause the wake comes at least every step so that the progress moves, but a next row
    // that starts sooner still wins.
    if (first_ >= 0 && rows[first_].pause() && (!wait || *wait > pauseStep)) wait = pauseStep;
    if (!wait) return;
    // The timer counts whole milliseconds: it wakes at the row's start, never before it.
    const qint64 waitMs = (std::max<qint64>(wait->count(), 0) + 999) / 1000;
    // A position that stands still while the player plays (buffering) must not wake every
    // millisecond.
    wake_->start(std::max<qint64>(waitMs, same ? stillFloorMs : 1));
}

void SyncedLyricsModel::run() {
    // The exact opposite of the condition that stops the ticker in tick(); change both together,
    // or the ticker stops too early or runs on.
    if (!ticking_ && (!shown_ || (following_ && (easing() || settling_)))) setTicking(true);
}

void SyncedLyricsModel::tick(double elapsedMs) {
    if (!active_ || !ticking_) return;
    read(elapsedMs);
    if (shown_ && (!following_ || (!easing() && !settling_))) setTicking(false);
}

void SyncedLyricsModel::kick() {
    // Settling makes run() start the ticker even if the group is unchanged, so follow() can
    // correct the offset after a new layout.
    settling_ = true;
    settleStartMs_.reset();
    sync();
}

void SyncedLyricsModel::kickSoon() {
    // After the frame that lays the view out, so that its rows can be measured.
    QTimer::singleShot(0, this, &SyncedLyricsModel::kick);
}

void SyncedLyricsModel::setTicking(bool on) {
    if (on == ticking_) return;
    ticking_ = on;
    // A ticker that starts counts its time from zero again.
    if (on) {
        // Start times taken from the ticker's previous run would be measured from another zero.
        // Each is taken again from the first frame that needs it.
        easeStartMs_.reset();
        settleStartMs_.reset();
    }
    Q_EMIT tickerRunningChanged();
}

void SyncedLyricsModel::follow(double elapsedMs) {
    // Before the first line both indexes are -1, and the list follows row 0.
    const std::optional<double> target = offsetFor(std::max(first_, 0), std::max(last_, 0));
    // A target exists only when there is a list with a position, so list_ can be used below
    // without a check.
    if (!target) return;
    if (!easeFrom_) {
        // Without a glide the list is moved only when it is more than half a unit off, which also
        // catches rows that change height while settling.
        if (std::abs(list_->offset() - *target) > 0.5) jump(*target);
    } else {
        if (!easeStartMs_) easeStartMs_ = elapsedMs;
        // A glide that began at 1000 ms is at t = 0.5 in the frame at 1150 ms. The clamp makes a
        // late frame land exactly on the target.
        const double t = std::clamp((elapsedMs - *easeStartMs_) / double(easeMs), 0.0, 1.0);
        // The target is measured again in each frame, so the glide ends in the right place even if
        // the rows are laid out differently meanwhile.
        jump(*easeFrom_ + (*target - *easeFrom_) * easeOut(t));
        if (t >= 1) {
            easeFrom_.reset();
            easeStartMs_.reset();
        }
    }
    if (!shown_) {
        shown_ = true;
        Q_EMIT shownChanged();
    }
}

std::optional<double> SyncedLyricsModel::offsetFor(int a, int b) const {
    const QList<SyncedRow>& rows = rows_->rows();
    if (rows.isEmpty() || !list_ || !list_->hasPosition()) return std::nullopt;
    const auto top = list_->rowSpan(a);
    const auto bottom = list_->rowSpan(b);
    if (!top || !bottom) return std::nullopt;
    const double middle = (top->first + bottom->second) / 2;
    const double lowest = list_->minOffset();
    // Content shorter than the view would put the maximum below the minimum, and std::clamp needs
    // its bounds in order.
    const double highest = std::max(lowest, list_->maxOffset());
    // Rows spanning 500 to 560 have their middle at 530; in a view 400 high the offset is 530 -
    // 0.4 * 400 = 370, kept within the list's range.
    return std::clamp(middle - anchorShare * list_->viewHeight(), lowest, highest);
}

void SyncedLyricsModel::jump(double offset) {
    // Moving the list can make the view report a scroll during this call; the flag keeps
    // scrolled() from taking it for the user's.
    jumping_ = true;
    list_->jumpTo(offset);
    jumping_ = false;
}

void SyncedLyricsModel::scrolled() {
    if (!jumping_) manual();
}

void SyncedLyricsModel::manual() {
    // Each further scroll starts the wait over, so following returns only after a quiet stretch.
    resume_->start(resumeMs);
    easeFrom_.reset();
    easeStartMs_.reset();
    setFollowing(false);
}

void SyncedLyricsModel::resumeWhenIdle() {
    // A finger or wheel may still be at work when the time is up; then the whole wait begins
    // again.
    if (list_ && list_->scrolling()) {
        resume_->start(resumeMs);
        return;
    }
    resumeFollowing();
}

void SyncedLyricsModel::resumeFollowing() {
    resume_->stop();
    // Must come before kick(), because run() starts no frames for a glide while following is off.
    setFollowing(true);
    if (!animationsOff_ && list_ && list_->hasPosition()) {
        easeFrom_ = list_->offset();
        easeStartMs_.reset();
    }
    kick();
}

void SyncedLyricsModel::setFollowing(bool on) {
    if (on == following_) return;
    following_ = on;
    Q_EMIT followingChanged();
}

void SyncedLyricsModel::setGroup(int first, int last) {
    first_ = first;
    last_ = last;
    rows_->setGroup(first, last);
    Q_EMIT groupChanged();
}

bool SyncedLyricsModel::keyPressed(int key) {
    switch (key) {
    case Qt::Key_Down: moveRing(+1); return true;
    case Qt::Key_Up: moveRing(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a ring the key is left for others to handle, whereas the arrows are taken even
        // if the ring cannot move.
        if (!ring_) return false;
        seekTo(*ring_);
        return true;
    default: return false;
    }
}

void SyncedLyricsModel::moveRing(int delta) {
    const QList<SyncedRow>& rows = rows_->rows();
    QList<int> words;
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].pause()) words.append(i);
    if (words.isEmpty()) return;
    const qsizetype at = ring_ ? words.indexOf(*ring_) : -1;
    qsizetype place = 0;
    if (at < 0) {
        // The first press puts the ring on the current line, or the last line before it.
        for (qsizetype k = 0; k < words.size(); ++k)
            if (words[k] <= first_) place = k;
    } else {
        // The ring steps over pauses and stops at either end instead of wrapping round.
        place = std::clamp<qsizetype>(at + delta, 0, words.size() - 1);
    }
    ring_ = words[place];
    rows_->setRing(ring_);
    // Following ends even when the ringed row is already in view, or the next group would pull the
    // list away from it.
    manual();
    if (!list_ || !list_->hasPosition()) return;
    const auto span = list_->rowSpan(*ring_);
    if (!span) return;
    const double offset = list_->offset();
    std::optional<double> target;
    // The list moves only as far as needed. With offset 200 and a view 400 high, moving down to a
    // row at 620 to 660 passes the lower edge at 600, so the target is 660 - 400 = 260.
    if (delta < 0 && span->first < offset) target = span->first;
    if (delta > 0 && span->second > offset + list_->viewHeight()) target = span->second - list_->viewHeight();
    if (target)
        list_->glideTo(std::clamp(*target, list_->minOffset(), std::max(list_->minOffset(), list_->maxOffset())),
                       !animationsOff_);
}

void SyncedLyricsModel::focusLost() {
    if (!ring_) return;
    ring_.reset();
    rows_->setRing(std::nullopt);
}

void SyncedLyricsModel::seekTo(int index) {
    const QList<SyncedRow>& rows = rows_->rows();
    if (index < 0 || index >= rows.size()) return;
    Q_EMIT focusRequested();
    // Following resumes at once from the old position; seekAndSync() syncs again when the seek is
    // done.
    resumeFollowing();
    ks::runDetached(seekAndSync(rows[index].start), QStringLiteral("lyrics: the seek to a line failed: "));
}

QCoro::Task<void> SyncedLyricsModel::seekAndSync(ks::Duration start) {
    // The model may be destroyed while the seek is awaited, so this copy lives in the coroutine
    // and is checked before any member is touched.
    const std::shared_ptr<bool> alive = alive_;
    QPointer<PlayerService> player = player_;
    if (!player) co_return;
    co_await player->seek(start);
    if (*alive) sync();
}

void SyncedLyricsModel::setViewHeight(double height) {
    if (height == viewHeight_) return;
    viewHeight_ = height;
    // The anchor line depends on the height, so the list has to be placed again once the new
    // layout is done.
    kickSoon();
}

} // namespace app
