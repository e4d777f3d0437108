/*
 * Runs EqController against a real preferences store, engine and output watcher, with a hand-moved
 * clock and a sink that completes at once. A test seeds the JSON text under "eq.v1", builds the
 * controller with make(), then edits, switches outputs or advances the clock. It checks the
 * controller's state, the chain handed to the engine and the text written back. Saving, merging of
 * undo steps, preamp glides and output polling depend on time, so the order of edits and clock
 * advances is part of what is tested.
 */
#include "app/eq/eq_controller.h"

#include "app/eq/eq_curves.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_presets.h"
#include "app/state/preferences.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using app::EqBand;
using app::EqController;
using app::EqCorrection;
using app::EqLayer;
using app::EqOutput;
using app::EqOutputKind;
using app::EqProfile;
using app::EqShape;
using Json = nlohmann::ordered_json;

namespace {

// Players that take every chain at once.
class RecordingSink final : public app::EqSink {
public:
    // Finishes without suspending, so a chain counts as taken as soon as the engine sends it.
    QCoro::Task<void> setFilterString(QString af) override {
        sets << af;
        co_return;
    }
    QCoro::Task<bool> sendCommand(QString, QString, QString) override { co_return true; }
    void keepFilterString(QString) override {}
    bool anyPlaying() const override { return false; }

