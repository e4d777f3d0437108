#pragma once

#include "app/windows/window_management.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/method_channel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class ChannelMessenger;
class OneShot;
} // namespace ks

namespace app {

class Preferences;

// The app's side of the main window: its two modes (the full library window and the compact
// portrait window) with their sizes and saved bounds, the first show once a frame is drawn, the
// start away in the tray or minimised, bringing it forward, the close that either moves it to
// the tray or quits in order, and the quit itself. One per process, made by the composition root;
// it has a window only once `initialize` ran. UI thread only.
class WindowState : public QObject {
    Q_OBJECT
    // The compact layout is what the screens show.
    Q_PROPERTY(bool collapsedShown READ collapsedShown NOTIFY collapsedShownChanged)
    // The window is maximised or full screen: the resize edges go.
    Q_PROPERTY(bool fills READ fills NOTIFY fillsChanged)

public:
    static constexpr QSizeF fullSize{1440, 900};
    static constexpr QSizeF fullMinimum{640, 560};
    static constexpr QSizeF compactSize{360, 640};
    static constexpr QSizeF compactMinimum{320, 480};
    // Saved bounds smaller than these are not used.
    static constexpr QSizeF fullSmallestSaved{400, 300};
    static constexpr QSizeF compactSmallestSaved{200, 300};
    static constexpr qint64 saveDelayMs = 400;
    // The most the quit steps may take during a close, and the installer launch after them.
    static constexpr qint64 closeLimitMs = 3000;
    static constexpr qint64 atExitLimitMs = 2000;

    static const QString boundsKey;          // "window.bounds"
    static const QString collapsedBoundsKey; // "window.collapsedBounds"
    static const QString maximizedKey;       // "window.maximized"

    explicit WindowState(ks::ChannelMessenger* messenger, ks::Clock& clock = ks::Clock::system(),
                         QObject* parent = nullptr);
    ~WindowState() override;

    // Hooks set once by the composition root. An unset hook does nothing.
    // The quit steps.
    std::function<QCoro::Task<void>()> quitHandler;
    // Asked on a close whether the tray took the window.
    std::function<QCoro::Task<bool>()> closeToTrayHook;
    // Run last at exit, given at most 2 s (the installer launch of a downloaded update).
    std::function<QCoro::Task<void>()> atExitHook;
    // Run after the quit steps, also when they were cut off: writes what is still pending and
    // waits for the writes in flight, so nothing asked for before the quit is lost.
    std::function<void()> lastWritesHook;
    // Completes when the first frame is drawn.
    std::function<QCoro::Task<void>()> firstDrawn;

    // Takes the window: prepares it in the mode's size with the saved bounds, hidden, and leaves
    // the first show pending (unless the window is to stay hidden).
    QCoro::Task<void> initialize(Preferences& preferences, WindowManagement& window, bool collapsed,
                                 bool showOnFirstFrame);
    bool hasWindow() const { return window_ != nullptr; }

    // Applies the pending show once the first frame is drawn.
    QCoro::Task<void> showWhenDrawn();
    // Puts the window in the tray, or minimises it; never fails.
    QCoro::Task<void> startAway(bool toTray);
    QCoro::Task<void> putAway();
    // The orderly quit: the close sequence, which always ends the process.
    QCoro::Task<void> quit();
    // The user closed the window.
    QCoro::Task<void> onWindowClose();
    // The event loop is ending without a close (the system asked the program to end): runs the
    // quit now, unless it runs already, and waits for it in a loop of its own for at most the
    // close limit and the exit step's; true when it ended in that time.
    bool quitBeforeTheLoopEnds();
    bool hasEnded() const { return ended_; }

    // Switches between the compact (true) and the full window, after the switches asked before;
    // never fails.
    QCoro::Task<void> setMode(bool compact);
    QCoro::Task<void> bringForward();
    // Visible and not minimised; true when that cannot be asked.
    bool onScreen() const;
    void keepHidden();

    bool collapsedShown() const { return collapsedShown_; }
    bool fills() const { return fills_; }
    // The app was started to play opened files in the mini player, and the main window has not
    // been brought forward since.
    bool miniOnly() const { return miniOnly_; }
    bool compact() const { return compact_; }
    bool closing() const { return closing_; }
    bool switching() const { return switching_; }
    bool showPending() const { return pendingShow_.has_value(); }
    bool savePending() const { return saveTimer_ && saveTimer_->isActive(); }

    // The bounds made to fit the area: no larger than it, moved inside it; unchanged without one.
    static QRectF fitInto(const QRectF& bounds, const std::optional<QRectF>& area);
    // The compact window for a full window with these bounds: 360 x 640 at its top-right corner,
    // fitted on the full window's work area.
    static QRectF placeCollapsed(const QRectF& bounds, const QList<QRectF>& workAreas);
    // The work area a window with these bounds belongs to: the first that holds its centre, else
    // the first it overlaps, else the first; none without areas.
    static std::optional<QRectF> areaFor(const QRectF& bounds, const QList<QRectF>& workAreas);
    // The saved bounds under the key, when they are four numbers of a usable size.
    static std::optional<QRectF> readBounds(const Preferences& preferences, const QString& key, bool collapsed = false);
    // Bounds as stored: left, top, width, height, each in the shortest text of a double.
    static QStringList boundsTexts(const QRectF& bounds);

Q_SIGNALS:
    void collapsedShownChanged();
    void fillsChanged();
    // The quit ended: the close sequence destroyed the window, or the quit without a window ran.
    void ended();

private:
    struct PendingShow {
        bool maximised = false;
    };

    void setCollapsedShown(bool shown);
    void checkFills();
    void send(const QString& method, const QVariant& argument = {});
    void markInTray(bool inTray);
    void setMaximizable(bool on);
    QList<QRectF> workAreas() const;
    QRectF onScreenBounds(const QRectF& bounds) const;
    void scheduleSave();
    void maximisedEvent();
    QCoro::Task<void> save();
    QCoro::Task<void> switchTo(bool compact);
    QCoro::Task<void> until(std::function<bool()> check);
    QCoro::Task<void> grownTo();
    QCoro::Task<void> atExit();
    QCoro::Task<void> runQuitHandlerWithin(qint64 limitMs);
    void applyPendingShow();

    ks::Clock& clock_;
    ks::MethodChannel links_;
    Preferences* preferences_ = nullptr;
    QPointer<WindowManagement> window_;
    bool collapsedShown_ = false;
    bool fills_ = false;
    bool miniOnly_ = false;
    bool compact_ = false;
    bool closing_ = false;
    bool switching_ = false;
    bool quitRequested_ = false;
    bool ended_ = false;
    bool quitStarted_ = false; // a quit without a window runs
    std::optional<PendingShow> pendingShow_;
    std::unique_ptr<ks::ClockTimer> saveTimer_;
    std::shared_ptr<ks::OneShot> modeChain_; // the last queued switch
};

} // namespace app
