#include "app/scopeview/plugin_texture_item.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "tests/scopeview_plugin/scopeview_world.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <set>

namespace {

using kstest::ScopeviewWorld;
using kstest::withId;

constexpr int turnFrames = 735; // one turn of 44.1 kHz sound at 60 fps
const QString agitator = QStringLiteral("Aderrasi - Agitator.milk");

QImage imageOf(const QVariantMap& snapshot) {
    const int width = int(snapshot.value("width").toLongLong());
    const int height = int(snapshot.value("height").toLongLong());
    const QByteArray pixels = snapshot.value("pixels").toByteArray();
    if (pixels.size() != qsizetype(width) * height * 4) return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, width * 4, QImage::Format_RGBA8888).copy();
}

double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x)
            if (x % 4 != 3) sum += std::abs(int(p[x]) - int(q[x]));
    }
    return sum / (double(a.width()) * a.height() * 3);
}

// Sound of real files: beats and silence.
class ScopeviewSound {
public:
    ScopeviewSound() {
        // The decode folder lives in a private home, given back before any view opens its display.
        kstest::TempAppSupport folders;
        beats_ = decode(QStringLiteral("beats.flac"), kstest::clickTrackSignal(140, -3));
        silence_ = decode(QStringLiteral("silence.flac"), kstest::silenceSignal());
    }
    const std::vector<float>& beats() const { return beats_; }
    const std::vector<float>& silence() const { return silence_; }

    // The samples of one turn, looping over the sound.
    static QList<float> turn(const std::vector<float>& sound, int index) {
        QList<float> samples;
        samples.reserve(turnFrames * 2);
        const std::size_t start = (std::size_t(index) * turnFrames * 2) % sound.size();
        for (std::size_t i = 0; i < std::size_t(turnFrames) * 2; ++i) samples << sound[(start + i) % sound.size()];
        return samples;
    }

private:
    // A real file made by the fixtures, read back as the visualizer reads a track.
    std::vector<float> decode(const QString& name, const QString& signal) {
        kstest::FixtureSound sound;
        sound.signal = signal;
        sound.durationMs = 4000;
        const QString file = kstest::AudioFixtures::make(dir_.path(), name, sound);
        const std::shared_ptr<app::TrackPcm> pcm = app::TrackPcm::start(file);
        EXPECT_TRUE(kstest::runTask(pcm->ready(20'000), std::chrono::seconds(30))) << name.toStdString();
        std::vector<float> samples = pcm->read(0.0, 4.0);
        pcm->dispose();
        return samples;
    }
    QTemporaryDir dir_;
    std::vector<float> beats_;
    std::vector<float> silence_;
};

class ScopeviewDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kstest::haveDisplay()) GTEST_SKIP() << "needs an X display with GLX (scopeview.onLlvmpipe runs it)";
    }

    // Snapshots of a preset fed a sound: one after each stretch of 20 turns, the first stretch
    // starting when the preset has loaded. A stretch also lasts until the view has announced 10
    // frames drawn during it (at 60 frames a second 20 turns bring 19), so that a busy machine,
    // which draws fewer frames in the same turns, shows the preset as far along as an idle one.
    std::vector<QImage> framesOf(const std::vector<float>& sound, int shots) {
        const qint64 id = world_.create({{"width", 320}, {"height", 180}});
        int announced = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&world_.textures, &ks::TextureRegistry::frameAvailable, &world_.textures, [&](qint64 texture) {
                if (texture == id) ++announced;
            });
        const qint64 ticket = world_.value("loadPreset", withId(id, {{"data", kstest::systemPreset(agitator)}, {"smooth", false}}))
                                  .toLongLong();
        int turn = 0;
        EXPECT_TRUE(world_.feedUntil(id, [&](int) { return ScopeviewSound::turn(sound, turn++); },
                                     [&](const QVariantMap& status) { return status.value("loaded").toLongLong() == ticket; }));
        std::vector<QImage> frames;
        for (int shot = 0; shot < shots; ++shot) {
            const int until = turn + 20;
            const int seen = announced;
            EXPECT_TRUE(world_.feedUntil(id, [&](int) { return ScopeviewSound::turn(sound, turn++); },
                                         [&](const QVariantMap&) { return turn >= until && announced >= seen + 10; }));
            frames.push_back(imageOf(world_.value("snapshot", withId(id)).toMap()));
        }
        QObject::disconnect(counting);
        world_.value("dispose", withId(id));
        return frames;
    }

    ScopeviewWorld world_;
};

