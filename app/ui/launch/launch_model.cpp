/*
 * Moves start-up forward through flags that calls from the view and its screens set. begin decides
 * on splash and intro, load runs the start hooks once, and splashDone and introDone each clear
 * their flag and set settling_, so that the next frameDrawn tries a pending link. Stage changes,
 * settings changes and the first drawn frame all lead to syncWindow, which derives the window mode
 * from the stage and the saved choice.
 */
#include "app/ui/launch/launch_model.h"

#include "app/state/app_settings.h"
#include "app/windows/window_state.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {

QString toString(RootScreen screen) {
    switch (screen) {
    case RootScreen::waiting:
        return QStringLiteral("WaitingView");
    case RootScreen::waitingCompact:
        return QStringLiteral("CompactWaitingView");
    case RootScreen::signIn:
        return QStringLiteral("SignInScreen");
    case RootScreen::serverPicker:
        return QStringLiteral("ServerPickerScreen");
    case RootScreen::libraryShell:
        return QStringLiteral("LibraryShell");
    }
    return QStringLiteral("WaitingView");
}

RootScreen rootScreenFor(AppStage stage, bool compactShown) {
    switch (stage) {
    case AppStage::loading:
    case AppStage::connecting:
        return compactShown ? RootScreen::waitingCompact : RootScreen::waiting;
    case AppStage::chooseSource:
    case AppStage::awaitingPin:
        return compactShown ? RootScreen::waitingCompact : RootScreen::signIn;
    case AppStage::pickServer:
        return compactShown ? RootScreen::waitingCompact : RootScreen::serverPicker;
    // The one stage whose screen does not depend on compactShown.
    case AppStage::ready:
        return RootScreen::libraryShell;
    }
    return RootScreen::waiting;
}

LaunchModel::LaunchModel(AppSettings& settings, WindowState& windowState, LaunchInputs inputs, ks::Clock& clock,
                         QObject* parent)
    : QObject(parent), settings_(settings), windowState_(windowState), inputs_(inputs), clock_(clock) {
    connect(&settings_, &AppSettings::changed, this, &LaunchModel::syncWindow);
    connect(&windowState_, &WindowState::collapsedShownChanged, this, &LaunchModel::changed);
}

LaunchModel::~LaunchModel() { *alive_ = false; }

bool LaunchModel::compactLayout() const { return windowState_.collapsedShown(); }

RootScreen LaunchModel::rootScreen() const { return rootScreenFor(stage_, windowState_.collapsedShown()); }

void LaunchModel::begin(AppStage stage, bool framesNow) {
    if (begun_) return;
    begun_ = true;
    stage_ = stage;
    splash_ = !inputs_.openedWithFiles && inputs_.splashAvailable;
    intro_ = inputs_.introAvailable && !inputs_.openedWithFiles && !settings_.introPlayed() && !inputs_.animationsDisabled;
    // Marked when decided, so the intro plays once even when the app is closed during it.
    if (intro_) ks::runDetached(settings_.markIntroPlayed(), QStringLiteral("intro setting: "));
    Q_EMIT changed();
    // With a splash in a drawing window, loading waits for splashDrawn. waitingForFrames_ lets
    // framesStopped start it instead, since a window that stops drawing would otherwise hold the
    // loading back.
    if (!splash_ || !framesNow) load();
    else waitingForFrames_ = true;
}

void LaunchModel::load() {
    if (loadingStarted_) return;
    // Set before the hooks run, so a hook that leads back here cannot start the loading twice.
    loadingStarted_ = true;
    waitingForFrames_ = false;
    if (startLoading) startLoading();
    if (startWindows) startWindows();
    Q_EMIT changed();
}

void LaunchModel::splashDrawn() { load(); }

void LaunchModel::framesStopped() {
    if (waitingForFrames_) load();
}

void LaunchModel::splashDone() {
    if (!splash_) return;
    ks::debugLog(QStringLiteral("launch: the splash gave way to the %1").arg(toString(rootScreen())));
    splash_ = false;
    settling_ = true;
    Q_EMIT changed();
}

