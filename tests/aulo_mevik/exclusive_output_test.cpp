/*
 * Feeds ExclusiveOutput with output reports and setting changes, then checks its mode, the notices
 * it gives, the pauses it asks for and its reasons for not being bit-perfect. Most tests publish
 * hand-made reports straight into a MevikOutputEngine, while two drive a player in libmpv whose
 * reports reach the same engine through the reportSink set in SetUp. make() wires the object to
 * the fixture's setting, engine and clock, with callbacks that count pauses and collect notices.
 * Time in its waits passes only when a test advances the fake clock.
 */
#include "tests/aulo_mevik/bridge_fixture.h"

#include "aulo_mevik/exclusive_output.h"
#include "tests/support/fake_clock.h"

#include <QDir>

using namespace aulotest;
using aulo::ExclusiveOutput;
using aulo::OutputMode;
using aulo::OutputReport;

namespace {

// Holds the switch in memory. Assigning on directly is silent, which is how tests choose the state
// before make(); the setter emits changed(), even for an equal value.
class MemorySetting : public aulo::ExclusiveSetting {
public:
    bool exclusiveOutput() const override { return on; }
    void setExclusiveOutput(bool value) override {
        // Stored before the signal, so that a listener reading exclusiveOutput() gets the new
        // value.
        on = value;
        Q_EMIT changed();
    }
    bool on = true;
};

// Told when the device could still be opened shared, so playback goes on; blockedNotice is for no
// device at all and comes with a pause. In both, %1 takes the device's name.
const QString sharingNotice = QStringLiteral(
    "Another program is using %1 by itself, so Kestrand is sharing it through Windows for now. It asks again the "
    "next time you press play.");
const QString blockedNotice = QStringLiteral(
    "Another program is using %1 by itself, so Kestrand can\u2019t play through it. Close that program, then press "
    "play.");

// Rates, formats, volume and filters keep OutputReport's defaults; a test that needs them sets
// them on the result.
OutputReport report(const QString& id, const QString& device, bool playing, bool exclusive = false, bool refused = false) {
    OutputReport out;
    out.playerId = id;
    out.device = device;
    out.playing = playing;
    out.exclusive = exclusive;
    out.refused = refused;
    return out;
}

class ExclusiveOutputTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Reports of libmpv players join the engine that other tests feed by hand, so
        // ExclusiveOutput gets both the same way.
        aulo::AuloMevik::settings().reportSink = [this](const OutputReport& r) { engine_.publish(r); };
    }
    // Without a device name the notices say "your speakers or DAC". The result points into this
    // fixture, so it must not outlive the test.
    std::unique_ptr<ExclusiveOutput> make(QString device = {}) {
        return std::make_unique<ExclusiveOutput>(
            &setting_, &engine_, [device] { return device; }, [this] { ++pauses_; },
            [this](const QString& text) { said_ << text; }, clock_);
    }

    MemorySetting setting_;
    aulo::MevikOutputEngine engine_;
    kstest::FakeClock clock_;
    QStringList said_;
    int pauses_ = 0;
};

TEST_F(ExclusiveOutputTest, TheSwitchSetsTheExclusiveOptionsOfEveryPlayer) {
    const QString output = QDir(folder()).filePath("out.pcm");
    // A configured gapless mode other than the exclusive one, to see it come back.
    useProperties({{"ao", "pcm"}, {"ao-pcm-file", output}, {"gapless-audio", "no"}});
    auto* player = makePlayer();
    load(player, {makeTone(folder(), "long.wav", 3000)});
    const auto property = [&](const char* name) { return kstest::runTask(player->property(name)); };
    // Set without a signal: make() has to pick up the off state by reading the setting.
    setting_.on = false;
    auto exclusive = make();
    EXPECT_EQ(property("audio-fallback-to-null"), "no");
    // On while paused: the options change, the device stays shared until play.
    setting_.setExclusiveOutput(true);
    // The setter gives no task to wait for, so the options are polled. play() and pause() are
    // tasks, and audio-exclusive must be right once they end.
    EXPECT_TRUE(kstest::runUntil([&] { return property("audio-fallback-to-null") == "yes"; }));
    EXPECT_EQ(property("gapless-audio"), "weak");
    EXPECT_EQ(property("audio-exclusive"), "no");
    kstest::runTask(player->play());
    EXPECT_EQ(property("audio-exclusive"), "yes");
    EXPECT_TRUE(kstest::runUntil([&] { return exclusive->mode() == OutputMode::Exclusive; }));
    kstest::runTask(player->pause());
    EXPECT_EQ(property("audio-exclusive"), "no");
    setting_.setExclusiveOutput(false);
    EXPECT_TRUE(kstest::runUntil([&] { return property("audio-fallback-to-null") == "no"; }));
    EXPECT_EQ(property("gapless-audio"), "no");
    EXPECT_EQ(exclusive->mode(), OutputMode::Off);
}

