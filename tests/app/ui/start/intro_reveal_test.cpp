// The intro film on the test's clock: frames follow the stopwatch and then the sound, only the
// frames ahead are decoded, and the fade and the end come by the film, the sound or the limits.
#include "app/ui/launch/intro_reveal_model.h"

#include "ks_core/base/error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSet>

using app::IntroRevealModel;

namespace {

class FakeSound final : public app::IntroSound {
public:
    FakeSound(bool fails, int* disposals) : fails_(fails), disposals_(disposals) {}
    QCoro::Task<void> start(QString asset) override {
        if (fails_) throw ks::Error(QStringLiteral("no sound device"));
        started = asset;
        co_return;
    }
    bool playing() const override { return playingNow; }
    qint64 positionUs() const override { return position; }
    void dispose() override { ++*disposals_; }

    bool fails_;
    QString started;
    bool playingNow = false;
    qint64 position = 0;
    int* disposals_;
};

// An intro over pictures made in memory (one colour per frame) and a sound the test drives.
struct Film {
    kstest::FakeClock clock;
    bool soundFails = false;
    FakeSound* sound = nullptr; // while the intro holds it
    int soundDisposals = 0;
    QSet<int> broken;   // frames that cannot be decoded (until taken out)
    QList<int> decodes; // every frame decoded, in order
    int mostKept = 0;
    std::optional<qint64> fadedAt;
    std::optional<qint64> doneAt;
    qint64 startedAt = 0;
    std::unique_ptr<IntroRevealModel> model;

    void make() {
        model = std::make_unique<IntroRevealModel>(
            clock,
            [this](int index) {
                if (broken.contains(index)) return QImage();
                decodes.append(index);
                QImage image(16, 9, QImage::Format_RGB32);
                image.fill(QColor::fromRgb(index % 256, index / 256, 0));
                return image;
            },
            [this]() -> std::unique_ptr<app::IntroSound> {
                auto made = std::make_unique<FakeSound>(soundFails, &soundDisposals);
                sound = made.get();
                return made;
            });
        model->onFade = [this] { fadedAt = since(); };
        model->onDone = [this] { doneAt = since(); };
        startedAt = clock.monotonicMs();
        model->start();
    }
    qint64 since() const { return clock.monotonicMs() - startedAt; }
    // Ticks at about 60 frames a second up to `ms` after the start.
    void runTo(qint64 ms, const std::function<void()>& each = {}) {
        while (since() < ms) {
            clock.advance(std::min<qint64>(16, ms - since()));
            if (each) each();
            model->tick();
            mostKept = std::max(mostKept, int(model->decoded().size()));
        }
    }
    int shownIndex() const {
        if (model->currentImage().isNull()) return -1;
        const QRgb pixel = model->currentImage().pixel(0, 0);
        return qRed(pixel) + 256 * qGreen(pixel);
    }
};

} // namespace