    QStringList sets;
};

// The id ties an output to its stored profile: "alsa.speakers" in a test's JSON is this output,
// the one in use when the fixture starts.
const EqOutput speakers{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"), EqOutputKind::speakers};
const EqOutput headphones{QStringLiteral("bt.headphones"), QStringLiteral("Headphones"), EqOutputKind::bluetooth};

// Fields not set here keep EqBand's defaults, so tests can compare such a band with one loaded
// from the store.
EqBand controllerBell(double freq, double gain, double q = 1) {
    EqBand band;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
    return band;
}

class EqControllerTest : public ::testing::Test {
protected:
    EqControllerTest() : preferences(folder.filePath(QStringLiteral("preferences.json"))) {}

    // Runs the write to its end, so a controller made next reads this text.
    void store(const QString& text) { kstest::runTask(preferences.setString(QStringLiteral("eq.v1"), text)); }
    std::optional<QString> stored(const char* key = "eq.v1") const { return preferences.getString(QLatin1String(key)); }

    // May be called again to load the store afresh, with the same preferences, engine and clock.
    // The old watcher is replaced while the old controller still refers to it, so tests reset the
    // controller before a second call. References returned earlier dangle from then on.
    EqController& make() {
        watcher = std::make_unique<app::EqOutputWatcher>(output);
        controller = std::make_unique<EqController>(preferences, app::EqCapabilities::probe(), engine, *watcher, clock);
        return *controller;
    }
    // The next reading of the output in use, one period on.
    void switchTo(const EqOutput& next) {
        // Kept in step with the watcher, so that a later make() starts on this output.
        output = next;
        watcher->report(next);
        clock.advance(app::EqOutputWatcher::pollMs);
    }

    // Declaration order matters: preferences takes its path from the folder, the engine refers to
    // sink and clock, and the controller refers to all of them and to the watcher. Destruction
    // runs in reverse, so the controller goes first and the folder last.
    QTemporaryDir folder;
    app::Preferences preferences;
    kstest::FakeClock clock;
    RecordingSink sink;
    app::EqEngine engine{sink, clock};
    EqOutput output = speakers;
    std::unique_ptr<app::EqOutputWatcher> watcher;
    std::unique_ptr<EqController> controller;
};

} // namespace

TEST_F(EqControllerTest, WithNothingStoredItStartsOffAndFlatAndWritesNothing) {
    EqController& eq = make();
    EXPECT_FALSE(eq.on());
    EXPECT_EQ(eq.inUse(), speakers);
    EXPECT_EQ(eq.profileFor(speakers.id), EqProfile::flat());
    EXPECT_EQ(eq.graphicCount(), 10);
    EXPECT_EQ(eq.scale(), 12);
    EXPECT_FALSE(eq.loadNotice());
    EXPECT_EQ(eq.chain(), app::EqChain::empty());
    // Far beyond the 400 ms save delay, so a save set off by mere construction would show up
    // below.
    clock.advance(5000);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(stored("eq.v1.unread"));
}

TEST_F(EqControllerTest, DamagedSettingsAreKeptAsideAndWhatCanBeReadLoads) {
    struct Case {
        const char* text;
        // Null where the text is not valid JSON: the reason then comes from the parser and its
        // wording is not checked.
        const char* reason;
        int outputs; // known outputs besides the one in use
    };
    // In the third case the bare text "speakers" is skipped and usb.dac still loads. In the fourth
    // the preamp is a text instead of a number, which costs the profile but not the output. In the
    // last, "recent" is a text instead of a list.
    const Case cases[] = {
        {"[1,2]", "not an object", 0},
        {"{\"on\": tru", nullptr, 0},
        {R"({"on": true, "outputs": ["speakers", {"output": {"id": "usb.dac", "name": "DAC", "kind": "usb"},
             "profile": {"preset": "Rock", "bands": []}}], "presets": []})", "some entries", 1},
        {R"({"outputs": [{"output": {"id": "usb.dac"}, "profile": {"preamp": "3"}}]})", "some entries", 1},
        {R"({"on": true, "graphic": 15, "recent": "Rock", "scale": 24})", "some entries", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kstest::LogCapture log;
        // Clears the copy from the pass before, so the check below sees what this load put aside.
        kstest::runTask(preferences.remove(QStringLiteral("eq.v1.unread")));
        store(QString::fromUtf8(c.text));
        EqController& eq = make();
        EXPECT_EQ(stored("eq.v1.unread"), QString::fromUtf8(c.text));
        EXPECT_EQ(stored(), QString::fromUtf8(c.text)); // not touched until the next save
        ASSERT_TRUE(eq.loadNotice());
        EXPECT_EQ(log.lines().filter("could not all be read").size(), 1);
        if (c.reason) EXPECT_TRUE(log.contains(QStringLiteral("(%1); kept as eq.v1.unread").arg(c.reason)));
        EXPECT_EQ(eq.outputs().size(), 1 + c.outputs);
        // The controller must go before the next make() replaces the watcher it refers to.
        controller.reset();
    }
    // A value that is not even a text is kept aside too.
    kstest::runTask(preferences.setInt(QStringLiteral("eq.v1"), 7));
    EXPECT_TRUE(make().loadNotice());
    // The integer 7 is put aside as the text "7".
    EXPECT_EQ(stored("eq.v1.unread"), "7");
    controller.reset();

    // What came before the failing key stays; what follows it keeps its default.
    store(QStringLiteral(R"({"on": true, "graphic": 15, "recent": "Rock", "pinned": ["A"]})"));
    EqController& eq = make();
    EXPECT_TRUE(eq.on());
    EXPECT_EQ(eq.graphicCount(), 15);
    // "recent" fails to read, so the well-formed "pinned" after it is not taken, while "on" and
    // the graphic count of 15 before it stay.
    EXPECT_TRUE(eq.pinnedHeadphones().isEmpty());
    // A damaged output profile plays flat.
    controller.reset();
    store(QStringLiteral(R"({"outputs": [{"output": {"id": "usb.dac"}, "profile": {"preamp": "3"}}]})"));
    EXPECT_EQ(make().profileFor(QStringLiteral("usb.dac")), EqProfile::flat());
    // The output in use comes first, so the stored one is at index 1. It has no name in the store
    // and shows its id instead.
    EXPECT_EQ(controller->outputs().value(1).name, "usb.dac");
}

