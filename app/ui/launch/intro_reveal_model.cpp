#include "app/ui/launch/intro_reveal_model.h"

#include "app/playback/local_player.h"
#include "app/ui/launch/launch_model.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>

namespace app {
namespace {

// The sound on a second player of the bridge. libmpv cannot read the program's resources, so the
// asset is copied into a folder of its own that goes with the sound. The player and the folder
// are shared with a start that is still running, which lets them go when it ends.
class PlayerIntroSound final : public IntroSound {
public:
    PlayerIntroSound() : held_(std::make_shared<Held>()) {
        static std::atomic<int> count{0};
        held_->player = std::make_unique<LocalPlayer>(QStringLiteral("intro-%1").arg(++count));
        LocalPlayer* player = held_->player.get();
        // Told from the event loop: on hearing of the end or a failure the intro may let the sound
        // and its player go, which must not happen inside the player's own report.
        connect(player, &QueuePlayer::playerStateChanged, this, [this, player] {
            if (!started_) return;
            const ks::ProcessingState state = player->processingState();
            // The bridge falls back to idle when nothing of its list could be played.
            if (state != ks::ProcessingState::Completed && state != ks::ProcessingState::Idle) return;
            QMetaObject::invokeMethod(
                this,
                [this, state] {
                    if (state == ks::ProcessingState::Completed) Q_EMIT completed();
                    else Q_EMIT failed(nothingPlayed());
                },
                Qt::QueuedConnection);
        });
        connect(player, &QueuePlayer::positionChanged, this, [this](qint64 positionUs) {
            reportedUs_ = positionUs;
            sinceReport_.start();
        });
    }
    ~PlayerIntroSound() override { dispose(); }

    QCoro::Task<void> start(QString asset) override {
        const std::shared_ptr<Held> held = held_;
        if (!held->player) throw ks::Error(QStringLiteral("The intro's sound was let go."));
        if (!held->folder.isValid()) throw ks::Error(QStringLiteral("There is no room for the intro's sound."));
        const QString file = held->folder.filePath(QStringLiteral("intro") + asset.mid(asset.lastIndexOf(QLatin1Char('.'))));
        QFile::remove(file);
        if (!QFile::copy(asset, file)) throw ks::Error(QStringLiteral("The intro's sound is missing."));
        ++held->starting;
        std::exception_ptr failure;
        try {
            const QList<ks::AudioSource> sources{ks::AudioSource::fromUri(file)};
            QCoro::Task<void> setting = held->player->setAudioSources(sources, 0, std::nullopt);
            co_await std::move(setting);
        } catch (...) {
            failure = std::current_exception();
        }
        --held->starting;
        if (held->letGo) {
            release(held);
            co_return;
        }
        if (failure) std::rethrow_exception(failure);
        if (held->player->processingState() == ks::ProcessingState::Idle) throw ks::Error(nothingPlayed());
        started_ = true;
        ks::runDetached(held->player->play(), QStringLiteral("intro sound: "));
    }

    bool playing() const override { return held_->player && held_->player->playing(); }