void LaunchModel::introRevealed() {
    if (introReached_) return;
    introReached_ = true;
    Q_EMIT changed();
}

void LaunchModel::introDone() {
    if (!intro_) return;
    intro_ = false;
    introReached_ = true;
    settling_ = true;
    Q_EMIT changed();
}

void LaunchModel::frameDrawn() {
    if (settling_) {
        // If the splash and the intro end at different times, the first frame after the earlier
        // end finds openLink still blocked by the other flag; the later end sets settling_ again
        // and brings the next try.
        settling_ = false;
        openLink();
    }
    if (firstFrameSeen_) return;
    firstFrameSeen_ = true;
    syncWindow();
    if (inputs_.openedWithFiles && (artWarmUp || galaxyWarmUp)) {
        // Shaders are prepared by a window that draws: the warm-up waits for its first frame.
        warmUpTimer_ = clock_.makeTimer();
        warmUpTimer_->onTimeout = [this] { ks::runDetached(warmUp(), QStringLiteral("warm-up failed: ")); };
        warmUpTimer_->start(warmUpDelayMs);
    }
}

QCoro::Task<void> LaunchModel::warmUp() {
    // The local copies keep the callables alive while the coroutine is suspended, even if the
    // members are reassigned. Each has its own try block, so a failing first warm-up does not stop
    // the second.
    const auto art = artWarmUp;
    const auto galaxy = galaxyWarmUp;
    if (art) {
        try {
            co_await art();
        } catch (...) {
            ks::debugLog(QStringLiteral("warm-up failed: ") + ks::messageOf(std::current_exception()));
        }
    }
    if (galaxy) {
        try {
            co_await galaxy();
        } catch (...) {
            ks::debugLog(QStringLiteral("galaxy warm-up failed: ") + ks::messageOf(std::current_exception()));
        }
    }
}

void LaunchModel::setStage(AppStage stage) {
    const bool differs = stage != stage_;
    stage_ = stage;
    syncWindow();
    if (differs) Q_EMIT changed();
}

void LaunchModel::syncWindow() {
    if (!begun_) return;
    // While connecting, a mode already asked for is kept. With the compact window chosen,
    // chooseSource asks for full, connecting leaves it full, and ready then asks for compact.
    if (stage_ == AppStage::connecting && windowMode_) return;
    const bool stageAllowsCompact =
        stage_ == AppStage::ready || stage_ == AppStage::loading || stage_ == AppStage::connecting;
    const bool compact = settings_.windowCollapsed() && stageAllowsCompact;
    // An empty windowMode_ equals neither true nor false, so the first pass gets through even when
    // the full window is wanted.
    if (windowMode_ == compact) return;
    windowMode_ = compact;
    ks::runDetached(windowState_.setMode(compact), QStringLiteral("window mode: "));
}

void LaunchModel::linksChanged() { openLink(); }

void LaunchModel::openLink() {
    if (splash_ || intro_ || linkOpen_) return;
    if (viewShown && !viewShown()) return;
    if (!takeLink) return;
    // The link is taken only after the checks above, so one that cannot be opened yet stays where
    // it is for a later try.
    const std::optional<PendingLink> link = takeLink();
    if (!link || !link->pairing || !openPairingLink) return; // other links are opened elsewhere
    linkOpen_ = true;
    ks::runDetached(openPairing(link->text), QStringLiteral("pairing link: "));
}

QCoro::Task<void> LaunchModel::openPairing(QString link) {
    // The model may be destroyed while the dialog is open. This shared flag outlives it, and
    // members are touched after the wait only if it still holds true.
    const std::shared_ptr<bool> alive = alive_;
    try {
        QCoro::Task<void> dialog = openPairingLink(std::move(link));
        co_await std::move(dialog);
    } catch (...) {
        if (*alive) linkOpen_ = false;
        throw;
    }
    if (!*alive) co_return;
    linkOpen_ = false;
    // linkOpen_ turned away links that came in while the dialog was open, so look for the next one
    // now.
    openLink();
}

} // namespace app
