#pragma once

#include "app/ui/now_playing/lyrics/followed_list.h"
#include "app/ui/now_playing/lyrics/synced_rows_model.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/time_values.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class PlayerService;

// The state of the synced lyrics view: which group of rows is being sung (the current group),
// how far a current pause has gone, and how the list follows it. The follower wakes exactly when
// the next row starts (every 100 ms during a pause, at most every 100 ms while the position
// stands still) and asks for frames only while the list still has to be placed, eases to a new
// group (300 ms) or settles after a change (350 ms); nothing runs between lines, and no wake
// timer runs while the player is paused. A scroll by the user pauses following until 5 s have
// passed without scrolling. UI thread only.
class SyncedLyricsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the lyrics card")
    Q_PROPERTY(SyncedRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(int first READ first NOTIFY groupChanged)
    Q_PROPERTY(int last READ last NOTIFY groupChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool tickerRunning READ tickerRunning NOTIFY tickerRunningChanged)
    Q_PROPERTY(bool animationsOff READ animationsOff WRITE setAnimationsOff NOTIFY animationsOffChanged)
    // Whether the view is on screen; while it is not, nothing wakes.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QVariantMap currentStyle READ currentStyle CONSTANT)
    Q_PROPERTY(QVariantMap comingStyle READ comingStyle CONSTANT)
    Q_PROPERTY(QVariantMap pastStyle READ pastStyle CONSTANT)

public:
    static constexpr qint64 easeMs = 300;
    static constexpr qint64 settleMs = 350;
    static constexpr qint64 resumeMs = 5000;
    static constexpr qint64 pauseStepMs = 100;
    static constexpr qint64 stillFloorMs = 100;
    static constexpr qint64 ringGlideMs = 150;
    // Where the current group's middle sits, as a share of the view's height from its top.
    static constexpr double anchorShare = 0.4;

    // `wantsFocus` answers whether the view takes the keyboard focus when it shows.
    SyncedLyricsModel(const ks::Lyrics& lyrics, ks::Duration trackLength, std::function<bool()> wantsFocus,
                      PlayerService* player, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~SyncedLyricsModel() override;

    SyncedRowsModel* rows() const { return rows_.get(); }
    int first() const { return first_; }
    int last() const { return last_; }
    double progress() const { return progress_; }
    bool following() const { return following_; }
    bool shown() const { return shown_; }
    bool tickerRunning() const { return ticking_; }
    bool jumping() const { return jumping_; }
    bool animationsOff() const { return animationsOff_; }
    void setAnimationsOff(bool off);
    bool active() const { return active_; }
    void setActive(bool active);
    std::optional<int> ring() const { return ring_; }
    bool easing() const { return easeFrom_.has_value(); }
    bool settling() const { return settling_; }
    QVariantMap currentStyle() const;
    QVariantMap comingStyle() const;
    QVariantMap pastStyle() const;

    // The list it moves; none while the view is not made. Tests give one of their own.
    void setList(FollowedList* list);
    // The view of SyncedLyrics.qml, whose list it then moves.
    Q_INVOKABLE void attach(QQuickItem* view);
    Q_INVOKABLE bool wantsFocus() const { return wantsFocus_ && wantsFocus_(); }

    // Reads the player and plans the next wake; every player event comes here.
    void sync();
    // A frame of the ticker, `elapsedMs` since it started.
    Q_INVOKABLE void tick(double elapsedMs);
    // The list moved, by whatever means.
    Q_INVOKABLE void scrolled();
    Q_INVOKABLE void resumeFollowing();
    // A key press (or repeat) on the list; answers whether it was taken.
    Q_INVOKABLE bool keyPressed(int key);
    Q_INVOKABLE void focusLost();
    // A click on a row: the player goes to its start.
    Q_INVOKABLE void seekTo(int index);
    Q_INVOKABLE void setViewHeight(double height);
    // The target offset that centres rows a to b at the anchor line; none while they cannot be
    // measured.
    std::optional<double> offsetFor(int a, int b) const;

Q_SIGNALS:
    void groupChanged();
    void progressChanged();
    void followingChanged();
    void shownChanged();
    void tickerRunningChanged();
    void animationsOffChanged();
    void activeChanged();
    // The list should take the keyboard focus.
    void focusRequested();

private:
    void read(std::optional<double> elapsedMs);
    void sleep(ks::Duration position);
    void run();
    void kick();
    void kickSoon();
    void follow(double elapsedMs);
    void jump(double offset);
    void manual();
    void resumeWhenIdle();
    void moveRing(int delta);
    void setTicking(bool on);
    void setFollowing(bool on);
    void setGroup(int first, int last);
    QCoro::Task<void> seekAndSync(ks::Duration start);
    ks::Duration positionNow() const;
    bool playing() const;

    std::unique_ptr<SyncedRowsModel> rows_;
    std::function<bool()> wantsFocus_;
    QPointer<PlayerService> player_;
    ks::Clock& clock_;
    std::unique_ptr<ks::ClockTimer> wake_;
    std::unique_ptr<ks::ClockTimer> resume_;
    std::unique_ptr<FollowedList> ownList_;
    FollowedList* list_ = nullptr;
    int first_ = -1;
    int last_ = -1;
    double progress_ = 0;
    std::optional<int> ring_;
    bool following_ = true;
    bool shown_ = false;
    bool animationsOff_ = false;
    bool active_ = true;
    bool ticking_ = false;
    bool jumping_ = false;
    bool settling_ = false;
    std::optional<double> easeFrom_;
    std::optional<double> easeStartMs_;
    std::optional<double> settleStartMs_;
    std::optional<ks::Duration> lastPosition_;
    double viewHeight_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