TEST_F(ScopeviewDrawing, aPresetDrawsOpaqueFramesThatFollowTheSound) {
    ASSERT_FALSE(kstest::systemPreset(agitator).isEmpty()) << "projectm-data is installed";
    ScopeviewSound sound;
    ASSERT_GT(sound.beats().size(), 44'100u);

    const std::vector<QImage> beats = framesOf(sound.beats(), 4);
    const std::vector<QImage> silence = framesOf(sound.silence(), 4);
    const std::vector<QImage> silenceAgain = framesOf(sound.silence(), 4);

    std::size_t mostColours = 0;
    for (const QImage& frame : beats) {
        ASSERT_EQ(frame.size(), QSize(320, 180));
        std::set<QRgb> colours;
        bool opaque = true;
        for (int y = 0; y < frame.height(); y += 3)
            for (int x = 0; x < frame.width(); x += 3) {
                colours.insert(frame.pixel(x, y));
                opaque = opaque && qAlpha(frame.pixel(x, y)) == 255;
            }
        EXPECT_TRUE(opaque);
        mostColours = std::max(mostColours, colours.size());
    }
    // The first frames may still be the preset rising out of black on a busy machine, and the
    // preset darkens between beats: one of the frames is a picture.
    EXPECT_GT(mostColours, 10u) << "a picture, not one colour";
    beats.back().save(QDir(kstest::screenshotDir()).filePath(QStringLiteral("scopeview_beats.png")));
    silence.back().save(QDir(kstest::screenshotDir()).filePath(QStringLiteral("scopeview_silence.png")));

    double soundApart = 0;
    double silenceApart = 0;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        soundApart += meanDifference(beats[i], silence[i]);
        silenceApart += meanDifference(silence[i], silenceAgain[i]);
    }
    EXPECT_GT(soundApart, silenceApart) << "beats against silence " << soundApart << ", silence against silence " << silenceApart;
}

TEST_F(ScopeviewDrawing, onlyTheNewestOfQuickLoadsIsLoadedAndResizesReachTheFrames) {
    const qint64 id = world_.create({{"width", 200}, {"height", 100}, {"fps", 15}});
    const QByteArray preset = kstest::systemPreset(agitator);
    // Three calls sent together: the render thread takes only what is pending at its turn.
    auto first = world_.channel.call(QStringLiteral("loadPreset"), withId(id, {{"data", preset}}));
    auto second = world_.channel.call(QStringLiteral("loadPreset"), withId(id, {{"data", preset}}));
    auto third = world_.channel.call(QStringLiteral("loadPreset"), withId(id, {{"data", preset}}));
    EXPECT_EQ(kstest::runTask(std::move(first)), QVariant(qint64(1)));
    EXPECT_EQ(kstest::runTask(std::move(second)), QVariant(qint64(2)));
    EXPECT_EQ(kstest::runTask(std::move(third)), QVariant(qint64(3)));

    std::set<qint64> seen;
    ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.2f); }, [&](const QVariantMap& status) {
        seen.insert(status.value("loaded").toLongLong());
        return status.value("loaded").toLongLong() == 3;
    }));
    EXPECT_EQ(seen.count(1), 0u);
    EXPECT_EQ(seen.count(2), 0u);

    world_.value("resize", withId(id, {{"width", 120}, {"height", 0}}));
    QImage frame;
    ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.2f); }, [&](const QVariantMap&) {
        frame = imageOf(world_.value("snapshot", withId(id)).toMap());
        return frame.size() == QSize(120, 1);
    }));
}

// A preset whose composite pass shows only the picture it names: red where the texture is found,
// a failed shader (black) where it is not.
const QByteArray texturedPreset = QByteArrayLiteral(
    "[preset00]\n"
    "MilkdropPresetVersion=201\n"
    "PSVERSION=2\n"
    "PSVERSION_WARP=2\n"
    "PSVERSION_COMP=2\n"
    "comp_1=`sampler sampler_kstex;\n"
    "comp_2=`shader_body\n"
    "comp_3=`{\n"
    "comp_4=`ret = tex2D(sampler_kstex, uv).xyz;\n"
    "comp_5=`}\n");

TEST_F(ScopeviewDrawing, aPresetFindsItsTexturesInTheTexturePath) {
    struct Case {
        const char* name;
        QString place; // where the picture lies under the texture folder; null: no texture path
        bool red;
    };
    const Case cases[] = {
        {"in the folder itself", QStringLiteral("."), true},
        {"in its textures folder", QStringLiteral("textures"), true},
        {"with no texture path", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QVariantMap arguments{{"width", 64}, {"height", 64}};
        if (!c.place.isNull()) {
            ASSERT_TRUE(QDir(folder.path()).mkpath(c.place));
            QImage red(16, 16, QImage::Format_RGB32);
            red.fill(Qt::red);
            ASSERT_TRUE(red.save(QDir(folder.path()).filePath(c.place + QStringLiteral("/kstex.png"))));
            arguments.insert("texturePath", folder.path());
        }
        const qint64 id = world_.create(arguments);
        const qint64 ticket = world_.value("loadPreset", withId(id, {{"data", texturedPreset}, {"smooth", false}})).toLongLong();
        ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.3f); },
                                     [&](const QVariantMap& status) { return status.value("loaded").toLongLong() == ticket; }));
        QImage frame;
        int turns = 0;
        world_.feedUntil(id, [](int) { return QList<float>(1470, 0.3f); }, [&](const QVariantMap&) {
            frame = imageOf(world_.value("snapshot", withId(id)).toMap());
            return ++turns > 10 && !frame.isNull();
        });
        ASSERT_FALSE(frame.isNull());
        const QColor middle = frame.pixelColor(32, 32);
        const bool red = middle.red() > 200 && middle.green() < 40 && middle.blue() < 40;
        EXPECT_EQ(red, c.red) << "the middle reads " << qPrintable(middle.name());
        world_.value("dispose", withId(id));
    }
}

