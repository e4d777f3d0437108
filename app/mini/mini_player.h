#pragma once

#include "app/mini/hot_corner_watch.h"
#include "app/state/settings_enums.h"
#include "app/windows/display_info.h"

#include "ks_core/base/clock.h"
#include "ks_core/base/clock_wait.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QQmlComponent;
class QQmlEngine;

namespace app {

class AppSettings;
class NowPlayingArt;
class PlayerService;
class SecondWindow;
class SecondWindows;

// The mini player's controller: the small borderless window beside the main one that shows what
// plays. It opens and closes that window as "mini.mode" asks; in `always` it stays where the user
// dragged it (or near the main window's display corner); in `auto` it slides in at a screen
// corner when the track changes, on a peek or when the pointer rests in the hot corner, holds,
// and slides out again. Every wait re-checks the generation, the phase, the mode and the window,
// so that a later entry, a dismissal or a mode change wins. UI thread only.
class MiniPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The bar may move the window: only in the `always` mode.
    Q_PROPERTY(bool draggable READ draggable NOTIFY modeApplied)

public:
    enum class Phase { hidden, entering, shown, leaving };

    static constexpr QSizeF windowSize{360, 68};
    static inline const QString windowTitle = QStringLiteral("Kestrand mini player");
    static constexpr qint64 slideInMs = 280;
    static constexpr qint64 slideOutMs = 220;
    static constexpr qint64 holdMs = 4500;
    static constexpr qint64 leaveMs = 700;
    static constexpr qint64 slideStepMs = 16;
    static constexpr qint64 artWaitMs = 3000;
    static constexpr qint64 frameWaitMs = 200;
    static constexpr qint64 afterFrameMs = 40;
    static constexpr qint64 pollFirstMs = 125;
    static constexpr qint64 pollNearMs = 33;
    static constexpr qint64 pollFarMs = 125;
    static constexpr qint64 refreshMs = 2000;
    static constexpr double nearGrowth = 150;

    // What the controller asks of the main window; set by the composition root. An unset hook
    // does nothing (a focus that cannot be read counts as not focused).
    struct MainWindow {
        std::function<std::optional<bool>()> focused;
        std::function<void()> focus;
        std::function<QCoro::Task<void>()> bringForward;
        // The main window has been shown since the start.
        std::function<bool()> shownSinceStart;
        std::function<QCoro::Task<void>()> quit;
    };

