// The player bar's format tag and its signal-path card over the program's own objects: the real
// player over libmpv playing a 24-bit 96 kHz FLAC and a 320 kbps MP3 that ffmpeg makes, the real
// equalizer controller and exclusive output, with the card's real QML in a real window. The rail
// and the output's waves follow the desktop's animation setting through a theme the test sets.

#include "app/cast/cast_controller.h"
#include "app/eq/eq_controller.h"
#include "app/eq/ui/signal_path/eq_signal_flow.h"
#include "app/eq/ui/signal_path/eq_signal_state.h"
#include "app/playback/player_service.h"
#include "app/start/composition.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/theme/system_motion.h"
#include "app/ui/fx/models/record_maps.h"
#include "tests/app/cast/fake_target.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_system_theme.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// Checks the signal path at two levels: the plain functions that turn a track map into facts and a
// phase into dots, then the card and tag in a scene fed by a live program world. The fixture's
// tests share that world through statics, built in SetUp and deleted in TearDown. The scene's
// track is a copy made by follow(), so a test that switches tracks must call it again, while play
// state, equalizer, volume and speaker reach the items from the world's own objects. Results are
// read from the EqSignalState model or from items found by object name.
TEST(EqSourceFacts, EachFactShowsOnlyWhenKnownAndTheDepthOnlyForLosslessFiles) {
    using app::EqSourceFact;
    // List equality compares length and order, so a row fails on an extra fact as well as on a
    // missing one. The MP3 row carries a depth of 16 and still expects two facts. The rate keeps a
    // decimal only when it needs one: 44100 gives 44.1, 96000 gives 96.
    const struct {
        const char* what;
        QVariantMap track;
        QList<EqSourceFact> facts;
    } cases[] = {
        {"FLAC 24/96 without a bit rate",
         {{"codec", "flac"}, {"sampleRate", 96000}, {"bitDepth", 24}},
         {{"Sample rate", "96 kHz"}, {"Bit depth", "24-bit"}}},
        {"MP3 320 at 44.1 kHz with a depth recorded",
         {{"codec", "mp3"}, {"sampleRate", 44100}, {"bitDepth", 16}, {"bitrate", 320}},
         {{"Sample rate", "44.1 kHz"}, {"Bitrate", "320 kbps"}}},
        {"48 kHz is a whole number", {{"codec", "flac"}, {"sampleRate", 48000}, {"bitDepth", 16}},
         {{"Sample rate", "48 kHz"}, {"Bit depth", "16-bit"}}},
        {"rates below 1 and zeros left out", {{"codec", "wav"}, {"sampleRate", 0}, {"bitDepth", 0}, {"bitrate", 0}}, {}},
        {"no facts", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::sourceFacts(app::EqSourceFormat::of(c.track)), c.facts);
    }
}

TEST(EqSignalFlow, TheDotsRunDownTheRailEvery14AndTakeTheirSegment) {
    // Four nodes make three segments: 0 to 30, 30 to 60 and 60 to 80. A dot's second value is the
    // index of the segment it stands in, so 28 is still in 0, 42 falls in 1 and 70 in 2.
    const QList<QPointF> nodes{{10, 0}, {10, 30}, {10, 60}, {10, 80}};
    const QList<app::EqFlowDot> still = app::eqFlowDots(nodes, 0);
    // The next dot would stand at 84, past the last node at 80, so six remain. This is an ASSERT
    // because the lines below index up to 5.
    ASSERT_EQ(still.size(), 6); // 0, 14, 28, 42, 56, 70
    EXPECT_EQ(still[0], (app::EqFlowDot{0, 0}));
    EXPECT_EQ(still[2], (app::EqFlowDot{28, 0}));
    EXPECT_EQ(still[3], (app::EqFlowDot{42, 1}));
    EXPECT_EQ(still[5], (app::EqFlowDot{70, 2}));
    // Half a cycle on: everything 7 further down, none at or past the last node.
    const QList<app::EqFlowDot> moved = app::eqFlowDots(nodes, 0.5);
    EXPECT_DOUBLE_EQ(moved[0].y, 7);
    // The dots now stand at 7, 21, 35, 49, 63 and 77; the next, at 91, is left out.
    EXPECT_LT(moved.last().y, 80);
    // A single node has no segment to run along, so the result is empty rather than one dot.
    EXPECT_TRUE(app::eqFlowDots({{0, 0}}, 0).isEmpty());
    // The outer arc follows the inner one by 0.18 of a cycle; reduced, both stand at 0.6.
    EXPECT_DOUBLE_EQ(app::EqWavesPainter::pulse(1, 0.43, false), app::EqWavesPainter::pulse(0, 0.25, false));
    // The two phases differ, 0.1 and 0.7, to show that the phase no longer counts when motion is
    // reduced.
    EXPECT_DOUBLE_EQ(app::EqWavesPainter::pulse(0, 0.1, true), 0.6);
    EXPECT_DOUBLE_EQ(app::EqWavesPainter::pulse(1, 0.7, true), 0.6);
}

