// The intro's sound on a second player of the libmpv bridge (output "null"): the film follows
// the sound and the sound's end ends the intro.
#include "app/ui/launch/intro_reveal_model.h"

#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>

using app::IntroRevealModel;

namespace {

class IntroSound : public aulotest::BridgeTest {};

} // namespace

TEST_F(IntroSound, theFilmPlaysWithItsSoundUntilTheSoundEnds) {
    kstest::LogCapture log;
    bool soundEnded = false;
    bool soundEndedFirst = false;
    bool done = false;
    bool followedTheSound = false;
    app::IntroSound* sound = nullptr;
    IntroRevealModel model(ks::Clock::system(), &IntroRevealModel::decodeFrame, [&]() {
        std::unique_ptr<app::IntroSound> made = app::makePlayerIntroSound();
        sound = made.get();
        QObject::connect(sound, &app::IntroSound::completed, [&] { soundEnded = true; });
        return made;
    });
    model.onDone = [&] {
        soundEndedFirst = soundEnded;
        done = true;
    };
    model.start();
    ASSERT_TRUE(kstest::runUntil([&] { return model.current() == 0; }));
    ASSERT_TRUE(model.soundOn());
    // Ticked as a window would; the film's clock comes from the sound once it plays.
    ASSERT_TRUE(kstest::runUntil(
        [&] {
            model.tick();
            if (model.soundOn() && sound && sound->playing() && sound->positionUs() > 0 && model.nowUs() == sound->positionUs())
                followedTheSound = true;
            return done;
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(followedTheSound);
    EXPECT_TRUE(soundEndedFirst);
    EXPECT_GT(model.current(), 200);
    EXPECT_FALSE(log.contains(QStringLiteral("intro sound:")));
    model.dispose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(IntroSound, anIntroTakenAwayWhileItsSoundStartsLetsItsPlayerGoOnceTheStartEnds) {
    kstest::LogCapture log;
    {
        IntroRevealModel model(ks::Clock::system(), &IntroRevealModel::decodeFrame, &app::makePlayerIntroSound);
        model.start();
        model.dispose(); // libmpv is still starting the player
    }
    ASSERT_TRUE(kstest::runUntil([&] { return log.contains(QStringLiteral("instantiating new player intro-")); }));
    EXPECT_TRUE(kstest::runUntil([&] { return bridge_->players().isEmpty(); }, std::chrono::seconds(20)));
    // The model's timers let their Qt timers go later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A player whose audio output cannot be opened, as on a machine without a sound device: the
// film runs its whole length on its stopwatch and the intro ends as one without sound.
TEST_F(IntroSound, withAnOutputThatCannotOpenTheFilmRunsItsLengthAndEndsAsWithoutSound) {
    useProperties({{"ao", "pcm"}, {"ao-pcm-file", folder() + QStringLiteral("/missing/out.pcm")}});
    kstest::LogCapture log;
    IntroRevealModel model(ks::Clock::system(), &IntroRevealModel::decodeFrame, &app::makePlayerIntroSound);
    QElapsedTimer sinceStart;
    std::optional<qint64> fadedAtMs;
    std::optional<qint64> doneAtMs;
    int fadedAtFrame = -1;
    model.onFade = [&] {
        fadedAtMs = sinceStart.elapsed();
        fadedAtFrame = model.current();
    };
    model.onDone = [&] { doneAtMs = sinceStart.elapsed(); };
    sinceStart.start();
    model.start();
    ASSERT_TRUE(kstest::runUntil([&] { model.tick(); return doneAtMs.has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(fadedAtMs);
    EXPECT_GE(*fadedAtMs, IntroRevealModel::filmMs);
    EXPECT_GT(fadedAtFrame, 250);
    EXPECT_FALSE(model.soundOn());
    EXPECT_TRUE(log.contains(QStringLiteral("intro sound:")));
    // Done 700 ms after 9.2 s, well before the 14 s of a sound that never ends.
    EXPECT_GE(*doneAtMs, IntroRevealModel::leaveWithoutSoundMs + IntroRevealModel::doneAfterMs);
    EXPECT_LT(*doneAtMs, 12'500);
    model.dispose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