TEST_F(EqControllerTest, ACompleteStoreLoadsAndSavesBackAsItWas) {
    // The first output has the id of the one in use, so loading adds no entry of its own. Values
    // differ from the defaults where they can, such as 31 bands instead of 10 and scale 24 instead
    // of 12, so a key that is not loaded fails the comparison.
    const Json complete = Json::parse(R"({
        "on": true,
        "outputs": [
            {"output": {"id": "alsa.speakers", "name": "Speakers", "kind": "speakers"},
             "profile": {"preset": "Mine", "bands": [{"s": "bell", "f": 100.0, "g": 3.0, "q": 1.0}], "preamp": -2.5}},
            {"output": {"id": "usb.dac", "name": "DAC", "kind": "usb"},
             "profile": {"preset": "Flat", "bands": [], "correction": {"model": "M", "source": "Yours",
                 "bands": [{"s": "lowcut", "f": 30.0, "g": 0.0, "q": 0.71, "sl": 48}]}}}],
        "presets": [{"name": "Mine", "bands": [{"s": "bell", "f": 100.0, "g": 3.0, "q": 1.0}]}],
        "corrections": [{"model": "M", "source": "Yours", "bands": []}],
        "view": "graphic", "graphic": 31, "scale": 24,
        "before": false, "after": false, "button": false, "out": true, "tray": true,
        "window": [10.5, 20.0], "grow": [0.0, 300.0],
        "recent": ["Mine", "Rock"], "pinned": ["Tarsen HD 610"]})");
    store(QString::fromStdString(complete.dump()));
    EqController& eq = make();
    EXPECT_FALSE(eq.loadNotice());
    // Objects of ordered_json compare with their key order, so toJson() must also write the keys
    // in the order above.
    EXPECT_EQ(eq.toJson(), complete);
    EXPECT_EQ(eq.profileFor(speakers.id).preampDb(), -2.5);
    EXPECT_EQ(eq.recentPresets(), (QStringList{"Mine", "Rock"}));
}

TEST_F(EqControllerTest, LoadingHoldsValuesToWhatTheyMayBe) {
    store(QStringLiteral(R"({"presets": [{"name": "Rock", "bands": []}, {"name": "Mine", "bands": []},
        {"name": 3}, {"name": "Mine", "bands": [{"s": "notch"}]}],
        "graphic": 12, "scale": 18, "grow": [-1, 300], "window": [1, 2, 3],
        "recent": ["a", "b", 3, "c", "d", "e", "f", "g"], "pinned": ["x", "y", "x"]})"));
    EqController& eq = make();
    // Values outside what is allowed are dropped or replaced by defaults without counting as
    // damage, unlike the cases in the test of damaged settings.
    EXPECT_FALSE(eq.loadNotice());
    // Three of the four entries go: "Rock" is a built-in name, 3 is not a text, and the two called
    // "Mine" become one.
    ASSERT_EQ(eq.userPresets().size(), 1);
    EXPECT_EQ(eq.userPresets()[0].first, "Mine");
    // The later "Mine" wins: its notch is here, where the first had no bands.
    EXPECT_EQ(eq.userPresets()[0].second.value(0).shape, EqShape::notch);
    // Neither 12 bands nor a scale of 18 is on offer, so both fall back to their defaults.
    EXPECT_EQ(eq.graphicCount(), 10);
    EXPECT_EQ(eq.scale(), 12);
    // One negative number discards the whole pair, and a window position needs exactly two
    // numbers.
    EXPECT_FALSE(eq.windowGrow());
    EXPECT_FALSE(eq.windowAt());
    // The 3 is skipped without using up a place, then the first five names are kept and "f" and
    // "g" fall away.
    EXPECT_EQ(eq.toJson()["recent"], Json::parse(R"(["a", "b", "c", "d", "e"])"));
    EXPECT_EQ(eq.pinnedHeadphones(), (QStringList{"x", "y"}));

    // The setter raises -1 to 0 and keeps the 300, where loading drops the pair. No growth in
    // either direction is the same as nothing stored.
    eq.setWindowGrow(-1, 300);
    EXPECT_EQ(eq.windowGrow(), QSizeF(0, 300));
    eq.setWindowGrow(0, 0);
    EXPECT_FALSE(eq.windowGrow());
}

TEST_F(EqControllerTest, ABurstOfEditsIsSavedOnce400msAfterTheLast) {
    EqController& eq = make();
    int notified = 0;
    QObject::connect(&eq, &EqController::changed, [&] { ++notified; });
    eq.setOn(true);
    // Cuts, which leave the Auto preamp at 0 dB: no glide adds its own notifications.
    for (int i = 1; i <= 5; ++i) {
        // Edits come 100 ms apart, so each one restarts the 400 ms delay. The last falls 500 ms
        // after setOn with nothing written yet.
        clock.advance(100);
        eq.updateBand(0, controllerBell(31.5, -i, 1.41));
    }
    // One notification from setOn and one from each of the five edits.
    EXPECT_EQ(notified, 6);
    clock.advance(399);
    EXPECT_FALSE(stored());
    clock.advance(1);
    ASSERT_TRUE(stored());
    const Json saved = Json::parse(stored()->toStdString());
    EXPECT_EQ(saved["on"], true);
    // The one save holds the last edit of the burst, -5 dB.
    EXPECT_EQ(saved["outputs"][0]["profile"]["bands"][0]["g"], -5.0);

    // Changes that only show do not save.
    store(QStringLiteral("marker"));
    eq.setSolo(2);
    eq.holdBypass(true);
    clock.advance(1000);
    EXPECT_EQ(stored(), "marker");
    // Closing writes at once.
    eq.setScale(24);
    // The clock has not moved since setScale, so the new scale can be in the store because close()
    // does not wait for the delay.
    kstest::runTask(eq.close());
    EXPECT_EQ(Json::parse(stored()->toStdString())["scale"], 24);
}