// projectM 3.1 turns down only a preset file it cannot open or of an extension it has no reader
// for, and the view always hands it a ".milk" file it has just written: what a user's preset can
// meet is a file that cannot be written. A limit on the size of the files this process writes
// makes that happen to a large preset; the view reports the load as failed and draws on with the
// preset it had.
TEST_F(ScopeviewDrawing, aPresetThatCannotBeWrittenIsReportedAsFailedAndFramesGoOn) {
    const qint64 id = world_.create({{"width", 96}, {"height", 54}});
    const QByteArray preset = kstest::systemPreset(agitator);
    const qint64 first = world_.value("loadPreset", withId(id, {{"data", preset}, {"smooth", false}})).toLongLong();
    ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.3f); },
                                 [&](const QVariantMap& status) { return status.value("loaded").toLongLong() == first; }));

    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 256 * 1024;
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QByteArray large = preset + "\n// " + QByteArray(512 * 1024, 'x') + "\n";
    const qint64 second = world_.value("loadPreset", withId(id, {{"data", large}, {"smooth", false}})).toLongLong();
    QVariantMap status;
    const bool answered = world_.feedUntil(id, [](int) { return QList<float>(1470, 0.3f); }, [&](const QVariantMap& now) {
        status = now;
        return now.value("loaded").toLongLong() != first;
    });
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);
    ASSERT_TRUE(answered);
    EXPECT_EQ(status.value("loaded").toLongLong(), -second);
    EXPECT_EQ(status.value("loadError").toString(), QStringLiteral("The preset could not be written to a temporary file."));

    // Frames go on: the preset it had still draws, and moves.
    // (Fed while it is asked, as a view draws only while samples come.)
    QImage after;
    ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.3f); }, [&](const QVariantMap&) {
        after = imageOf(world_.value("snapshot", withId(id)).toMap());
        return after.size() == QSize(96, 54);
    })) << "a frame after the failed load";
    QImage later;
    EXPECT_TRUE(world_.feedUntil(id, [](int turn) { return QList<float>(1470, turn % 8 < 2 ? 0.8f : 0.0f); }, [&](const QVariantMap&) {
        later = imageOf(world_.value("snapshot", withId(id)).toMap());
        return meanDifference(after, later) > 0.5;
    })) << "the frames after the failed load move on";

    // The next load that can be written is taken and clears the error.
    const qint64 third = world_.value("loadPreset", withId(id, {{"data", preset}, {"smooth", false}})).toLongLong();
    ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.3f); }, [&](const QVariantMap& now) {
        status = now;
        return now.value("loaded").toLongLong() == third;
    }));
    EXPECT_FALSE(status.contains("loadError")) << status.value("loadError").toString().toStdString();
    world_.value("dispose", withId(id));
}