// With no device at all ("null"), the player gives up exclusive access; 600 ms later the user is
// told and playback pauses.
TEST_F(ExclusiveOutputTest, AnOutputThatNeverOpensIsToldAfterTheWaitAndPauses) {
    auto exclusive = make();
    auto* player = makePlayer();
    load(player, {makeTone(folder(), "long.wav", 3000)});
    kstest::runTask(player->play());
    // Waits for one report with all four facts, since the device, the refusal and the playing
    // state may arrive in separate reports.
    ASSERT_TRUE(kstest::runUntil([&] {
        const auto now = exclusive->now();
        return now && now->noDevice() && now->refused && now->playing;
    }));
    EXPECT_EQ(kstest::runTask(player->property("audio-exclusive")), "no");
    EXPECT_TRUE(said_.isEmpty());
    // Stops one millisecond short of the wait: at 599 of 600 ms nothing may be said, and the next
    // millisecond must bring both the notice and the pause.
    clock_.advance(ExclusiveOutput::waitMs - 1);
    EXPECT_TRUE(said_.isEmpty());
    clock_.advance(1);
    EXPECT_EQ(said_, QStringList{blockedNotice.arg("your speakers or DAC")});
    EXPECT_EQ(pauses_, 1);
    // The released player's last report takes it out.
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("p1")));
    EXPECT_FALSE(exclusive->now().has_value());
}

// Three refusals are told here. The repeated report adds nothing, a success in exclusive mode ends
// the streak so the next refusal counts again, and switching off and on does the same. Nothing
// pauses, because the shared device keeps playing. The device name is trimmed before it goes into
// the notice.
TEST_F(ExclusiveOutputTest, ARefusalIsToldOncePerStreak) {
    auto exclusive = make(QStringLiteral("  Studio DAC "));
    engine_.publish(report("p", "wasapi", true, false, true));
    engine_.publish(report("p", "wasapi", true, false, true));
    EXPECT_EQ(said_, QStringList{sharingNotice.arg("Studio DAC")});
    EXPECT_EQ(exclusive->mode(), OutputMode::Refused);
    engine_.publish(report("p", "wasapi", true, true, false));
    EXPECT_EQ(exclusive->mode(), OutputMode::Exclusive);
    engine_.publish(report("p", "wasapi", true, false, true));
    EXPECT_EQ(said_.size(), 2);
    // A change of the setting forgets what was told.
    setting_.setExclusiveOutput(false);
    setting_.setExclusiveOutput(true);
    engine_.publish(report("p", "wasapi", true, false, true));
    EXPECT_EQ(said_.size(), 3);
    EXPECT_EQ(pauses_, 0);
}

// While the output reloads its device is empty: a refusal then says nothing yet.
TEST_F(ExclusiveOutputTest, ARefusalIsToldOnceTheSharedDeviceIsOpen) {
    auto exclusive = make();
    engine_.publish(report("p", "", true, false, true));
    EXPECT_TRUE(said_.isEmpty());
    engine_.publish(report("p", "null", true, false, true));
    clock_.advance(ExclusiveOutput::waitMs);
    EXPECT_EQ(said_, QStringList{blockedNotice.arg("your speakers or DAC")});
    said_.clear();
    // No exclusive report came in between, yet the sharing notice is still due: the blocked notice
    // told above doesn't stand in for it.
    engine_.publish(report("p", "", true, false, true));
    engine_.publish(report("p", "pulse", true, false, true));
    EXPECT_EQ(said_, QStringList{sharingNotice.arg("your speakers or DAC")});
}

TEST_F(ExclusiveOutputTest, ADeviceBackWithinTheWaitIsNotTold) {
    auto exclusive = make();
    engine_.publish(report("p", "null", true));
    engine_.publish(report("p", "null", true)); // one timer for both
    // The wait began with the first "null" report. The device is back at 300 ms, so the 600 ms
    // mark reached below passes in silence.
    clock_.advance(300);
    engine_.publish(report("p", "wasapi", true, true));
    clock_.advance(300);
    EXPECT_TRUE(said_.isEmpty());
    EXPECT_EQ(pauses_, 0);
    // The timer must be cancelled, not merely left to fire without effect.
    EXPECT_EQ(clock_.activeTimerCount(), 0);
}

TEST_F(ExclusiveOutputTest, NowIsTheFirstPlayingReportElseTheLast) {
    setting_.on = false;
    auto exclusive = make();
    EXPECT_FALSE(exclusive->now());
    EXPECT_EQ(exclusive->mode(), OutputMode::Off);
    engine_.publish(report("a", "wasapi", false));
    engine_.publish(report("b", "wasapi", true));
    EXPECT_EQ(exclusive->now()->playerId, "b");
    // With nobody playing, the report published last wins, which is b's; once b is gone, a's is
    // what remains.
    engine_.publish(report("b", "wasapi", false));
    EXPECT_EQ(exclusive->now()->playerId, "b");
    engine_.publish(OutputReport::gone("b"));
    EXPECT_EQ(exclusive->now()->playerId, "a");
    setting_.setExclusiveOutput(true);
    // The switch is on but a is paused, so the mode is Waiting, and no reasons are given while
    // nothing plays.
    EXPECT_EQ(exclusive->mode(), OutputMode::Waiting);
    EXPECT_TRUE(exclusive->whyNotBitPerfect().isEmpty());
}