TEST(IntroReveal, withoutSoundTheFilmRunsOnTheStopwatchShowsItsLastFrameAndEndsAt9point2s) {
    kstest::LogCapture log;
    Film f;
    f.soundFails = true;
    f.make();
    EXPECT_EQ(f.model->current(), 0);
    EXPECT_EQ(f.shownIndex(), 0);
    EXPECT_EQ(f.model->decoded(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(f.model->soundOn());
    EXPECT_EQ(f.soundDisposals, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("no sound device")));

    f.runTo(1000);
    EXPECT_EQ(f.model->current(), 30); // 1 s into the film
    f.runTo(9000);
    EXPECT_EQ(f.model->current(), 263);
    EXPECT_EQ(f.shownIndex(), 263);
    EXPECT_EQ(f.fadedAt, IntroRevealModel::filmMs);
    EXPECT_FALSE(f.model->ticking());
    EXPECT_FALSE(f.doneAt);
    f.runTo(9199);
    EXPECT_FALSE(f.model->left());
    f.runTo(9200);
    EXPECT_TRUE(f.model->left());
    f.runTo(11000);
    EXPECT_EQ(f.doneAt, IntroRevealModel::leaveWithoutSoundMs + IntroRevealModel::doneAfterMs);

    // Every frame was decoded once, in order, with never more than the shown one and seven ahead kept.
    QList<int> all;
    for (int i = 0; i < IntroRevealModel::frameCount; ++i) all.append(i);
    EXPECT_EQ(f.decodes, all);
    EXPECT_LE(f.mostKept, IntroRevealModel::decodeAhead + 1);
}

// Without an audio device the player gives up once the sound has started: it reports a failure,
// or an end of a sound that was never heard. The film then runs on its stopwatch to its end.
TEST(IntroReveal, aSoundThatFailsAfterItStartedLetsTheFilmRunItsLengthOnTheStopwatch) {
    struct Case {
        const char* name;
        qint64 playsUntilMs; // the sound's position follows the film until then
        qint64 givesUpAtMs;
        bool endsInsteadOfFailing;
    };
    const Case cases[] = {
        {"ends at once, never heard", 0, 500, true},
        {"fails before it is heard", 0, 300, false},
        {"fails after it was heard", 2000, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstest::LogCapture log;
        Film f;
        f.make();
        ASSERT_NE(f.sound, nullptr);
        ASSERT_TRUE(f.model->soundOn());
        f.sound->playingNow = true;
        f.runTo(c.givesUpAtMs, [&] {
            if (f.since() < c.playsUntilMs) f.sound->position = f.since() * 1000;
        });
        if (c.playsUntilMs > 0) {
            EXPECT_EQ(f.model->nowUs(), f.sound->position);
        }
        if (c.endsInsteadOfFailing) {
            Q_EMIT f.sound->completed();
        } else {
            Q_EMIT f.sound->failed(QStringLiteral("no sound device"));
        }
        EXPECT_FALSE(f.model->soundOn());
        EXPECT_EQ(f.soundDisposals, 1);
        EXPECT_TRUE(log.contains(QStringLiteral("intro sound:")));
        EXPECT_FALSE(f.fadedAt);

        f.runTo(c.givesUpAtMs + 1000);
        EXPECT_EQ(f.model->current(), int((c.givesUpAtMs + 1000) * 30 / 1000));
        f.runTo(IntroRevealModel::filmMs);
        EXPECT_EQ(f.model->current(), 263);
        EXPECT_EQ(f.fadedAt, IntroRevealModel::filmMs);
        f.runTo(IntroRevealModel::leaveWithoutSoundMs - 1);
        EXPECT_FALSE(f.model->left());
        f.runTo(IntroRevealModel::leaveWithoutSoundMs);
        EXPECT_TRUE(f.model->left());
        f.runTo(11000);
        EXPECT_EQ(f.doneAt, IntroRevealModel::leaveWithoutSoundMs + IntroRevealModel::doneAfterMs);
    }
}

TEST(IntroReveal, theFilmFollowsTheSoundOnceItPlaysHoldingRatherThanSteppingBack) {
    Film f;
    f.make();
    ASSERT_NE(f.sound, nullptr);
    EXPECT_EQ(f.sound->started, IntroRevealModel::soundAsset());
    EXPECT_TRUE(f.model->soundOn());

    // The sound starts late: the stopwatch drives the film until the sound has a position.
    f.runTo(1500);
    EXPECT_EQ(f.model->current(), 45);
    f.sound->playingNow = true;
    f.sound->position = 0;
    f.runTo(1600);
    EXPECT_EQ(f.model->current(), 48);
    // The sound at 1.0 s: the picture holds at the frame it had.
    f.sound->position = 1'000'000;
    f.runTo(1700);
    EXPECT_EQ(f.model->current(), 48);
    EXPECT_EQ(f.shownIndex(), 48);
    // Ahead of the stopwatch: the picture follows the sound.
    f.sound->position = 3'000'000;
    f.runTo(1800);
    EXPECT_EQ(f.model->current(), 90);
    f.sound->position = 4'000'000; // a jump beyond the decoded frames holds until they are decoded
    f.runTo(1816);
    EXPECT_EQ(f.model->current(), 90);
    f.runTo(1900);
    EXPECT_EQ(f.model->current(), 120);

    // The sound's end fades the film and ends it 700 ms later.
    f.runTo(6000);
    Q_EMIT f.sound->completed();
    EXPECT_EQ(f.fadedAt, 6000);
    EXPECT_TRUE(f.model->left());
    f.runTo(6699);
    EXPECT_FALSE(f.doneAt);
    f.runTo(7000);
    EXPECT_EQ(f.doneAt, 6700);
}

TEST(IntroReveal, aSoundThatNeverEndsFadesAt8point8sAndEndsAt14s) {
    Film f;
    f.make();
    f.runTo(IntroRevealModel::filmMs);
    EXPECT_EQ(f.fadedAt, IntroRevealModel::filmMs);
    const int decoded = int(f.decodes.size());
    // Faded: no more frames are decoded and the pointer goes through.
    f.runTo(13000);
    EXPECT_EQ(int(f.decodes.size()), decoded);
    EXPECT_FALSE(f.doneAt);
    f.runTo(15000);
    EXPECT_EQ(f.doneAt, IntroRevealModel::leaveMs + IntroRevealModel::doneAfterMs);
}

TEST(IntroReveal, aMissingFirstFrameLeavesAtOnceAndABrokenFrameHoldsThePreviousOne) {
    Film none;
    none.broken = {0};
    none.make();
    EXPECT_EQ(none.fadedAt, 0);
    EXPECT_EQ(none.model->current(), -1);
    none.clock.advance(IntroRevealModel::doneAfterMs);
    EXPECT_EQ(none.doneAt, IntroRevealModel::doneAfterMs);
    EXPECT_EQ(none.sound, nullptr); // no sound was started

    // Frame 40 cannot be decoded: frame 39 stays while 40 is wanted, and the film goes on after it.
    Film f;
    f.broken = {40};
    f.make();
    f.runTo(1350);
    EXPECT_EQ(f.model->current(), 39);
    EXPECT_EQ(f.shownIndex(), 39);
    f.runTo(1500);
    EXPECT_EQ(f.model->current(), 45);
    EXPECT_FALSE(f.decodes.contains(40));
}

TEST(IntroReveal, takenAwayItLetsGoOfItsPicturesAndItsSound) {
    Film f;
    f.make();
    f.runTo(2000);
    ASSERT_FALSE(f.model->decoded().isEmpty());
    f.model->dispose();
    EXPECT_TRUE(f.model->decoded().isEmpty());
    EXPECT_TRUE(f.model->currentImage().isNull());
    EXPECT_EQ(f.soundDisposals, 1);
    f.runTo(20000);
    EXPECT_FALSE(f.doneAt);
    EXPECT_FALSE(f.fadedAt);
    EXPECT_EQ(f.clock.activeTimerCount(), 0);
}

TEST(IntroReveal, frameAssetsAreNumberedFromOne) {
    EXPECT_EQ(IntroRevealModel::frameAsset(0), QStringLiteral(":/assets/intro/frames/f001.webp"));
    EXPECT_EQ(IntroRevealModel::frameAsset(131), QStringLiteral(":/assets/intro/frames/f132.webp"));
    EXPECT_EQ(IntroRevealModel::frameAsset(263), QStringLiteral(":/assets/intro/frames/f264.webp"));
}