TEST_F(EqControllerTest, TheSoundFollowsTheOutputInUse) {
    EqController& eq = make();
    eq.setOn(true);
    eq.updateBand(3, controllerBell(250, 6, 1.41));
    ASSERT_TRUE(eq.chainRequest());
    EXPECT_EQ(eq.chainRequest()->bands[3].gain, 6);
    EXPECT_EQ(engine.current(), eq.chain());
    // Auto preamp from the curve alone, once it has glided there: the 6 dB boost less half a decibel.
    clock.advance(1000);
    EXPECT_FALSE(eq.gliding());
    EXPECT_NEAR(eq.chainRequest()->preampDb, -6.5, 0.05);

    switchTo(headphones);
    EXPECT_EQ(eq.inUse(), headphones);
    // An output not met before starts with the flat profile, and the speakers keep their edit for
    // when they return.
    EXPECT_EQ(eq.chainRequest()->bands, EqProfile::flat().bands());
    // The output in use is listed first.
    EXPECT_EQ(eq.outputs(), (QList<EqOutput>{headphones, speakers}));
    switchTo(speakers);
    EXPECT_EQ(eq.chainRequest()->bands[3].gain, 6);

    // The solo and the held bypass reach the sound; turning off clears the solo.
    eq.setSolo(3);
    eq.holdBypass(true);
    EXPECT_EQ(eq.chainRequest()->solo, 3);
    EXPECT_TRUE(eq.chainRequest()->bypass);
    eq.setOn(false);
    EXPECT_FALSE(eq.solo());
    EXPECT_FALSE(eq.chainRequest());
    // Turning off sends the engine an empty chain, so the last curve does not keep playing.
    EXPECT_EQ(engine.current(), app::EqChain::empty());
}

TEST_F(EqControllerTest, EditingAnotherOutput) {
    EqController& eq = make();
    eq.setOn(true);
    switchTo(headphones);
    eq.editOutput(speakers.id);
    EXPECT_EQ(eq.editing(), speakers);
    EXPECT_TRUE(eq.editingAnother());
    // Solo and bypass act on what is heard, which is the headphones here, so both are refused
    // while the speakers are being edited.
    eq.setSolo(3);
    EXPECT_FALSE(eq.solo());
    eq.holdBypass(true);
    EXPECT_FALSE(eq.bypassHeld());
    eq.updateBand(0, controllerBell(31.5, -4, 1.41));
    EXPECT_EQ(eq.profileFor(speakers.id).bands()[0].gain, -4);
    // The cut went to the speakers' profile, so the chain being played is still the headphones'
    // flat one.
    EXPECT_EQ(eq.chainRequest()->bands, EqProfile::flat().bands());
    // An id that is not known is ignored and the selection stays where it was.
    eq.editOutput(QStringLiteral("never.seen"));
    EXPECT_EQ(eq.editing(), speakers);
    // The output being edited becomes the one in use: it is shown as such.
    switchTo(speakers);
    EXPECT_FALSE(eq.editingAnother());
    EXPECT_EQ(eq.editing(), speakers);
    EXPECT_EQ(eq.chainRequest()->bands[0].gain, -4);
}

