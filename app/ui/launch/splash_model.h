#pragma once

#include "app/sources/app_stage.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace app {

class AppState;
class LaunchModel;

// What the splash waits on: the app state's stage and whether the library shell has restored
// the queue. `changed` of the notifier tells that either may have changed.
struct SplashWatch {
    QPointer<QObject> notifier;
    std::function<AppStage()> stage;
    std::function<bool()> shellReady;
};

// The splash over the main window while the app starts: the walk through its three steps
// ("Interface", "Source", "Queue"), each shown for at least 600 ms, the pulse of a step that
// runs long, the 4 s limit of the queue step, the 12 s cap, and when it leaves.
//
// The QML splash makes one, gives it the launch and the app state, calls `lockupDrawn` once its
// lockup has been drawn and `warmedUp` when the backdrops' shaders were warmed up on
// `warmUpAsked`, and takes it away when `done` has been sent. UI thread only.
class SplashModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* launch READ launch WRITE setLaunch NOTIFY launchChanged)
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY launchChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY changed)
    Q_PROPERTY(int stepsDone READ stepsDone NOTIFY changed)
    Q_PROPERTY(bool slow READ slow NOTIFY changed)
    Q_PROPERTY(bool leaving READ leaving NOTIFY changed)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY changed)
    Q_PROPERTY(bool introDone READ introDone NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY launchChanged)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    static constexpr qint64 leastStepMs = 600;
    static constexpr qint64 queueLimitMs = 4'000;
    static constexpr qint64 capMs = 12'000;
    static constexpr qint64 pauseMs = 1'200;
    static constexpr qint64 fadeMs = 260;
    // The steps up to and including the last essential one.
    static constexpr int essentialSteps = 2;

    explicit SplashModel(QObject* parent = nullptr);
    explicit SplashModel(ks::Clock& clock, QObject* parent = nullptr);
    ~SplashModel() override;

    // The warm-up of the "Interface" step; none: the QML splash's, asked by `warmUpAsked`.
    std::function<QCoro::Task<void>()> warmUp;
    // What the splash starts and ends; set from the launch, or by a test.
    std::function<void()> start;
    std::function<void()> onDone;

    void watch(SplashWatch watch);
    // What is watched may have changed (the notifier's `changed` calls it too).
    Q_SLOT void recheck() { checkWaits(); }
    // Whether an intro plays, and whether it has begun to fade.
    void setIntro(bool plays, bool reached);

    QObject* launch() const;
    void setLaunch(QObject* launch);
    QObject* appState() const;
    void setAppState(QObject* state);

    bool drawn() const { return drawn_; }
    int stepsDone() const { return stepsDone_; }
    bool slow() const { return slow_; }
    bool leaving() const { return leaving_; }
    bool timedOut() const { return timedOut_; }
    bool introDone() const { return introDone_; }
    bool reduceMotion() const;
    bool finished() const { return finished_; }
    QString status() const;
    QStringList labels() const;
    static QStringList titles();
    QString version() const;

    // The lockup has been drawn: the loading starts and the walk begins. Once.
    Q_INVOKABLE void lockupDrawn();
    // The QML warm-up ended; an error text of the art backdrop ends the step all the same, one
    // of the galaxy backdrop goes to the debug log.
    Q_INVOKABLE void warmedUp(const QString& artError, const QString& galaxyError);
    // The splash is no longer shown: nothing more runs and no callback is called.
    Q_INVOKABLE void dispose();

Q_SIGNALS:
    void changed();
    void launchChanged();
    void warmUpAsked();
    // The splash has faded out and can be taken away.
    void done();

private:
    void beginStep(int index);
    void workEnded(int index);
    void finishStep(int index);
    void checkWaits();
    void maybeLeave();
    void leave();
    bool stageSettled() const;
    QCoro::Task<void> runWarmUp(int index);
    void readLaunch();

    ks::Clock& clock_;
    QPointer<LaunchModel> launch_;
    QPointer<AppState> appState_;
    SplashWatch watch_;
    QMetaObject::Connection watching_;
    bool shown_ = true;
    bool drawn_ = false;
    bool timedOut_ = false;
    bool leaving_ = false;
    bool finished_ = false;
    bool slow_ = false;
    bool introDone_ = false;
    bool introKnown_ = false;
    int stepsDone_ = 0;
    int current_ = -1;       // the step that runs, -1 before and after the walk
    bool workEnded_ = false; // the current step's work has ended
    qint64 stepStart_ = 0;
    std::unique_ptr<ks::ClockTimer> slowTimer_;
    std::unique_ptr<ks::ClockTimer> limitTimer_;
    std::unique_ptr<ks::ClockTimer> restTimer_;
    std::unique_ptr<ks::ClockTimer> capTimer_;
    std::unique_ptr<ks::ClockTimer> pauseTimer_;
    std::unique_ptr<ks::ClockTimer> fadeTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