class EqSignalPathTest : public ::testing::Test {
protected:
    // A world of its own for each test: every test starts the album from its first track.
    void SetUp() override {
        // Made first because the music folder's path is taken from the world's root.
        world_ = new kstest::ProgramWorld;
        music_ = QDir(world_->root()).filePath(QStringLiteral("Music"));
        kstest::FixtureSound flac;
        flac.format = kstest::AudioFormat::Flac;
        flac.durationMs = 30'000;
        // The rate and depth are what the tests expect back as "96 kHz", "24-bit" and "FLAC
        // 24/96", so they change together with those strings.
        flac.sampleRate = 96000;
        flac.bitsPerSample = 24;
        flac.tags = {{"title", {"High"}}, {"artist", {"Ana Lind"}}, {"album", {"Rates"}}, {"tracknumber", {"1"}}};
        kstest::AudioFixtures::make(music_, QStringLiteral("Ana Lind/Rates/01 High.flac"), flac);
        // The MP3 at 320 kbps straight from ffmpeg, tagged as it writes it.
        kstest::runTool(QStringLiteral("ffmpeg"),
                        {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30", "-ac",
                         "2", "-c:a", "libmp3lame", "-b:a", "320k", "-metadata", "title=Low", "-metadata",
                         "artist=Ana Lind", "-metadata", "album=Rates", "-metadata", "track=2",
                         QDir(music_).filePath(QStringLiteral("Ana Lind/Rates/02 Low.mp3"))});
        // The folder is added only once both files are there, so that the album has its two tracks
        // when a test plays it.
        world_->addFolder(music_);
    }
    void TearDown() override {
        // The theme is set through a static call and would carry over to later tests, so it is put
        // back to none even for tests that never set one.
        app::SystemMotion::useTheme(nullptr);
        delete world_;
        world_ = nullptr;
    }

    // The root starts with an empty track and follow() fills it once the scene exists. The caller
    // owns the scene; as a local of the test body it is gone before TearDown deletes the world its
    // QML works with.
    std::unique_ptr<QmlScene> showCard() {
        auto scene = world_->show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    property var track: ({})
    SignalPath { x: 20; y: 20; track: parent.track }
}
)"), QSize(420, 460));
        follow(*scene);
        return scene;
    }
    // Copies the player's current track to the root, whose binding hands it to the card or tag. It
    // is a snapshot: nothing here updates it when the player moves on. With no current track the
    // root gets an empty map, the same value it starts with.
    static void follow(QmlScene& scene) {
        const std::optional<ks::Track> current = world_->player().current();
        scene.root()->setProperty("track", current ? app::trackMap(*current) : QVariantMap());
    }
    // Works only while a card is in the scene, which in the tag's test is not so until the tag is
    // pressed. The pointer belongs to the card, so it must not be kept longer than the scene.
    static app::EqSignalState* stateOf(QmlScene& scene) {
        return scene.item(QStringLiteral("signalPath"))->property("model").value<app::EqSignalState*>();
    }
    // Flattens each fact to its label, a space and its value, in the model's order: "Bit depth"
    // and "24-bit" become "Bit depth 24-bit".
    static QStringList facts(QmlScene& scene) {
        QStringList list;
        for (const QVariant& fact : stateOf(scene)->facts())
            list << fact.toMap().value("label").toString() + QLatin1Char(' ') + fact.toMap().value("value").toString();
        return list;
    }
    // The controller comes out of the world's store tree, so a change made here is one the card
    // shows, and a click on the card can be read back here.
    app::EqController& eq() { return *world_->stores().reachAs<app::EqController>("EqController"); }

    // Static because follow() is static and needs the player. SetUp gives it a new world for each
    // test, so it is valid only between SetUp and TearDown.
    static inline kstest::ProgramWorld* world_ = nullptr;
    static inline QString music_;
};