TEST(OutputReportText, NamesWhatHolds) {
    OutputReport full = report("p1", "wasapi", true, true, true);
    full.sourceRate = 44100;
    full.sourceFormat = "s16";
    full.outputRate = 48000;
    full.outputFormat = "s32";
    full.volume = 87.5;
    full.filters = true;
    EXPECT_EQ(full.toString(), "OutputReport(p1 wasapi exclusive refused playing 44100 s16 -> 48000 s32, volume 87.5, filters)");
    // The two spaces after p2 surround an empty device. Missing rates and formats print as null,
    // and the volume is 100 by default.
    EXPECT_EQ(OutputReport::gone("p2").toString(), "OutputReport(p2  null null -> null null, volume 100)");
}

// A trailing p (planar layout) doesn't change the bit count. Floating-point formats and a missing
// format have none.
TEST(ExclusiveOutputBits, OfSampleFormats) {
    const QList<std::pair<std::optional<QString>, std::optional<int>>> cases{
        {"u8", 8},       {"s16", 16},    {"s16p", 16},          {"s24", 24},  {"s32p", 32},
        {"s64", 64},     {"float", {}},  {"floatp", {}},        {"double", {}}, {std::nullopt, {}}};
    for (const auto& [format, bits] : cases) EXPECT_EQ(ExclusiveOutput::intBits(format), bits) << format.value_or("none").toStdString();
}

// One row of the table: shape spoils a report that is otherwise bit-perfect, and expected lists
// the reasons in the order they must come.
struct Reasons {
    const char* name;
    bool on;
    std::function<void(OutputReport&)> shape;
    // The user's own volume, where 1.0 is full. The report's volume is in percent and can differ
    // from 100 through leveling too, so 99.9 is put down to leveling at 1.0 but to the volume at
    // 0.5.
    double userVolume;
    QStringList expected;
};

TEST_F(ExclusiveOutputTest, WhyNotBitPerfectGivesEachReason) {
    const QString compressed = "This song is a compressed file, like an MP3, so there\u2019s no exact original to send.";
    const QString equalizer = "The equalizer is changing the sound.";
    const QString leveling = "Leveling is turning this song up or down.";
    const QString volume = "The volume isn\u2019t all the way up.";
    const QString rate = "Your speakers or DAC can\u2019t play this song\u2019s sample rate, so it\u2019s converted.";
    const QString depth = "Your speakers or DAC can\u2019t take this song\u2019s bit depth, so it\u2019s cut down.";
    const QString converted = "The sound is converted on its way to your speakers or DAC.";
    // When Windows mixes the sound, that is the single reason, even with filters on and the volume
    // at 50. A float source has no bit depth to cut, so "everything" has no depth reason. An
    // unknown source rate gives only the general "converted" reason.
    const QList<Reasons> cases{
        {"bit-perfect", true, [](auto&) {}, 1.0, {}},
        {"switch off", false, [](auto&) {}, 1.0,
         {"Windows mixes it with other apps\u2019 sound and can change it. Turn on exclusive mode to send it untouched."}},
        {"refused", true, [](auto& r) { r.refused = true; r.filters = true; r.volume = 50; }, 1.0,
         {"Another app is using your speakers or DAC, so Windows is mixing the sound."}},
        {"not exclusive", true, [](auto& r) { r.exclusive = false; }, 1.0,
         {"Another app is using your speakers or DAC, so Windows is mixing the sound."}},
        {"bit depth cut", true, [](auto& r) { r.outputFormat = "s16"; }, 1.0, {depth}},
        {"compressed planar float", true, [](auto& r) { r.sourceFormat = "floatp"; }, 1.0, {compressed}},
        {"planar 16-bit", true, [](auto& r) { r.sourceFormat = "s16p"; }, 1.0, {}},
        {"levelled", true, [](auto& r) { r.volume = 99.9; }, 1.0, {leveling}},
        {"volume down", true, [](auto& r) { r.volume = 99.9; }, 0.5, {volume}},
        {"everything", true,
         [](auto& r) { r.sourceFormat = "float"; r.filters = true; r.volume = 120; r.outputRate = 48000; }, 1.0,
         {compressed, equalizer, leveling, rate}},
        {"rate and depth", true, [](auto& r) { r.outputRate = 48000; r.outputFormat = "s16"; }, 1.0, {rate, depth}},
        {"unknown rates", true, [](auto& r) { r.sourceRate.reset(); }, 1.0, {converted}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        setting_.on = testCase.on;
        auto exclusive = make();
        // The starting point sends 24 bits at 96000 Hz into a 32-bit output at the same rate,
        // which loses nothing; an s16 output would cut 8 bits.
        OutputReport r = report("p", "wasapi", true, true);
        r.sourceRate = 96000;
        r.sourceFormat = "s24";
        r.outputRate = 96000;
        r.outputFormat = "s32";
        testCase.shape(r);
        engine_.publish(r);
        EXPECT_EQ(exclusive->whyNotBitPerfect(testCase.userVolume), testCase.expected);
        EXPECT_EQ(exclusive->bitPerfect(), testCase.expected.isEmpty() && testCase.on);
    }
}

} // namespace