TEST_F(EqControllerTest, BandLimits) {
    EqController& eq = make();
    eq.setGraphicCount(31); // the flat profile is a graphic set: it becomes one of 31
    EXPECT_EQ(eq.editedBands().size(), 31);
    // A set of 31 is already above the limit of 24 for adding bands, so it cannot grow, although
    // it is allowed as a graphic set.
    EXPECT_FALSE(eq.addBand(controllerBell(500, 1)));
    eq.setGraphicCount(10);
    while (eq.editedBands().size() < 24) eq.addBand(controllerBell(500, 1));
    // Fourteen additions took the set from 10 to 24, where adding stops.
    EXPECT_FALSE(eq.addBand(controllerBell(600, 1)));
    EXPECT_EQ(eq.editedBands().size(), 24);
    // Removing a band below the soloed one moves the solo down with it.
    eq.setOn(true);
    eq.setSolo(5);
    eq.removeBand(2);
    EXPECT_EQ(eq.solo(), 4);
    // The solo now stands on index 4, so this removes the soloed band itself and the solo ends
    // instead of passing to a neighbour.
    eq.removeBand(4);
    EXPECT_FALSE(eq.solo());
}

TEST_F(EqControllerTest, UndoStepsMergeWhileOneBandIsDragged) {
    EqController& eq = make();
    // A second of changes every 100 ms is one step.
    for (int i = 1; i <= 10; ++i) {
        // The first and the tenth change lie 900 ms apart, longer than the pause that starts a new
        // step below, and still merge: time counts from the latest change, not from the first.
        eq.updateBand(2, controllerBell(125, i * 0.5, 1.41));
        clock.advance(100);
    }
    EXPECT_TRUE(eq.canUndo());
    eq.undo();
    EXPECT_EQ(eq.editedBands()[2].gain, 0);
    EXPECT_FALSE(eq.canUndo());
    eq.redo();
    EXPECT_EQ(eq.editedBands()[2].gain, 5);

    // A pause of 800 ms starts a new step.
    clock.advance(800);
    eq.updateBand(2, controllerBell(125, 6, 1.41));
    eq.undo();
    EXPECT_EQ(eq.editedBands()[2].gain, 5);
    eq.undo();
    EXPECT_EQ(eq.editedBands()[2].gain, 0);
    EXPECT_FALSE(eq.canUndo());
    EXPECT_TRUE(eq.canRedo());

    // Dragging a band back where it started leaves no step.
    clock.advance(1000);
    eq.updateBand(4, controllerBell(500, 3, 1.41));
    clock.advance(100);
    // Merges with the change 100 ms earlier, so the step would run from 0 dB to 0 dB and is
    // dropped.
    eq.updateBand(4, controllerBell(500, 0, 1.41));
    EXPECT_FALSE(eq.canUndo());

    // Two bands within the window are two steps.
    eq.updateBand(2, controllerBell(125, 1, 1.41));
    clock.advance(100);
    eq.updateBand(3, controllerBell(250, 1, 1.41));
    eq.undo();
    EXPECT_EQ(eq.editedBands()[3].gain, 0);
    EXPECT_EQ(eq.editedBands()[2].gain, 1);
    eq.undo();
    EXPECT_EQ(eq.editedBands()[2].gain, 0);
    // A new change after travelling drops what could be redone.
    eq.updateBand(1, controllerBell(63, 2, 1.41));
    EXPECT_FALSE(eq.canRedo());
}

TEST_F(EqControllerTest, UndoRestoresTheGraphicCount) {
    EqController& eq = make();
    eq.applyPreset(QStringLiteral("Rock"));
    eq.setGraphicCount(31);
    EXPECT_EQ(eq.editedBands().size(), 31);
    // Bands and graphic count go back as one step; restoring the bands alone would leave ten of
    // them under a count of 31.
    eq.undo();
    EXPECT_EQ(eq.graphicCount(), 10);
    EXPECT_EQ(eq.editedBands(), *app::builtInPresetBands(QStringLiteral("Rock")));
    eq.redo();
    EXPECT_EQ(eq.graphicCount(), 31);
    EXPECT_TRUE(app::isGraphicSet(eq.editedBands(), 31));
}

