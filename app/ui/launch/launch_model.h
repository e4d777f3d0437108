#pragma once

#include "app/sources/app_stage.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppSettings;
class WindowState;

// The screen the root view shows under the splash and the intro.
enum class RootScreen { waiting, waitingCompact, signIn, serverPicker, libraryShell };

// The name the root view loads for the screen: its own waiting views ("WaitingView",
// "CompactWaitingView") or the type of the screen in the Kestrand module.
QString toString(RootScreen screen);

// The first screen by start-up stage, in the full and in the compact window. The compact window
// never shows the sign-in screens: while it switches to its full size it shows the waiting view.
RootScreen rootScreenFor(AppStage stage, bool compactShown);

// A link taken from the links inbox.
struct PendingLink {
    bool pairing = false; // a KS Server pairing link
    QString text;
};

// What the launch knows when it is made.
struct LaunchInputs {
    bool openedWithFiles = false;
    // The desktop asks programs not to animate.
    bool animationsDisabled = false;
    // Whether this build has the splash and the intro screens.
    bool splashAvailable = true;
    bool introAvailable = true;
};

// The launch view's state and rules: whether the splash and the intro show, when the loading of
// the app state starts (once), the window's mode in step with the start-up stage and the user's
// choice of the compact window, the pending pairing links opened one at a time once the splash
// and the intro are gone, and the screen of the root view.
//
// The splash and the intro are loaded with this model as their `launch` property. The splash
// calls `splashDrawn` on its first frame and `splashDone` when it has gone, and while
// `introPlaying` it waits for `introReached` before it leaves; the intro calls `introRevealed`
// when it begins to fade out and `introDone` at its end. Every frame the window draws is told
// to `frameDrawn`. UI thread only.
class LaunchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool splash READ splash NOTIFY changed)
    Q_PROPERTY(bool intro READ intro NOTIFY changed)
    // The intro plays, so the splash waits for `introReached`.
    Q_PROPERTY(bool introPlaying READ intro NOTIFY changed)
    Q_PROPERTY(bool introReached READ introReached NOTIFY changed)
    Q_PROPERTY(bool loadingStarted READ loadingStarted NOTIFY changed)
    // The desktop asks programs not to animate: the splash shows its still pictures.
    Q_PROPERTY(bool animationsDisabled READ animationsDisabled CONSTANT)
    Q_PROPERTY(bool compactLayout READ compactLayout NOTIFY changed)
    Q_PROPERTY(QString rootScreen READ rootScreenName NOTIFY changed)
    // Where the update toast sits: from the right and the bottom edge.
    Q_PROPERTY(int toastRight READ toastRight NOTIFY changed)
    Q_PROPERTY(int toastBottom READ toastBottom NOTIFY changed)

public:
    static constexpr qint64 warmUpDelayMs = 3000;

    LaunchModel(AppSettings& settings, WindowState& windowState, LaunchInputs inputs,
                ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~LaunchModel() override;

    // Hooks set before `begin`; an unset one does nothing.
    // Starts the app state's loading, not waited for.
    std::function<void()> startLoading;
    // Starts the mini player and the tray once loading starts; none when the app starts away.
    std::function<void()> startWindows;
    // The backdrops' shader warm-ups of a start with files.
    std::function<QCoro::Task<void>()> artWarmUp;
    std::function<QCoro::Task<void>()> galaxyWarmUp;
    // Takes the pending link of the inbox.
    std::function<std::optional<PendingLink>()> takeLink;
    // Opens the add-server dialog for a KS Server with the pairing link; completes when it closes.
    std::function<QCoro::Task<void>(QString link)> openPairingLink;
    // The view is still shown.
    std::function<bool()> viewShown;

    // The view was made: decides the intro (marking it played), and starts the loading at once
    // when there is no splash or the window cannot draw frames now.
    void begin(AppStage stage, bool framesNow);

    bool splash() const { return splash_; }
    bool intro() const { return intro_; }
    bool introReached() const { return introReached_; }
    bool loadingStarted() const { return loadingStarted_; }
    bool animationsDisabled() const { return inputs_.animationsDisabled; }
    bool compactLayout() const;
    AppStage stage() const { return stage_; }
    RootScreen rootScreen() const;
    QString rootScreenName() const { return toString(rootScreen()); }
    int toastRight() const { return compactLayout() ? 10 : 16; }
    int toastBottom() const { return compactLayout() ? 62 : 90; }
    // The mode last asked of the window state: compact, full, or none before the first.
    std::optional<bool> windowMode() const { return windowMode_; }
    bool linkOpen() const { return linkOpen_; }

    void setStage(AppStage stage);
    Q_INVOKABLE void splashDrawn();
    Q_INVOKABLE void splashDone();
    Q_INVOKABLE void introRevealed();
    Q_INVOKABLE void introDone();
    // The window drew a frame: the first one syncs the window's mode (and, after a start with
    // files, schedules the warm-up); the one after the splash or the intro went opens a pending link.
    void frameDrawn();
    // The window stopped drawing frames (hidden or minimised) before the splash was drawn.
    void framesStopped();
    // The links inbox has a new link.
    void linksChanged();

Q_SIGNALS:
    void changed();

private:
    void load();
    void syncWindow();
    void openLink();
    QCoro::Task<void> openPairing(QString link);
    QCoro::Task<void> warmUp();

    AppSettings& settings_;
    WindowState& windowState_;
    LaunchInputs inputs_;
    ks::Clock& clock_;
    AppStage stage_ = AppStage::loading;
    bool begun_ = false;
    bool splash_ = false;
    bool intro_ = false;
    bool introReached_ = false;
    bool loadingStarted_ = false;
    bool waitingForFrames_ = false; // the lifecycle listener
    bool firstFrameSeen_ = false;
    bool settling_ = false; // the splash or the intro went; links wait for the next frame
    bool linkOpen_ = false;
    std::optional<bool> windowMode_;
    std::unique_ptr<ks::ClockTimer> warmUpTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