TEST_F(EqSignalPathTest, TheCardFollowsTheTrackTheEqualizerAndTheOutput) {
    world_->playAlbum(QStringLiteral("Rates"), 0);
    eq().setOn(true);
    std::unique_ptr<QmlScene> scene = showCard();
    // Kept for the whole test: a new track only changes a property of the card and does not build
    // another card.
    app::EqSignalState* state = stateOf(*scene);
    EXPECT_EQ(state->codecName(), QStringLiteral("FLAC"));
    // The scan knows the FLAC's bit rate too, so it follows the two.
    EXPECT_EQ(facts(*scene).mid(0, 2), (QStringList{QStringLiteral("Sample rate 96 kHz"), QStringLiteral("Bit depth 24-bit")}));
    EXPECT_EQ(scene->property(QStringLiteral("signalEqualizer"), "title").toString(), QStringLiteral("Equalizer"));
    EXPECT_TRUE(state->eqActive());
    EXPECT_TRUE(state->playing());
    EXPECT_FALSE(state->onSpeaker());
    EXPECT_TRUE(scene->item(QStringLiteral("signalExclusive"))->isVisible()) << "the program has exclusive output";
    // The dots flow while it plays.
    QQuickItem* rail = scene->item(QStringLiteral("signalRail"));
    // The phase advances only while events are handled, so this polls for movement instead of
    // reading once.
    ASSERT_TRUE(runUntil([&] { return rail->property("phase").toDouble() > 0.05; }, 5s));
    ASSERT_TRUE(scene->waitForFrame());
    scene->save(QStringLiteral("eq_signal_path_playing"));

    // The bypass held: the title says so and the rail below the source is the codec's colour.
    eq().holdBypass(true);
    // Title, colour and opacity are read straight after holdBypass with no wait, so they have to
    // change within the call. An opacity that faded to 0.45 would fail here.
    EXPECT_EQ(scene->property(QStringLiteral("signalEqualizer"), "title").toString(),
              QStringLiteral("Equalizer \u00b7 bypassed"));
    EXPECT_EQ(state->railColour(), state->codecColour());
    EXPECT_DOUBLE_EQ(scene->property(QStringLiteral("signalEqBlock"), "opacity").toDouble(), 0.45);
    eq().holdBypass(false);

    // At volume 0 the output is muted but the dots go on.
    kstest::runTask(world_->player().setVolume(0));
    QQuickItem* output = scene->item(QStringLiteral("eqOutputNode"));
    ASSERT_TRUE(runUntil([&] { return output->property("muted").toBool(); }));
    const double before = rail->property("phase").toDouble();
    // Tested for a difference, not for growth, so the check also holds if the phase starts over
    // between the two readings.
    ASSERT_TRUE(runUntil([&] { return rail->property("phase").toDouble() != before; }, 5s));
    kstest::runTask(world_->player().setVolume(1));

    // Paused, the dots stand where they are and the output shows no waves.
    kstest::runTask(world_->player().pause());
    // The phase is read only after the model reports the stop; read earlier, it could still move
    // on and fail the comparison below.
    ASSERT_TRUE(runUntil([&] { return !state->playing(); }, 10s));
    const double stopped = rail->property("phase").toDouble();
    ASSERT_TRUE(scene->waitForFrame());
    // Two frames give an animation that was still running the chance to move the phase and be
    // noticed.
    ASSERT_TRUE(scene->waitForFrame());
    EXPECT_DOUBLE_EQ(rail->property("phase").toDouble(), stopped);
    EXPECT_FALSE(scene->item(QStringLiteral("eqOutputWaves"))->isVisible());
    scene->save(QStringLiteral("eq_signal_path_paused"));

    // The MP3: its rate and bit rate, and no depth.
    world_->playAlbum(QStringLiteral("Rates"), 1);
    // Without this the card would go on showing the FLAC, since the player's new track does not
    // reach the root by itself.
    follow(*scene);
    EXPECT_EQ(state->codecName(), QStringLiteral("MP3"));
    // The whole list is compared here, so a depth shown for the MP3 would fail.
    EXPECT_EQ(facts(*scene), (QStringList{QStringLiteral("Sample rate 44.1 kHz"), QStringLiteral("Bitrate 320 kbps")}));
    // Turning the equalizer off from the card: the dot goes hollow, the block dims.
    QQuickItem* power = scene->item(QStringLiteral("eqPowerButton"));
    // The new track changed the card's facts, so a frame is awaited before the button's centre is
    // worked out for the click.
    ASSERT_TRUE(scene->waitForFrame());
    scene->click(scene->centreOf(power));
    // Read from the controller, which shows that the click reached the equalizer and not just the
    // card's picture of it.
    EXPECT_FALSE(eq().on());
    EXPECT_FALSE(state->eqActive());
}

