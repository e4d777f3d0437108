/*
 * Walks the splash through three timed steps and decides when it fades out. lockupDrawn starts the
 * launch and step 0; from there beginStep, workEnded and finishStep hand over to one another,
 * while the warm-up, the watched app state or a time limit ends a step's work. maybeLeave then
 * starts the closing pause, or leaves at once after the cap. Late calls are stopped by shown_,
 * which dispose clears, and by comparing the step index with current_.
 */
#include "app/ui/launch/splash_model.h"

#include "app/start/app_info.h"
#include "app/sources/app_state.h"
#include "app/ui/launch/launch_model.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {
namespace {

struct StepText {
    const char* title;
    const char* shortName;
};

constexpr StepText stepTexts[] = {
    {"Loading the interface", "Interface"},
    {"Finding your music", "Source"},
    {"Picking up where you left off", "Queue"},
};
constexpr int stepCount = int(std::size(stepTexts));
// The position of "Queue" in stepTexts; both have to change together, since the time limit and the
// wait for the shell depend on this index.
constexpr int queueStep = 2;

} // namespace

SplashModel::SplashModel(QObject* parent) : SplashModel(ks::Clock::system(), parent) {}

SplashModel::SplashModel(ks::Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

// A suspended warm-up holds its own share of this flag and reads it before it touches the model
// again.
SplashModel::~SplashModel() { *alive_ = false; }

QStringList SplashModel::titles() {
    QStringList list;
    for (const StepText& text : stepTexts) list.append(QString::fromLatin1(text.title));
    return list;
}

QStringList SplashModel::labels() const {
    QStringList list;
    for (const StepText& text : stepTexts) list.append(QString::fromLatin1(text.shortName));
    return list;
}

QString SplashModel::status() const {
    // stepsDone_ doubles as the index of the first unfinished step, so the table must not be read
    // once it equals stepCount.
    if (stepsDone_ >= stepCount) return QStringLiteral("Ready");
    return QString::fromLatin1(stepTexts[stepsDone_].title);
}

QString SplashModel::version() const { return AppInfo::version(); }

bool SplashModel::reduceMotion() const { return launch_ && launch_->animationsDisabled(); }

QObject* SplashModel::launch() const { return launch_.data(); }

void SplashModel::setLaunch(QObject* launch) {
    auto* model = qobject_cast<LaunchModel*>(launch);
    if (model == launch_) return;
    if (launch_) disconnect(launch_, nullptr, this, nullptr);
    launch_ = model;
    if (launch_) {
        LaunchModel* given = launch_;
        start = [given] { given->splashDrawn(); };
        onDone = [given] { given->splashDone(); };
        connect(launch_, &LaunchModel::changed, this, &SplashModel::readLaunch);
        readLaunch();
    }
    Q_EMIT launchChanged();
}

void SplashModel::readLaunch() {
    if (launch_) setIntro(launch_->intro(), launch_->introReached());
}

QObject* SplashModel::appState() const { return appState_.data(); }

void SplashModel::setAppState(QObject* state) {
    auto* given = qobject_cast<AppState*>(state);
    if (given == appState_) return;
    appState_ = given;
    if (given) watch(SplashWatch{given, [given] { return given->stage(); }, [given] { return given->shellReady(); }});
    Q_EMIT launchChanged();
}

void SplashModel::watch(SplashWatch watch) {
    if (watching_) disconnect(watching_);
    watch_ = std::move(watch);
    if (watch_.notifier) watching_ = connect(watch_.notifier, SIGNAL(changed()), this, SLOT(recheck()));
    // The state may have settled before the watch was set, and then no signal would come to say
    // so.
    checkWaits();
}

void SplashModel::setIntro(bool plays, bool reached) {
    // Once done, the intro stays done: the launch forgets the intro when it has been taken away.
    const bool done = !plays || reached;
    introKnown_ = true;
    // The first turn to done is final: setIntro(true, false) leaves the intro open, a later (true,
    // true) or (false, false) closes it, and nothing opens it again.
    if (done == introDone_ || introDone_) return;
    introDone_ = done;
    Q_EMIT changed();
}

void SplashModel::lockupDrawn() {
    if (drawn_ || !shown_) return;
    drawn_ = true;
    Q_EMIT changed();
    if (start) start();
    // start calls out of this class and may end in dispose; without this second look, timers would
    // be made for a splash already taken away.
    if (!shown_) return;
    capTimer_ = clock_.makeTimer();
    capTimer_->onTimeout = [this] {
        if (!shown_) return;
        timedOut_ = true;
        Q_EMIT changed();
        maybeLeave();
    };
    capTimer_->start(capMs);
    beginStep(0);
}

void SplashModel::beginStep(int index) {
    if (!shown_) return;
    current_ = index;
    workEnded_ = false;
    stepStart_ = clock_.monotonicMs();
    slowTimer_ = clock_.makeTimer();
    slowTimer_->onTimeout = [this] {
        if (!shown_ || slow_) return;
        slow_ = true;
        Q_EMIT changed();
    };
    // A step counts as slow from the moment it outlasts the time it would have been shown anyway.
    slowTimer_->start(leastStepMs);
    limitTimer_.reset();
    if (index == queueStep) {
        limitTimer_ = clock_.makeTimer();
        limitTimer_->onTimeout = [this, index] {
            ks::debugLog(QStringLiteral("splash: the %1 step reached its limit of %2 ms before its work ended")
                             .arg(QString::fromLatin1(stepTexts[index].shortName))
                             .arg(queueLimitMs));
            workEnded(index);
        };
        limitTimer_->start(queueLimitMs);
    }
    // Step 0 has work to start. The others wait on state that may already be settled, so they are
    // checked at once.
    if (index == 0) ks::runDetached(runWarmUp(index), QStringLiteral("splash: "));
    else checkWaits();
}

QCoro::Task<void> SplashModel::runWarmUp(int index) {
    // The copy lives in the coroutine frame, so it can still be read if the model is destroyed
    // during the await.
    const auto alive = alive_;
    if (!warmUp) {
        // The QML splash warms the shaders up and answers with `warmedUp`.
        Q_EMIT warmUpAsked();
        co_return;
    }
    try {
        QCoro::Task<void> work = warmUp();
        co_await std::move(work);
    } catch (...) {
        if (*alive) ks::debugLog(QStringLiteral("splash warm-up failed: ") + ks::messageOf(std::current_exception()));
    }
    // A failed warm-up ends the step just as a finished one does, so the walk goes on.
    if (*alive) workEnded(index);
}

void SplashModel::warmedUp(const QString& artError, const QString& galaxyError) {
    if (!artError.isEmpty()) ks::debugLog(QStringLiteral("art warm-up failed: ") + artError);
    if (!galaxyError.isEmpty()) ks::debugLog(QStringLiteral("galaxy warm-up failed: ") + galaxyError);
    // The answer counts only during step 0, and only when no warmUp function has taken the work
    // over from the QML side.
    if (current_ == 0 && !warmUp) workEnded(0);
}

bool SplashModel::stageSettled() const {
    if (!watch_.stage) return false;
    const AppStage stage = watch_.stage();
    return stage != AppStage::loading && stage != AppStage::connecting;
}

void SplashModel::checkWaits() {
    if (!shown_ || workEnded_) return;
    // Any stage other than loading or connecting settles the source step, including one where no
    // library is ready.
    if (current_ == 1 && stageSettled()) {
        workEnded(1);
    } else if (current_ == queueStep && watch_.stage) {
        // Only a library that is ready has a queue to pick up.
        if (watch_.stage() != AppStage::ready || (watch_.shellReady && watch_.shellReady())) workEnded(queueStep);
    }
}

void SplashModel::workEnded(int index) {
    if (!shown_ || index != current_ || workEnded_) return;
    workEnded_ = true;
    limitTimer_.reset();
    // Work that took 250 ms rests for another 350, which keeps the step up for 600 ms in all; work
    // of 600 ms or more finishes right away.
    const qint64 took = clock_.monotonicMs() - stepStart_;
    if (took >= leastStepMs) {
        finishStep(index);
        return;
    }
    restTimer_ = clock_.makeTimer();
    restTimer_->onTimeout = [this, index] { finishStep(index); };
    restTimer_->start(leastStepMs - took);
}

void SplashModel::finishStep(int index) {
    if (!shown_ || index != current_) return;
    slowTimer_.reset();
    stepsDone_ = index + 1;
    slow_ = false;
    Q_EMIT changed();
    // A receiver of changed may have disposed of the splash.
    if (!shown_) return;
    if (index + 1 < stepCount) {
        beginStep(index + 1);
        return;
    }
    current_ = -1;
    maybeLeave();
}

void SplashModel::maybeLeave() {
    if (leaving_ || !shown_) return;
    if (timedOut_ && stepsDone_ >= essentialSteps) {
        leave();
        return;
    }
    // The pauseTimer_ test keeps a second call from restarting the pause. The quickest way out is
    // three steps of 600 ms, 1200 ms of pause and 260 ms of fade, 3260 ms after lockupDrawn.
    if (stepsDone_ >= stepCount && drawn_ && !pauseTimer_) {
        pauseTimer_ = clock_.makeTimer();
        pauseTimer_->onTimeout = [this] { leave(); };
        pauseTimer_->start(pauseMs);
    }
}

void SplashModel::leave() {
    if (leaving_ || !shown_) return;
    leaving_ = true;
    slowTimer_.reset();
    Q_EMIT changed();
    fadeTimer_ = clock_.makeTimer();
    fadeTimer_->onTimeout = [this] {
        if (!shown_ || finished_) return;
        finished_ = true;
        // onDone runs ahead of the signal, because the receiver of done may take the splash away.
        if (onDone) onDone();
        Q_EMIT done();
    };
    fadeTimer_->start(fadeMs);
}

void SplashModel::dispose() {
    // Dropping the timers ends what is pending; the cleared flag stops calls that still arrive,
    // such as a warm-up that ends late.
    shown_ = false;
    slowTimer_.reset();
    limitTimer_.reset();
    restTimer_.reset();
    capTimer_.reset();
    pauseTimer_.reset();
    fadeTimer_.reset();
    if (watching_) disconnect(watching_);
}

} // namespace app