TEST_F(ScopeviewDrawing, disposeWhileTheThreadWaitsReturnsWithinAPeriodAndATurn) {
    const qint64 id = world_.create({{"width", 64}, {"height", 64}, {"fps", 15}});
    world_.value("loadPreset", withId(id, {{"data", kstest::systemPreset(agitator)}}));
    ASSERT_TRUE(world_.feedUntil(id, [](int) { return QList<float>(1470, 0.2f); },
                                 [](const QVariantMap& status) { return status.value("loaded").toLongLong() == 1; }));
    QElapsedTimer clock;
    clock.start();
    world_.value("dispose", withId(id));
    // 67 ms of waiting at most, one turn's work and the clean-up; generous for a loaded machine.
    EXPECT_LT(clock.elapsed(), 1'000);
}

// The item that shows a view's texture in a real window.
class ScopeviewItem : public ScopeviewDrawing {
protected:
    struct Shown {
        std::unique_ptr<QQuickWindow> window;
        app::PluginTextureItem* item = nullptr;
        std::shared_ptr<int> frames = std::make_shared<int>(0); // the window's frames drawn

        // Once what is already announced has reached the item, the window draws a whole frame
        // more (two swaps: the first may end a frame that began before).
        bool drawnOnceMore() {
            for (int swap = 0; swap < 2; ++swap) {
                QCoreApplication::processEvents();
                const int before = *frames;
                window->update();
                if (!kstest::runUntil([&] { return *frames > before; }, std::chrono::seconds(10))) return false;
            }
            return true;
        }
    };

    // The view's render thread takes a preset load at the start of a turn: once it is reported,
    // every turn before it has drawn and announced what it drew.
    bool turnTaken(qint64 id) {
        const qint64 ticket = world_.value("loadPreset", withId(id, {{"data", kstest::systemPreset(agitator)}})).toLongLong();
        return kstest::runUntil([&] { return world_.status(id).value("loaded").toLongLong() == ticket; },
                                std::chrono::seconds(20));
    }

    Shown show(qint64 id, QSize size) {
        Shown shown;
        shown.window = std::make_unique<QQuickWindow>();
        QObject::connect(shown.window.get(), &QQuickWindow::frameSwapped, shown.window.get(),
                         [frames = shown.frames] { ++*frames; });
        shown.window->resize(size);
        shown.window->setColor(Qt::black);
        shown.item = new app::PluginTextureItem(shown.window->contentItem());
        shown.item->setSize(size);
        shown.item->setRegistry(&world_.textures);
        shown.item->setTextureId(id);
        shown.window->show();
        EXPECT_TRUE(kstest::runUntil([&] { return shown.window->isExposed(); }));
        return shown;
    }
};

TEST_F(ScopeviewItem, showsTheViewAndCountsWhatItTakes) {
    for (const QSize size : {QSize(640, 360), QSize(1280, 720)}) {
        SCOPED_TRACE(size.width());
        const qint64 id = world_.create({{"width", size.width()}, {"height", size.height()}});
        Shown shown = show(id, size);
        world_.value("loadPreset", withId(id, {{"data", kstest::systemPreset(agitator)}, {"smooth", false}}));
        ASSERT_TRUE(world_.feedUntil(id, [](int turn) { return QList<float>(1470, turn % 8 < 2 ? 0.8f : 0.0f); },
                                     [&](const QVariantMap& status) { return status.value("taken").toLongLong() >= 120; }));
        EXPECT_GT(shown.item->framesShown(), 0);

        // On a busy machine the window may not have drawn the newest frames yet: grab until it has.
        QImage grabbed;
        std::set<QRgb> colours;
        kstest::runUntil([&] {
            grabbed = shown.window->grabWindow();
            colours.clear();
            for (int y = 0; y < grabbed.height(); y += 7)
                for (int x = 0; x < grabbed.width(); x += 7) colours.insert(grabbed.pixel(x, y) & 0xFFFFFF);
            return colours.size() > 10u;
        }, std::chrono::seconds(5));
        EXPECT_GT(colours.size(), 10u) << "the window shows the picture, not black";
        grabbed.save(QDir(kstest::screenshotDir()).filePath(QStringLiteral("scopeview_item_%1x%2.png").arg(size.width()).arg(size.height())));

        // No samples: once the 250 ms window after the last ones has passed, preset loads are still
        // taken and reported, and nothing more is drawn or taken. The first load's turn comes after
        // the window, so every frame drawn in it has been announced and shown once that load is.
        QThread::msleep(300);
        ASSERT_TRUE(turnTaken(id));
        ASSERT_TRUE(shown.drawnOnceMore());
        const qint64 idle = world_.status(id).value("taken").toLongLong();
        // Two more turns: whatever the first of them drew is announced by the time the second is taken.
        ASSERT_TRUE(turnTaken(id));
        ASSERT_TRUE(turnTaken(id));
        ASSERT_TRUE(shown.drawnOnceMore());
        EXPECT_EQ(world_.status(id).value("taken").toLongLong(), idle);

        world_.value("dispose", withId(id));
        EXPECT_TRUE(kstest::runUntil([&] { return !world_.textures.isRegistered(id); }));
    }
}

TEST_F(ScopeviewItem, aViewThatLoadedNoPresetLendsNoFrame) {
    const qint64 id = world_.create({{"width", 160}, {"height", 90}, {"fps", 60}});
    Shown shown = show(id, QSize(160, 90));
    int turns = 0;
    world_.feedUntil(id, [](int) { return QList<float>(1470, 0.5f); }, [&](const QVariantMap&) { return ++turns > 30; });
    EXPECT_EQ(world_.status(id).value("taken"), QVariant(qint64(0)));
    EXPECT_EQ(world_.value("snapshot", withId(id)), QVariant(QVariantMap{}));
    EXPECT_EQ(shown.item->framesShown(), 0);
}

} // namespace