TEST_F(EqSignalPathTest, WithAnimationsReducedTheRailStandsStillAndTheWavesAreSteady) {
    // Declared before the scene, so it is destroyed after it.
    kstest::FakeTheme theme;
    theme.reduced = true;
    // Set before the card is made, so the card starts out with motion reduced; the change while it
    // is showing is tested further down.
    app::SystemMotion::useTheme(&theme);
    world_->playAlbum(QStringLiteral("Rates"), 0);
    std::unique_ptr<QmlScene> scene = showCard();
    QQuickItem* flow = scene->item(QStringLiteral("eqSignalFlow"));
    QQuickItem* output = scene->item(QStringLiteral("eqOutputNode"));
    // Makes sure the rail stands still because of the setting: a stopped player would hold it
    // still too.
    ASSERT_TRUE(stateOf(*scene)->playing());
    EXPECT_FALSE(flow->property("flowing").toBool());
    // Waving and visible are separate: reduced motion stops the movement and keeps the waves,
    // whereas a pause hides them.
    EXPECT_FALSE(output->property("waving").toBool());
    EXPECT_TRUE(scene->item(QStringLiteral("eqOutputWaves"))->isVisible()) << "shown, at a steady strength";
    EXPECT_TRUE(scene->item(QStringLiteral("eqOutputWaves"))->property("reduced").toBool());
    // The desktop turns animations back on: the dots move again.
    theme.reduceAnimations(false);
    // Read with no wait, so the theme's change has to reach the card within the call above.
    EXPECT_TRUE(flow->property("flowing").toBool());
    QQuickItem* rail = scene->item(QStringLiteral("signalRail"));
    const double at = rail->property("phase").toDouble();
    ASSERT_TRUE(runUntil([&] { return rail->property("phase").toDouble() != at; }, 5s));
}

TEST_F(EqSignalPathTest, TheTagShowsTheExclusiveChipOnlyWithRoomAndSaysWhatItShows) {
    world_->playAlbum(QStringLiteral("Rates"), 0);
    eq().setOn(true);
    auto* settings = world_->stores().reachAs<app::AppSettings>("AppSettings");
    kstest::runTask(settings->setExclusiveOutput(true));
    // The tag stands low in the window, at 400 of 460, which leaves room for the card to open
    // above it.
    std::unique_ptr<QmlScene> scene = world_->show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#16151a"
    property var track: ({})
    property real offered: 200
    EqFormatTag { x: 20; y: 400; track: parent.track; offered: parent.offered }
}
)"), QSize(460, 460));
    follow(*scene);
    QQuickItem* tag = scene->item(QStringLiteral("eqFormatTag"));
    // The chip's limit lies between the last two rows: 96 is just enough and 95 is not. One scene
    // goes through all three, so the tag has to respond to a change of width.
    const struct {
        double offered;
        bool chip;
    } widths[] = {{200, true}, {96, true}, {95, false}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.offered);
        scene->root()->setProperty("offered", w.offered);
        EXPECT_EQ(scene->item(QStringLiteral("exclusiveChip"))->isVisible(), w.chip);
        const QString label = tag->property("label").toString();
        EXPECT_TRUE(label.startsWith(QStringLiteral("Signal path: FLAC 24/96, equalizer on"))) << label.toStdString();
        // Exclusive output stays on throughout; at 95 the label leaves it out because the chip is
        // not shown.
        EXPECT_EQ(label.endsWith(QStringLiteral(", exclusive mode on")), w.chip);
        // Half a pixel is allowed for rounding in the layout.
        EXPECT_LE(tag->width(), w.offered + 0.5);
    }
    // The loop ended at 95, where the chip is hidden, so the width goes back before the picture
    // and the click.
    scene->root()->setProperty("offered", 200.0);
    ASSERT_TRUE(scene->waitForFrame());
    scene->save(QStringLiteral("eq_format_tag_exclusive"));

    eq().holdBypass(true);
    EXPECT_TRUE(tag->property("label").toString().contains(QStringLiteral("equalizer bypassed")));
    eq().holdBypass(false);

    // A press opens the card above the tag.
    scene->click(scene->centreOf(tag));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("signalPath")) != nullptr; }));
    // The card's place is measured only when the page has all but finished fading in.
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqAnchoredPage"))->opacity() > 0.99; }, 3s));
    QQuickItem* card = scene->item(QStringLiteral("signalPath"));
    // Scene y grows downwards, so the card's bottom edge must have a smaller y than the tag's top
    // edge.
    EXPECT_LT(card->mapToScene(QPointF(0, card->height())).y(), tag->mapToScene(QPointF()).y()) << "above the tag";
    ASSERT_TRUE(scene->waitForFrame());
    scene->save(QStringLiteral("eq_format_tag_card"));
    kstest::runTask(settings->setExclusiveOutput(false));
}