TEST_F(EqControllerTest, Presets) {
    EqController& eq = make();
    EXPECT_EQ(EqController::builtInPresetNames().size(), 22);
    // The name is trimmed before it is checked, so this is the built-in "Rock" and nothing is
    // saved.
    eq.savePreset(QStringLiteral("  Rock  "));
    EXPECT_TRUE(eq.userPresets().isEmpty());

    // Five recent names at most, the latest first.
    for (const char* name : {"Pop", "Jazz", "Rock", "Latin", "Deep", "Dance"}) eq.applyPreset(QString::fromUtf8(name));
    // Six presets were applied, so the oldest, "Pop", has fallen off.
    EXPECT_EQ(eq.recentPresets(), (QStringList{"Dance", "Deep", "Latin", "Rock", "Jazz"}));
    eq.applyPreset(QStringLiteral("Latin"));
    EXPECT_EQ(eq.recentPresets().first(), "Latin");
    EXPECT_FALSE(eq.isModified());
    eq.updateBand(0, controllerBell(31.5, -9, 1.41));
    EXPECT_TRUE(eq.isModified());
    eq.revert();
    EXPECT_FALSE(eq.isModified());

    // Saving while the correction is shown stores the preset's own bands.
    eq.updateBand(0, controllerBell(31.5, -9, 1.41));
    // The correction boosts by 2 dB at 1000 Hz, so its band cannot be mistaken for the -9 dB cut
    // that the save below must store.
    eq.setCorrection(EqCorrection{"C", "x.txt", {controllerBell(1000, 2)}, true, {controllerBell(1000, 2)}});
    eq.setLayer(EqLayer::correction);
    eq.savePreset(QStringLiteral(" Mine "));
    ASSERT_EQ(eq.userPresets().size(), 1);
    EXPECT_EQ(eq.userPresets()[0].first, "Mine");
    EXPECT_EQ(eq.userPresets()[0].second[0].gain, -9);
    EXPECT_EQ(eq.editedProfile().preset(), "Mine");

    // Renaming reaches every output's profile, the history and the recent list.
    eq.setLayer(EqLayer::preset);
    eq.savePreset(QStringLiteral("Other"));
    eq.applyPreset(QStringLiteral("Mine"));
    eq.updateBand(5, controllerBell(1000, 1, 1.41));
    switchTo(headphones);
    eq.applyPreset(QStringLiteral("Mine"));
    // Refused because "Pop" is built in; the next call is refused because "Other" is already the
    // user's. Both leave "Mine" as it was.
    eq.renamePreset(QStringLiteral("Mine"), QStringLiteral("Pop"));
    eq.renamePreset(QStringLiteral("Mine"), QStringLiteral("Other"));
    EXPECT_TRUE(eq.isUserPreset(QStringLiteral("Mine")));
    eq.renamePreset(QStringLiteral("Mine"), QStringLiteral(" Desk "));
    EXPECT_EQ(eq.userPresets()[0].first, "Desk");
    EXPECT_EQ(eq.userPresets()[1].first, "Other");
    EXPECT_EQ(eq.profileFor(headphones.id).preset(), "Desk");
    EXPECT_EQ(eq.profileFor(speakers.id).preset(), "Desk");
    // "Other" was saved but not applied, so saving also puts a name on the recent list.
    EXPECT_EQ(eq.recentPresets().mid(0, 2), (QStringList{"Desk", "Other"}));
    // History is kept per output: this steps through the headphones' changes, and the speakers'
    // steps are still there after the switch below. The redone state was recorded as "Mine" and
    // must come back as "Desk".
    eq.undo();
    eq.redo();
    EXPECT_EQ(eq.profileFor(headphones.id).preset(), "Desk");
    switchTo(speakers);
    eq.undo(); // the band change
    eq.undo(); // applying the preset, made under its old name
    EXPECT_EQ(eq.editedProfile().preset(), "Other");
    eq.redo();
    EXPECT_EQ(eq.editedProfile().preset(), "Desk");

    eq.deletePreset(QStringLiteral("Desk"));
    EXPECT_EQ(eq.editedProfile().preset(), "Desk");
    // The redo brought back the bands just as they were applied, so it is the missing preset that
    // makes the profile count as modified. The profile keeps its name and bands.
    EXPECT_TRUE(eq.isModified());
    EXPECT_FALSE(eq.recentPresets().contains("Desk"));
}

