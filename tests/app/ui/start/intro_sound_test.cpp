// The intro's sound on a second player of the libmpv bridge (output "null"): the film follows
// the sound and the sound's end ends the intro.
#include "app/ui/launch/intro_reveal_model.h"

#include "tests/aulo_mevik/bridge_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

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