    qint64 positionUs() const override {
        LocalPlayer* player = held_->player.get();
        if (!player) return 0;
        if (reportedUs_ <= 0 || !sinceReport_.isValid()) return player->positionUs();
        // Between the player's reports the sound goes on; a report that is long due is not trusted further.
        const qint64 sinceUs = std::min<qint64>(sinceReport_.nsecsElapsed() / 1000, 250'000);
        return reportedUs_ + (player->playing() ? sinceUs : 0);
    }

    void dispose() override {
        if (held_->letGo) return;
        held_->letGo = true;
        if (held_->player) disconnect(held_->player.get(), nullptr, this, nullptr);
        // A start that is still running lets the player go when it ends.
        if (held_->starting == 0) release(held_);
    }

private:
    static QString nothingPlayed() { return QStringLiteral("The player could not play the intro's sound."); }

    struct Held {
        std::unique_ptr<LocalPlayer> player;
        QTemporaryDir folder;
        int starting = 0;
        bool letGo = false;
        bool released = false;
    };

    static void release(const std::shared_ptr<Held>& held) {
        if (!held->player || held->released) return;
        held->released = true;
        const auto letGo = [](std::shared_ptr<Held> owner) -> QCoro::Task<void> {
            LocalPlayer* player = owner->player.get();
            co_await player->dispose();
            owner->player.reset();
        };
        ks::runDetached(letGo(held), QStringLiteral("intro sound: "));
    }

    std::shared_ptr<Held> held_;
    bool started_ = false;
    qint64 reportedUs_ = 0;
    QElapsedTimer sinceReport_;
};

} // namespace

std::unique_ptr<IntroSound> makePlayerIntroSound() { return std::make_unique<PlayerIntroSound>(); }

IntroRevealModel::IntroRevealModel(QObject* parent)
    : IntroRevealModel(ks::Clock::system(), &IntroRevealModel::decodeFrame, &makePlayerIntroSound, parent) {}

IntroRevealModel::IntroRevealModel(ks::Clock& clock, FrameLoader frames, SoundMaker sound, QObject* parent)
    : QObject(parent), clock_(clock), loadFrame_(std::move(frames)), makeSound_(std::move(sound)) {}

IntroRevealModel::~IntroRevealModel() {
    *alive_ = false;
    dispose();
}

QString IntroRevealModel::frameAsset(int index) {
    return QStringLiteral(":/assets/intro/frames") + QStringLiteral("/f") +
           QStringLiteral("%1").arg(index + 1, 3, 10, QLatin1Char('0')) + QStringLiteral(".webp");
}

QString IntroRevealModel::soundAsset() { return QStringLiteral(":/assets/intro/tarnwick-reveal.m4a"); }

QImage IntroRevealModel::decodeFrame(int index) {
    QFile file(frameAsset(index));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&file);
    return reader.read(); // the first picture; the reader and its decoder go here
}

QObject* IntroRevealModel::launch() const { return launch_.data(); }

void IntroRevealModel::setLaunch(QObject* launch) {
    auto* model = qobject_cast<LaunchModel*>(launch);
    if (model == launch_) return;
    launch_ = model;
    if (model) {
        onFade = [model] { model->introRevealed(); };
        onDone = [model] { model->introDone(); };
    }
    Q_EMIT launchChanged();
}

std::optional<qint64> IntroRevealModel::soundPositionUs() const {
    if (!soundOn_ || !sound_ || !sound_->playing()) return std::nullopt;
    const qint64 position = sound_->positionUs();
    if (position <= 0) return std::nullopt;
    return position;
}

qint64 IntroRevealModel::nowUs() const {
    if (const std::optional<qint64> position = soundPositionUs()) return *position;
    return stopwatchRuns_ ? clock_.monotonicUs() - stopwatchStartUs_ : 0;
}

void IntroRevealModel::start() {
    if (started_ || !shown_) return;
    started_ = true;
    ks::runDetached(begin(), QStringLiteral("intro: "));
}

QCoro::Task<void> IntroRevealModel::begin() {
    const auto alive = alive_;
    decodeFrom(0);
    if (!frames_.contains(0)) {
        ks::debugLog(QStringLiteral("intro: no first frame"));
        leave();
        co_return;
    }
    if (!shown_) co_return;
    fadeTimer_ = clock_.makeTimer();
    fadeTimer_->onTimeout = [this] { fade(); };
    fadeTimer_->start(filmMs);
    leaveTimer_ = clock_.makeTimer();
    leaveTimer_->onTimeout = [this] { leave(); };
    leaveTimer_->start(leaveMs);
    timersStartedUs_ = clock_.monotonicUs();

    std::exception_ptr failure;
    try {
        sound_ = makeSound_ ? makeSound_() : nullptr;
        if (!sound_) throw ks::Error(QStringLiteral("There is no player for the intro's sound."));
        connect(sound_.get(), &IntroSound::completed, this, &IntroRevealModel::soundEnded);
        connect(sound_.get(), &IntroSound::failed, this, &IntroRevealModel::soundFailed);
        QCoro::Task<void> starting = sound_->start(soundAsset());
        co_await std::move(starting);
        if (!*alive) co_return;
        soundOn_ = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !shown_) co_return;
    if (failure) {
        ks::debugLog(QStringLiteral("intro sound: ") + ks::messageOf(failure));
        useWithoutSound();
    }
    stopwatchStartUs_ = clock_.monotonicUs();
    stopwatchRuns_ = true;
    if (!faded_) {
        ticking_ = true;
        Q_EMIT fadedChanged();
    }
    current_ = 0;
    currentImage_ = frames_.value(0);
    Q_EMIT frameChanged();
}

void IntroRevealModel::soundEnded() {
    // An end that comes before the sound was ever heard is a player that gave up at once (libmpv
    // without an audio device reaches the end of a sound it cannot play).
    if (!soundHeard_) {
        soundFailed(QStringLiteral("The intro's sound ended before it was heard."));
        return;
    }
    leave();
}

void IntroRevealModel::soundFailed(const QString& message) {
    if (!soundOn_ || leaving_) return;
    ks::debugLog(QStringLiteral("intro sound: ") + message);
    useWithoutSound();
}

void IntroRevealModel::useWithoutSound() {
    if (sound_) {
        disconnect(sound_.get(), nullptr, this, nullptr);
        sound_->dispose();
        sound_.reset();
    }
    soundOn_ = false;
    if (leaving_) return;
    // Counted from the film's start, also when the sound fails later on.
    const qint64 sinceStartMs = (clock_.monotonicUs() - timersStartedUs_) / 1000;
    leaveTimer_ = clock_.makeTimer();
    leaveTimer_->onTimeout = [this] { leave(); };
    leaveTimer_->start(std::max<qint64>(0, leaveWithoutSoundMs - sinceStartMs));
}

void IntroRevealModel::tick() {
    if (faded_ || !shown_ || current_ < 0) return;
    if (soundPositionUs()) soundHeard_ = true;
    const qint64 frame = nowUs() * framesPerSecond / 1'000'000;
    const int wanted = int(std::min<qint64>(frameCount - 1, std::max<qint64>(0, frame)));
    // The film never steps back: a clock behind the picture holds it until it catches up.
    if (wanted > current_ && frames_.contains(wanted)) {
        current_ = wanted;
        currentImage_ = frames_.value(wanted);
        for (auto it = frames_.begin(); it != frames_.end();) {
            if (it.key() < wanted) it = frames_.erase(it);
            else ++it;
        }
        Q_EMIT frameChanged();
    }
    decodeFrom(std::max(wanted, current_));
}

void IntroRevealModel::decodeFrom(int start) {
    if (decoding_) return;
    decoding_ = true;
    const int end = std::min(start + decodeAhead, frameCount);
    for (int index = start; index < end; ++index) {
        if (frames_.contains(index) || faded_ || !shown_) continue;
        QImage picture;
        try {
            picture = loadFrame_ ? loadFrame_(index) : QImage();
        } catch (...) {
            picture = QImage();
        }
        // A frame that cannot be decoded ends the pass; the next tick tries it again.
        if (picture.isNull()) break;
        if (faded_ || !shown_) break;
        frames_.insert(index, std::move(picture));
    }
    decoding_ = false;
}

void IntroRevealModel::fade() {
    if (faded_) return;
    faded_ = true;
    ticking_ = false;
    Q_EMIT fadedChanged();
    if (onFade) onFade();
}

void IntroRevealModel::leave() {
    if (leaving_) return;
    leaving_ = true;
    fade();
    if (!shown_) return;
    doneTimer_ = clock_.makeTimer();
    doneTimer_->onTimeout = [this] {
        if (!shown_) return;
        if (onDone) onDone();
        Q_EMIT done();
    };
    doneTimer_->start(doneAfterMs);
}

void IntroRevealModel::dispose() {
    if (!shown_) return;
    shown_ = false;
    ticking_ = false;
    fadeTimer_.reset();
    leaveTimer_.reset();
    doneTimer_.reset();
    if (sound_) {
        disconnect(sound_.get(), nullptr, this, nullptr);
        sound_->dispose();
        sound_.reset();
    }
    soundOn_ = false;
    frames_.clear();
    currentImage_ = QImage();
}

} // namespace app
