#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class LaunchModel;

// The intro's sound as the intro drives it: one player of its own beside the player service.
class IntroSound : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Sets the source and starts playing without waiting for the sound to begin; fails when the
    // sound cannot be opened.
    virtual QCoro::Task<void> start(QString asset) = 0;
    virtual bool playing() const = 0;
    // Where the sound is now, in microseconds.
    virtual qint64 positionUs() const = 0;
    // Stops the sound and lets the player go.
    virtual void dispose() = 0;

Q_SIGNALS:
    // The sound has played to its end.
    void completed();
    // After a start that succeeded, the player found nothing it could play (no audio device, for
    // one): the sound will not be heard.
    void failed(QString message);
};

// The sound on a player of the installed media-player implementation (the libmpv bridge). The
// asset is copied out of the program's resources into a file of its own for the player.
std::unique_ptr<IntroSound> makePlayerIntroSound();

// The reveal film over the whole window at the first start: 264 frames at 30 per second, kept in
// step with its sound once the sound runs (on a stopwatch before that, or without sound), only
// the frames from the one shown to seven ahead decoded. It fades at 8.8 s or when the sound ends,
// and is done 700 ms after the sound's end, or at 14 s (9.2 s without sound) at the latest. A
// sound that fails after it started, or that reports its end without ever having been heard,
// counts as no sound: the film runs on its stopwatch to its end.
//
// The QML intro makes one, gives it the launch, calls `start` when shown, `tick` on every frame
// the window draws while `ticking`, and `dispose` when taken away. UI thread only.
class IntroRevealModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* launch READ launch WRITE setLaunch NOTIFY launchChanged)
    Q_PROPERTY(int current READ current NOTIFY frameChanged)
    Q_PROPERTY(bool faded READ faded NOTIFY fadedChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY fadedChanged)

public:
    static constexpr int frameCount = 264;
    static constexpr int framesPerSecond = 30;
    static constexpr int decodeAhead = 7;
    static constexpr qint64 filmMs = 8'800;
    static constexpr qint64 leaveMs = 14'000;
    static constexpr qint64 leaveWithoutSoundMs = 9'200;
    static constexpr qint64 doneAfterMs = 700;

    using FrameLoader = std::function<QImage(int index)>; // a null image or an exception: not decoded
    using SoundMaker = std::function<std::unique_ptr<IntroSound>()>;

    explicit IntroRevealModel(QObject* parent = nullptr);
    IntroRevealModel(ks::Clock& clock, FrameLoader frames, SoundMaker sound, QObject* parent = nullptr);
    ~IntroRevealModel() override;

    // The asset of frame i (0 to 263): ":/assets/intro/frames/f001.webp" to "…/f264.webp".
    static QString frameAsset(int index);
    static QString soundAsset();
    // Decodes the first picture of a frame's asset.
    static QImage decodeFrame(int index);

    std::function<void()> onFade;
    std::function<void()> onDone;

    QObject* launch() const;
    void setLaunch(QObject* launch);

    int current() const { return current_; }
    bool faded() const { return faded_; }
    bool ticking() const { return ticking_; }
    bool left() const { return leaving_; }
    bool soundOn() const { return soundOn_; }
    // The picture on screen; null before the first.
    QImage currentImage() const { return currentImage_; }
    // The indexes of the decoded frames kept now.
    QList<int> decoded() const { return frames_.keys(); }
    // The film's clock in microseconds.
    qint64 nowUs() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void tick();
    Q_INVOKABLE void dispose();

Q_SIGNALS:
    void launchChanged();
    void frameChanged();
    void fadedChanged();
    void done();

private:
    // The sound's position while it plays and has one.
    std::optional<qint64> soundPositionUs() const;
    QCoro::Task<void> begin();
    void decodeFrom(int start);
    void fade();
    void leave();
    void soundEnded();
    void soundFailed(const QString& message);
    void useWithoutSound();

    ks::Clock& clock_;
    FrameLoader loadFrame_;
    SoundMaker makeSound_;
    QPointer<LaunchModel> launch_;
    std::unique_ptr<IntroSound> sound_;
    QMap<int, QImage> frames_;
    QImage currentImage_;
    qint64 timersStartedUs_ = 0;
    qint64 stopwatchStartUs_ = 0;
    bool stopwatchRuns_ = false;
    int current_ = -1;
    bool started_ = false;
    bool shown_ = true;
    bool soundOn_ = false;
    bool soundHeard_ = false; // the film's clock has followed the sound's position
    bool decoding_ = false;
    bool faded_ = false;
    bool leaving_ = false;
    bool ticking_ = false;
    std::unique_ptr<ks::ClockTimer> fadeTimer_;
    std::unique_ptr<ks::ClockTimer> leaveTimer_;
    std::unique_ptr<ks::ClockTimer> doneTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