TEST_F(EqSignalPathTest, OnASpeakerTheEqualizerAndExclusiveModeAreNotUsed) {
    world_->playAlbum(QStringLiteral("Rates"), 0);
    // Equalizer and exclusive output are both switched on first, so that their absence on the card
    // can only come from the speaker.
    eq().setOn(true);
    auto* settings = world_->stores().reachAs<app::AppSettings>("AppSettings");
    kstest::runTask(settings->setExclusiveOutput(true));
    // The real cast controller, its finder giving one speaker that plays what it is given over
    // files served by a scripted host.
    app::CastController& cast = *world_->composition().cast();
    auto den = std::make_shared<kstest::FakeTarget>(QStringLiteral("d1"), QStringLiteral("Den"), QStringLiteral("127.0.0.1"), [] {
        auto scripted = std::make_unique<kstest::ScriptedSpeaker>(ks::Clock::system());
        scripted->plays = true;
        return scripted;
    });
    cast.setHostOpener([](app::CastController::Target) -> QCoro::Task<std::unique_ptr<app::CastFileHostPort>> {
        co_return std::make_unique<kstest::ScriptedFiles>(ks::Clock::system());
    });
    // Only the first finder returns a target. The finder and castTo share the same den object, and
    // its name is what the card must show as the output.
    cast.setFinders({[den]() -> QCoro::Task<app::CastController::Targets> { co_return app::CastController::Targets{den}; },
                     []() -> QCoro::Task<app::CastController::Targets> { co_return {}; },
                     []() -> QCoro::Task<app::CastController::Targets> { co_return {}; }});
    kstest::runTask(cast.search(), 10s);
    kstest::runTask(cast.castTo(den), 20s);
    // The checks on the card do not wait, so the cast has to be in place before the scene is made.
    ASSERT_TRUE(runUntil([&] { return cast.playingOn() != nullptr; }, 10s));

    std::unique_ptr<QmlScene> scene = world_->show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    property var track: ({})
    SignalPath { x: 20; y: 20; track: parent.track }
    EqFormatTag { objectName: "tag"; x: 20; y: 420; track: parent.track; offered: 200 }
}
)"), QSize(420, 480));
    follow(*scene);
    app::EqSignalState* state = stateOf(*scene);
    EXPECT_TRUE(state->onSpeaker());
    EXPECT_FALSE(state->eqActive());
    EXPECT_TRUE(scene->item(QStringLiteral("signalEqOnSpeaker"))->isVisible());
    EXPECT_FALSE(scene->item(QStringLiteral("signalEqBlock"))->isVisible());
    EXPECT_EQ(scene->property(QStringLiteral("signalExclusiveText"), "text").toString(), QStringLiteral("Not used on a speaker."));
    EXPECT_EQ(scene->property(QStringLiteral("signalOutputName"), "text").toString(), QStringLiteral("Den"));
    // Both buttons are unavailable, and the tag shows no "EM" though exclusive mode is on.
    for (QQuickItem* wrapper : scene->items(QStringLiteral("notOnSpeaker"))) EXPECT_TRUE(wrapper->property("unavailable").toBool());
    EXPECT_FALSE(scene->item(QStringLiteral("exclusiveChip"))->isVisible());
    // The tag says "off" although the controller was set on: it reports what is heard on this
    // output, not the switch.
    EXPECT_TRUE(scene->item(QStringLiteral("tag"))->property("label").toString().contains(QStringLiteral("equalizer off")));
    ASSERT_TRUE(scene->waitForFrame());
    scene->save(QStringLiteral("eq_signal_path_speaker"));

    // runTask waits until the cast has ended, so it is over before TearDown deletes the world.
    kstest::runTask(cast.backToComputer(), 20s);
    kstest::runTask(settings->setExclusiveOutput(false));
}

} // namespace