    MiniPlayer(NowPlayingArt& art, PlayerService& player, AppSettings& settings, SecondWindows& windows,
               ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~MiniPlayer() override;

    MainWindow main;
    // Called when a forced presentation ends without the window.
    std::function<void()> giveUp;
    // The pointer on the desktop, and whether the system asks for no animations.
    std::function<std::optional<QPointF>()> pointer;
    std::function<bool()> animationsOff;
    // The window's content; made in the engine of the second windows. Set before `start`.
    void setContent(QQmlComponent* content);
    // The content of `MiniPlayerWindow.qml` in that engine.
    static QQmlComponent* makeContent(QQmlEngine& engine, QObject* parent);

    void start();
    void presentForFiles();
    void peek();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void showApp();
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate();
    Q_INVOKABLE void dragEnd();
    QCoro::Task<void> close();

    // Whether the mini player can ever show in this run (second windows are on).
    bool available() const;
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool shown() const { return shown_; }
    bool draggable() const { return applied_ == MiniPlayerMode::always; }
    bool ready() const { return ready_; }
    bool failed() const { return failed_; }
    bool forced() const { return forced_; }
    Phase phase() const { return phase_; }
    MiniPlayerMode appliedMode() const { return applied_; }
    std::shared_ptr<SecondWindow> window() const { return window_; }
    // The window's outer size: its content and the frame's shadow around it.
    QSizeF outerSize() const { return size_; }
    // The content's top-left inside the window: the frame's shadow margin.
    QPointF contentInset() const { return inset_; }
    const HotCornerWatch& hotCorner() const { return watch_; }
    std::optional<QRectF> hotSquare() const { return hotSquare_; }
    std::optional<QRectF> hotRegion() const { return hotRegion_; }

    // Where the window goes in `always`, and in `auto` (display, target, slide start): the
    // window's outer rectangle, its content 16 px inside the corner.
    struct AutoPlace {
        DisplayInfo display;
        QRectF target;
        std::optional<QPointF> start;
    };
    QRectF alwaysRect();
    std::optional<AutoPlace> autoPlace();

Q_SIGNALS:
    void hoveredChanged();
    void shownChanged();
    void modeApplied();
    // The phase changed (for tests and the benchmark).
    void phaseChanged();

private:
    struct PlacementRecord {
        bool onTop = true;
        ScreenCorner corner = ScreenCorner::bottomRight;
        QString display;
        bool hotCorner = false;
        friend bool operator==(const PlacementRecord&, const PlacementRecord&) = default;
    };

    bool gone() const;
    bool isAuto() const { return applied_ == MiniPlayerMode::auto_; }
    qint64 now() const { return clock_.monotonicMs(); }
    bool mainFocused() const;
    void setShown(bool shown);
    void setPhase(Phase phase);
    PlacementRecord record() const;
    MiniPlayerMode wantedMode() const;

    void sync();
    QCoro::Task<void> openWindow();
    QCoro::Task<void> configure(MiniPlayerMode old, bool moved);
    std::optional<QRectF> mainBounds();
    // The window's outer rectangle whose content lies 16 px inside the corner of the work area.
    QRectF inCorner(const QRectF& work, ScreenCorner corner) const;
    QCoro::Task<void> enter();
    void slide(QPointF from, QPointF to, qint64 durationMs, bool easeOut, std::function<void()> done);
    void maybeLeave();
    void hideNow();
    void holdFor();
    void onHover();
    void onPlayer();
    void syncHotCorner();
    void refreshAreas();
    void poll();
    void stopAuto();
    void closeWindow();
    void windowGone();
    void giveUpForced();
    void slideStep();
    bool noAnimations() const;
    std::unique_ptr<ks::ClockTimer> timer(std::function<void()> onTimeout);

    struct Slide {
        QPointF from;
        QPointF to;
        qint64 startMs = 0;
        qint64 durationMs = 1;
        bool easeOut = true;
        std::function<void()> done;
    };

    NowPlayingArt& art_;
    PlayerService& player_;
    AppSettings& settings_;
    SecondWindows& windows_;
    ks::Clock& clock_;
    QPointer<QQmlComponent> content_;

    bool hovered_ = false;
    bool shown_ = false;
    std::shared_ptr<SecondWindow> window_;
    bool opening_ = false;
    bool ready_ = false;
    bool failed_ = false;
    bool closed_ = false;
    QSizeF size_ = windowSize;
    QPointF inset_;
    MiniPlayerMode applied_ = MiniPlayerMode::off;
    std::optional<PlacementRecord> appliedRecord_;
    bool forced_ = false;
    bool started_ = false;
    std::shared_ptr<ks::OneShot> pendingOpen_;
    std::vector<std::shared_ptr<ks::OneShot>> pendingCloses_;
    std::optional<QRectF> lastMainBounds_;
    std::optional<QPointF> dragOrigin_;
    std::optional<QPointF> dragCursor_;
    Phase phase_ = Phase::hidden;
    Slide slide_;
    std::unique_ptr<ks::ClockTimer> slideTimer_;
    std::unique_ptr<ks::ClockTimer> holdTimer_;
    std::unique_ptr<ks::ClockTimer> leaveTimer_;
    std::unique_ptr<ks::ClockTimer> pollTimer_;
    std::unique_ptr<ks::ClockTimer> refreshTimer_;
    qint64 holdUntil_ = std::numeric_limits<qint64>::min();
    std::optional<QPointF> slideStart_;
    int generation_ = 0;
    HotCornerWatch watch_;
    std::optional<QRectF> hotRegion_;
    std::optional<QRectF> hotSquare_;
    std::optional<QString> lastTrackId_;
    std::vector<QMetaObject::Connection> listening_;
};

} // namespace app