TEST_F(EqControllerTest, Corrections) {
    EqController& eq = make();
    // There is no correction to show yet, so the request is ignored.
    eq.setLayer(EqLayer::correction);
    EXPECT_EQ(eq.layer(), EqLayer::preset);

    const EqCorrection imported{"Desk", "Desk ParametricEQ.txt", {controllerBell(2000, -3)}, true, {controllerBell(2000, -3)}};
    eq.setCorrection(imported);
    eq.setLayer(EqLayer::correction);
    EXPECT_EQ(eq.layer(), EqLayer::correction);
    EXPECT_TRUE(eq.showsPoints());
    eq.updateBand(0, controllerBell(2000, -5));
    EXPECT_TRUE(eq.correctionModified());
    eq.saveCorrection(); // not one of the user's
    EXPECT_TRUE(eq.userCorrections().isEmpty());
    eq.revertCorrection();
    EXPECT_FALSE(eq.correctionModified());

    // Being off belongs to the profile's use of the correction. The copy saved below is stored as
    // on, while the profile's stays off.
    eq.setCorrectionOn(false);
    eq.saveCorrectionAs(QStringLiteral(" My desk "));
    ASSERT_EQ(eq.userCorrections().size(), 1);
    EXPECT_EQ(eq.userCorrections()[0].model, "My desk");
    EXPECT_EQ(eq.userCorrections()[0].source, "Yours");
    EXPECT_TRUE(eq.userCorrections()[0].on);
    EXPECT_FALSE(eq.editedProfile().correction()->on);
    EXPECT_TRUE(eq.isUserCorrection(eq.editedProfile().correction()));
    // Changes the profile's copy; the saved one follows when saveCorrection() is called, which
    // works now that the correction is the user's own.
    eq.updateBand(0, controllerBell(2500, -4));
    EXPECT_TRUE(eq.correctionModified());
    eq.saveCorrection();
    EXPECT_FALSE(eq.correctionModified());
    EXPECT_EQ(eq.userCorrections()[0].bands[0].freq, 2500);

    // Taking the correction away while it is shown goes back to the preset's bands.
    eq.setCorrection(std::nullopt);
    EXPECT_EQ(eq.layer(), EqLayer::preset);
    // Picking takes the saved copy, which is on, although the profile's correction was off before
    // it was taken away.
    eq.pickCorrection(QStringLiteral("My desk"));
    EXPECT_TRUE(eq.editedProfile().correction()->on);
    // Removes it from the user's list; the profile has its own copy and goes on using it.
    eq.deleteCorrection(QStringLiteral("My desk"));
    EXPECT_TRUE(eq.userCorrections().isEmpty());
    EXPECT_EQ(eq.editedProfile().correction()->model, "My desk");
}

TEST_F(EqControllerTest, ALongCorrectionKeepsEveryBandWhenEdited) {
    EqController& eq = make();
    QList<EqBand> bands;
    // Forty bands from 100 to 4000 Hz, well above the 24 at which addBand stops. Editing one must
    // not cut the list to that limit.
    for (int i = 0; i < 40; ++i) bands << controllerBell(100 + 100 * i, 1, 4);
    eq.setCorrection(EqCorrection{"Long", "long.txt", bands, true, bands});
    eq.setLayer(EqLayer::correction);
    eq.updateBand(39, controllerBell(9000, 2, 4));
    ASSERT_EQ(eq.editedProfile().correction()->bands.size(), 40);
    EXPECT_EQ(eq.editedProfile().correction()->bands[39].freq, 9000);
    eq.removeBand(0);
    EXPECT_EQ(eq.editedProfile().correction()->bands.size(), 39);
    // The store keeps them all too.
    kstest::runTask(eq.save());
    // The next controller must take its bands from the store and not from this one's memory.
    controller.reset();
    EXPECT_EQ(make().profileFor(speakers.id).correction()->bands.size(), 39);
}

TEST_F(EqControllerTest, ClosingStopsTheWatcherAndSurvivesOneAlreadyGone) {
    EqController& eq = make();
    eq.setOn(true);
    kstest::runTask(eq.close());
    // The clock has not moved since setOn, so this was written by close() itself.
    EXPECT_TRUE(stored());
    // The watcher stopped: a later switch of output reaches nobody.
    switchTo(headphones);
    EXPECT_EQ(eq.inUse(), speakers);
    // The controller still refers to the watcher, so the second close() must not reach for it. It
    // must still save, as the changed "on" shows.
    watcher.reset();
    eq.setOn(false);
    kstest::runTask(eq.close());
    EXPECT_EQ(Json::parse(stored()->toStdString())["on"], false);
}
