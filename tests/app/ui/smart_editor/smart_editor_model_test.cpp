// The smart-playlist editor's form, preview and saving over the real program: a music folder that
// the fixtures make is added as the sign-in screen adds it and scanned by the real folder source;
// saving makes a real playlist in it through the real SmartPlaylists. The preview's large-library
// cases count generated track records of that source, and its debounce runs on a fake clock.
#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/state/playlists_store.h"
#include "app/ui/smart_editor/smart_editor_model.h"
#include "app/ui/smart_editor/smart_library.h"
#include "ks_core/base/error.h"

#include "tests/support/fake_clock.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/stepping_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace std::chrono_literals;
using app::SmartEditorModel;
using app::SmartField;
using app::SmartOp;
using app::SmartPreview;
using app::SmartRule;
using app::SmartRules;
using app::SmartSort;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace smart_model {

// Two albums, chosen so that the tests can tell their results apart: 3 Jazz tracks from 1994 and 4
// Rock tracks from 2016. The counts 7, 3 and 4 asserted below come from here, as do the five
// samples with "+ 2 more", so a track added here changes several tests.
std::vector<kstest::FixtureAlbum> musicFolder() {
    return {
        {.artist = QStringLiteral("Ada Vale"), .title = QStringLiteral("Night Shift"), .year = 1994,
         .genre = QStringLiteral("Jazz"), .tracks = {QStringLiteral("Blue Hour"), QStringLiteral("Late Train"), QStringLiteral("Low Lamp")}},
        {.artist = QStringLiteral("Cy Moor"), .title = QStringLiteral("Red Harbour"), .year = 2016,
         .genre = QStringLiteral("Rock"), .tracks = {QStringLiteral("Far Shore"), QStringLiteral("Salt"), QStringLiteral("Ropes"), QStringLiteral("Gulls")}},
    };
}

// Track records of the folder source, as many as asked, none of them audiobooks.
QList<ks::Track> folderRecords(int count) {
    QList<ks::Track> tracks;
    for (int i = 0; i < count; ++i) {
        ks::Track track;
        // The index makes each id unique within one call, from f~gen0 upwards.
        track.id = QStringLiteral("f~gen%1").arg(i);
        track.title = QStringLiteral("Generated %1").arg(i);
        track.artistName = QStringLiteral("Artist %1").arg(i % 7);
        // Odd indexes are Jazz and even ones Rock, so an even count splits in half and an odd one
        // leaves Rock one ahead. 100 records give 50 of each; 2001 records, numbered 0 to 2000,
        // give 1,001 Rock and 1,000 Jazz.
        track.genres = {i % 2 ? QStringLiteral("Jazz") : QStringLiteral("Rock")};
        track.year = 1990 + i % 30;
        tracks.append(track);
    }
    return tracks;
}

// A library read that the test answers when it likes.
struct HeldLibrary {
    // Reads wait on this gate until the test calls finish on it. The bool it carries is ignored:
    // what a read answers is decided by the failure text alone.
    std::shared_ptr<app::SharedOutcome<bool>> gate = std::make_shared<app::SharedOutcome<bool>>();
    app::SmartLibrary library;
    QString failure;
    // After the wait this coroutine still reads failure and library through this, so the
    // HeldLibrary has to outlive the editor that uses it. The tests declare it before the model
    // for that reason.
    QCoro::Task<app::SmartLibrary> read() {
        // The coroutine frame keeps its own share of the gate, so the outcome it waits on stays
        // alive for as long as the wait lasts.
        const std::shared_ptr<app::SharedOutcome<bool>> waiting = gate;
        QCoro::Task<bool> opened = app::SharedOutcome<bool>::wait(waiting);
        co_await std::move(opened);
        // The text is looked at only after the gate has opened, so a test may set it at any time
        // before finish. An empty text means that the read succeeds.
        if (!failure.isEmpty()) throw ks::Error(failure);
        co_return library;
    }
};

// Each test gets a world, a folder and a fake clock of its own, so playlists saved by one test are
// not seen by the next. Tests that need the real library use editor(); those that control when the
// read answers use heldEditor().
class SmartEditorModelTest : public ::testing::Test {
protected:
    // The files have to be on disk before the folder is added, because adding it is what makes the
    // program read them.
    void SetUp() override {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, musicFolder());
        world.addFolder(music);
    }
    app::SmartPlaylists* smart() const { return world.stores().reachAs<app::SmartPlaylists>("SmartPlaylists"); }
    app::PlaylistsStore* playlists() const { return world.stores().reachAs<app::PlaylistsStore>("PlaylistsStore"); }

    // The parts an editor works with, all taken from the running world except the clock.
    // heldEditor() starts from the same set and swaps the library read, and the picker when one is
    // given.
    SmartEditorModel::Services services() {
        SmartEditorModel::Services given;
        given.backend = &world.library();
        given.smart = smart();
        given.playlists = playlists();
        // The version is taken when the services are put together, so each read made by one editor
        // asks for that same library version, even if saving changes the library meanwhile.
        const qint64 revision = world.state().libraryVersion();
        app::CombinedBackend* backend = &world.library();
        // Pointer and number are captured by value, since the editor calls this long after
        // services() has returned and its locals are gone.
        given.library = [backend, revision] { return app::smartLibrary(*backend, revision); };
        // With the fake clock the pause after typing passes only when a test advances it. Tests
        // that never advance it therefore also show which changes are counted without a pause.
        given.clock = &clock;
        return given;
    }
    // An editor whose library read the test holds; its picks through `smart` when given.
    std::unique_ptr<SmartEditorModel> heldEditor(HeldLibrary& held, app::SmartPlaylists* smart = nullptr) {
        SmartEditorModel::Services given = services();
        // The lambda refers to the caller's object, so filling held.library or held.failure after
        // the editor is made still takes effect, as long as the gate is shut.
        given.library = [&held] { return held.read(); };
        if (smart) given.smart = smart;
        // Unlike editor(), this returns without waiting: the read cannot answer before the test
        // opens the gate, so a wait here would only run into its time limit.
        return std::make_unique<SmartEditorModel>(given, std::nullopt, std::nullopt);
    }
    std::unique_ptr<SmartEditorModel> editor(std::optional<ks::Playlist> playlist = std::nullopt,
                                             std::optional<SmartRules> rules = std::nullopt) {
        // Without a playlist the editor makes a new one; with one it edits it. Rules can also be
        // given alone, which starts a new playlist from them.
        auto made = std::make_unique<SmartEditorModel>(services(), std::move(playlist), std::move(rules));
        // The wait ends on success and on failure alike, so a test that needs a count has to check
        // it. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(runUntil([&] { return made->previewState() != QStringLiteral("counting"); }));
        return made;
    }
    // Reads the tracks back through the library instead of the model, so the assertions see what
    // was really saved.
    QList<ks::PlaylistItem> itemsOf(const ks::Playlist& playlist) { return runTask(world.library().playlistItems(playlist.id)); }
    static QString rowText(const SmartEditorModel& model, int row, const char* key) {
        // Rows reach the QML side as maps, and this reads them the same way. A key that the map
        // lacks gives an empty string, so a misspelt key would pass a comparison with an empty
        // text.
        return model.rows().at(row).toMap().value(QString::fromLatin1(key)).toString();
    }

    kstest::ProgramWorld world;
    kstest::FakeClock clock;
};

TEST_F(SmartEditorModelTest, aNewEditorOffersOneBlankGenreRuleAndCountsTheWholeFolder) {
    const auto model = editor();
    ASSERT_EQ(model->rowList().size(), 1);
    EXPECT_EQ(rowText(*model, 0, "field"), QStringLiteral("Genre"));
    EXPECT_EQ(rowText(*model, 0, "op"), QStringLiteral("is"));
    EXPECT_EQ(rowText(*model, 0, "value"), QString());
    // The hint is separate from the value: the row suggests Jazz while its value stays empty, and
    // so it does not narrow the count.
    EXPECT_EQ(rowText(*model, 0, "hint"), QStringLiteral("Jazz"));
    EXPECT_FALSE(model->any());
    EXPECT_EQ(model->matchNote(), QStringLiteral("A track has to meet every rule."));
    EXPECT_EQ(model->sortLabel(), QStringLiteral("Random"));
    EXPECT_EQ(model->limitText(), QString());
    EXPECT_EQ(model->nameHint(), QStringLiteral("Smart playlist"));
    EXPECT_EQ(model->title(), QStringLiteral("New smart playlist"));
    EXPECT_EQ(model->saveLabel(), QStringLiteral("Create playlist"));
    EXPECT_EQ(model->footerText(),
              QStringLiteral("Saved with your folders as an ordinary playlist. The rules are re-applied each time you open it."));
    // The blank rule selects every track of the folder; one source: the whole library.
    EXPECT_EQ(model->countText(), QStringLiteral("7"));
    EXPECT_EQ(model->countWord(), QStringLiteral("tracks match"));
    EXPECT_EQ(model->fromLine(), QStringLiteral("From your whole library · random"));
    // Five lines are the most the preview lists; with 7 matches the remaining 7 - 5 = 2 go into
    // the "more" text.
    EXPECT_EQ(model->samples().size(), 5);
    EXPECT_EQ(model->moreText(), QStringLiteral("+ 2 more"));
}

TEST_F(SmartEditorModelTest, switchingTheFieldFallsBackToItsFirstOperatorOnlyWhenTheOldOneIsNotOffered) {
    struct Case {
        SmartField from;
        SmartOp op;
        SmartField to;
        QString expected;
    };
    // The first two cases start from an operator that the new field does not offer and land on
    // that field's first one. The last two keep their operator, because both fields offer it.
    const QList<Case> cases{
        {SmartField::genre, SmartOp::contains, SmartField::year, QStringLiteral("is at least")},
        {SmartField::year, SmartOp::atMost, SmartField::added, QStringLiteral("in the last")},
        {SmartField::artist, SmartOp::notEquals, SmartField::title, QStringLiteral("is not")},
        {SmartField::plays, SmartOp::equals, SmartField::genre, QStringLiteral("is")},
    };
    for (const Case& each : cases) {
        SmartRules rules;
        // The same value, 12, is used throughout, since it can stand in a text field and in a
        // number field. That lets the last check show that the value survives each switch of
        // field.
        rules.rules = {SmartRule{each.from, each.op, QStringLiteral("12")}};
        const auto model = editor(std::nullopt, rules);
        // Composer is left out of the menu when the folder lists no composer: find the choice by label.
        const QVariantList choices = model->fieldChoices(0);
        // Starting at -1 makes a field that is missing from the menu stop the test at the check
        // below, before an invalid index reaches chooseField.
        int choice = -1;
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].toMap().value(QStringLiteral("label")).toString() == app::labelOf(each.to)) choice = i;
        ASSERT_GE(choice, 0);
        model->chooseField(0, choice);
        EXPECT_EQ(rowText(*model, 0, "field"), app::labelOf(each.to));
        EXPECT_EQ(rowText(*model, 0, "op"), each.expected) << app::labelOf(each.from).toStdString();
        EXPECT_EQ(rowText(*model, 0, "value"), QStringLiteral("12"));
    }
}

TEST_F(SmartEditorModelTest, rowsAreAddedAsArtistIsAndNeverLeavesTheValueOut) {
    const auto model = editor();
    // Removing the only row is ignored, so a new editor always keeps one row to type into.
    model->removeRule(0);
    EXPECT_EQ(model->rowList().size(), 1);
    model->addRule();
    ASSERT_EQ(model->rowList().size(), 2);
    EXPECT_EQ(rowText(*model, 1, "field"), QStringLiteral("Artist"));
    EXPECT_EQ(rowText(*model, 1, "op"), QStringLiteral("is"));
    // "never" on Last played hides the value and saves it empty.
    model->setValue(1, QStringLiteral("30"));
    // The menu entries are looked up by label because their positions depend on what the folder
    // holds.
    const QVariantList fields = model->fieldChoices(1);
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].toMap().value(QStringLiteral("label")).toString() == QStringLiteral("Last played")) model->chooseField(1, i);
    // Index 2 is the third operator offered for Last played. The check that follows confirms it is
    // "never", so a change in the operators' order shows up there.
    model->chooseOp(1, 2);
    EXPECT_EQ(rowText(*model, 1, "op"), QStringLiteral("never"));
    EXPECT_FALSE(model->rows().at(1).toMap().value(QStringLiteral("valueShown")).toBool());
    // The 30 typed before is absent from the rule that would be saved: an operator that takes no
    // value must not carry a leftover one along.
    EXPECT_EQ(model->current().rules.at(1), (SmartRule{SmartField::lastPlayed, SmartOp::never, QString()}));
    // With two rows the same call that was ignored above does remove one.
    model->removeRule(0);
    EXPECT_EQ(model->rowList().size(), 1);
}

TEST_F(SmartEditorModelTest, theLengthIsAWholeNumberOfAtLeastOne) {
    // Text that is not a whole number of at least 1 means no limit instead of an error. Spaces
    // around the number are accepted, so " 25 " gives 25, while "2.5" is refused and not rounded.
    const QList<std::pair<QString, std::optional<int>>> cases{
        {QString(), std::nullopt}, {QStringLiteral("0"), std::nullopt}, {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("2.5"), std::nullopt}, {QStringLiteral("abc"), std::nullopt}, {QStringLiteral(" 25 "), 25},
        {QStringLiteral("1"), 1}};
    for (const auto& [text, limit] : cases) EXPECT_EQ(SmartEditorModel::limitOf(text), limit) << text.toStdString();
}

TEST_F(SmartEditorModelTest, anAllBlankFormNeedsALengthAndThenSavesAtMostThatManyTracks) {
    const auto model = editor();
    // With neither a rule nor a length the save stops at the form's own check: the error takes the
    // footer's place and no playlist is made in the folder.
    runTask(model->saveNow());
    EXPECT_EQ(model->error(), QStringLiteral("Give it a rule, or a number of tracks to keep"));
    EXPECT_EQ(model->footerText(), model->error());
    EXPECT_FALSE(model->saved());
    EXPECT_TRUE(runTask(world.library().playlists()).isEmpty());

    // A length alone is enough to save. The blank rule still matches all 7 tracks, and the limit
    // cuts them to 5.
    model->setLimitText(QStringLiteral("5"));
    bool finished = false;
    // Connected before the save starts, because the signal comes while saveNow runs and would
    // otherwise be missed.
    QObject::connect(model.get(), &SmartEditorModel::finished, [&] { finished = true; });
    // This save writes a real playlist into the folder, hence the longer time limit.
    runTask(model->saveNow(), 30s);
    ASSERT_TRUE(model->saved()) << model->error().toStdString();
    EXPECT_TRUE(finished);
    EXPECT_EQ(model->saved()->title, QStringLiteral("Smart playlist"));
    EXPECT_EQ(itemsOf(*model->saved()).size(), 5);
    // The rules read back as they were saved, blank row included.
    const std::optional<SmartRules> stored = smart()->rulesOf(world.library(), *model->saved());
    ASSERT_TRUE(stored);
    // Compared as JSON, so the limit, the sort and the order of the rows count as well as the rule
    // itself.
    EXPECT_EQ(stored->toJson(), model->current().toJson());
}

TEST_F(SmartEditorModelTest, aRuleWithoutANameNamesThePlaylistAndAnExistingOneIsBroughtInLineOnSave) {
    const auto model = editor();
    model->setValue(0, QStringLiteral("Jazz"));
    // The clock has not moved since the value was set, so the typing pause is still open. The save
    // uses the form as it stands and does not depend on the preview having caught up.
    runTask(model->saveNow(), 30s);
    ASSERT_TRUE(model->saved()) << model->error().toStdString();
    const ks::Playlist made = *model->saved();
    // No name was typed, so the title comes from the rule's value.
    EXPECT_EQ(made.title, QStringLiteral("Jazz"));
    EXPECT_EQ(itemsOf(made).size(), 3);

    // Opened again on the playlist: its rules, its name; Rock instead, named anew.
    const std::optional<SmartRules> rules = smart()->rulesOf(world.library(), made);
    ASSERT_TRUE(rules);
    const auto again = editor(made, rules);
    EXPECT_EQ(again->title(), QStringLiteral("Edit smart playlist"));
    EXPECT_EQ(again->saveLabel(), QStringLiteral("Save changes"));
    EXPECT_EQ(again->name(), QStringLiteral("Jazz"));
    EXPECT_EQ(rowText(*again, 0, "value"), QStringLiteral("Jazz"));
    EXPECT_EQ(again->countText(), QStringLiteral("3"));
    // Replaces Jazz by Rock, so none of the 3 saved tracks fits any longer and all 4 Rock tracks
    // have to come in.
    again->pickValue(0, QStringLiteral("Rock"));
    again->setName(QStringLiteral("  Harbour songs "));
    runTask(again->saveNow(), 30s);
    ASSERT_TRUE(again->saved()) << again->error().toStdString();
    // The id stays the same: saving an edited playlist changes it in place, and its title is
    // trimmed.
    EXPECT_EQ(again->saved()->id, made.id);
    EXPECT_EQ(again->saved()->title, QStringLiteral("Harbour songs"));
    QStringList titles;
    for (const ks::PlaylistItem& item : itemsOf(made)) titles.append(item.track.title);
    // The default order is random, so the titles are sorted before they are compared.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Far Shore", "Gulls", "Ropes", "Salt"}));
}

TEST_F(SmartEditorModelTest, anExistingPlaylistWithOnlyALengthOpensWithoutRows) {
    SmartRules rules;
    rules.limit = 3;
    rules.sort = SmartSort::recentlyAdded;
    // This playlist is not in the folder. That is enough here, as the test only looks at the form
    // and the preview and never saves.
    const auto model = editor(ks::Playlist{.id = QStringLiteral("f~p9"), .title = QStringLiteral("Newest")}, rules);
    // A stored rule set without rules is shown as it is; the blank row is offered only in a new
    // editor.
    EXPECT_TRUE(model->rowList().isEmpty());
    EXPECT_EQ(model->limitText(), QStringLiteral("3"));
    EXPECT_EQ(model->sortLabel(), QStringLiteral("Most recently added"));
    EXPECT_EQ(model->fromLine(), QStringLiteral("From your whole library · most recently added · at most 3"));
    // The count is what the playlist would hold, after the limit: 3 of the folder's 7 tracks.
    EXPECT_EQ(model->countText(), QStringLiteral("3"));
}

TEST_F(SmartEditorModelTest, aFailedLibraryReadShowsInThePreviewAndFailsTheSaveUntilASecondTrySucceeds) {
    HeldLibrary held;
    held.failure = QStringLiteral("The folder is gone.");
    const auto model = heldEditor(held);
    EXPECT_EQ(model->previewState(), QStringLiteral("counting"));
    held.gate->finish(true);
    ASSERT_TRUE(runUntil([&] { return model->previewState() == QStringLiteral("failed"); }));
    EXPECT_EQ(model->previewFailure(), QStringLiteral("Could not read the library: The folder is gone."));
    // A length makes the form valid, so the save gets past the blank-form check and reaches the
    // library read, which fails again because the failure text is still set.
    model->setLimitText(QStringLiteral("2"));
    runTask(model->saveNow());
    // A failed save ends normally with its message in error(), and saving() is false again so that
    // another try is possible.
    EXPECT_FALSE(model->saving());
    EXPECT_TRUE(model->error().startsWith(QStringLiteral("Could not save it: "))) << model->error().toStdString();
    EXPECT_FALSE(model->saved());
}

TEST_F(SmartEditorModelTest, theCountReadsInThousandsWithFiveSampleLinesAndTheRestAsMore) {
    HeldLibrary held;
    // 1500 records are enough for a thousands separator yet stay below the size at which picks are
    // sliced, so later changes can be checked without waiting.
    held.library.tracks = folderRecords(1500);
    const auto model = heldEditor(held);
    held.gate->finish(true);
    ASSERT_TRUE(runUntil([&] { return model->previewState() == QStringLiteral("ready"); }));
    EXPECT_EQ(model->countText(), QStringLiteral("1,500"));
    EXPECT_EQ(model->countWord(), QStringLiteral("tracks match"));
    EXPECT_EQ(model->samples().size(), 5);
    EXPECT_EQ(model->moreText(), QStringLiteral("+ 1,495 more"));

    // No match shows no lines.
    model->pickValue(0, QStringLiteral("Rock"));
    const QVariantList fields = model->fieldChoices(0);
    model->chooseField(0, int(fields.size()) - 1); // Format: nothing is "Rock"
    EXPECT_EQ(model->countText(), QStringLiteral("0"));
    EXPECT_TRUE(model->samples().isEmpty());
    EXPECT_EQ(model->moreText(), QString());
}

TEST_F(SmartEditorModelTest, typingIsCountedOnce400MsAfterTheLastKeyAndBlankChangesCostNothing) {
    HeldLibrary held;
    held.library.tracks = folderRecords(100);
    const auto model = heldEditor(held);
    held.gate->finish(true);
    ASSERT_TRUE(runUntil([&] { return model->previewState() == QStringLiteral("ready"); }));
    // Taken after the first count has finished, so that only evaluations caused by the edits below
    // are measured.
    const int before = model->preview().evaluations();
    // Nine prefixes of this text are typed, then a plain "Jazz" as the tenth value, as if someone
    // had gone on typing and then deleted the rest.
    const QString typed = QStringLiteral("Jazz  Jaz");
    QString value;
    for (int i = 0; i < 10; ++i) {
        value = i < 9 ? typed.left(i + 1) : QStringLiteral("Jazz");
        model->setValue(0, value);
        // Ten steps of 39 ms make 390 ms, less than one pause, so no count may have run by the end
        // of the loop.
        clock.advance(39);
    }
    EXPECT_EQ(model->preview().evaluations(), before);
    EXPECT_EQ(model->countText(), QStringLiteral("100"));
    clock.advance(400);
    EXPECT_EQ(model->preview().evaluations(), before + 1);
    // Half of the 100 records, the odd-numbered ones, are Jazz.
    EXPECT_EQ(model->countText(), QStringLiteral("50"));

    // A blank row, a trailing space and "any" with one rule leave the effective rules alone.
    model->addRule();
    model->setValue(0, QStringLiteral("Jazz "));
    clock.advance(400);
    // With a single effective rule, meeting any or every rule selects the same tracks, so the
    // switch must not cause another evaluation.
    model->chooseAny(true);
    EXPECT_EQ(model->preview().evaluations(), before + 1);
}

TEST_F(SmartEditorModelTest, aboveTwoThousandTracksOnlyTheLatestPickIsShownAndNoneAfterTheEditorWent) {
    HeldLibrary held;
    // One record above the two thousand that are still picked in one go.
    held.library.tracks = folderRecords(2001);
    // The picks give way after every track, so that each is still running when the next edit
    // comes, however quickly the build at hand picks.
    kstest::SteppingClock slices;
    // Declared before the model, which keeps a pointer to it, so that it is destroyed after the
    // model.
    app::SmartPlaylists slicedSmart(nullptr, slices);
    auto model = heldEditor(held, &slicedSmart);
    held.gate->finish(true);
    // The first pick runs in slices: the column counts meanwhile.
    EXPECT_EQ(model->previewState(), QStringLiteral("counting"));
    ASSERT_TRUE(runUntil([&] { return model->previewState() == QStringLiteral("ready"); }, 20s));
    EXPECT_EQ(model->countText(), QStringLiteral("2,001"));

    // Two quick edits: the first result is dropped, the count stays until the last one is ready.
    model->pickValue(0, QStringLiteral("Rock"));
    // Rock would give 1,001 and Jazz gives 1,000. The counts differ, so a late result of the first
    // pick could not pass for the second.
    model->pickValue(0, QStringLiteral("Jazz"));
    EXPECT_EQ(model->countText(), QStringLiteral("2,001"));
    QStringList seen;
    // Records the count at every change of the preview, because a wrong one shown briefly would be
    // gone by the time the last count is checked.
    QObject::connect(model.get(), &SmartEditorModel::previewChanged, [&] { seen.append(model->countText()); });
    ASSERT_TRUE(runUntil([&] { return model->countText() == QStringLiteral("1,000"); }, 20s));
    EXPECT_FALSE(seen.contains(QStringLiteral("1,001"))) << seen.join(QLatin1Char(' ')).toStdString();

    // A pick that ends after the editor closed changes nothing.
    model->pickValue(0, QStringLiteral("Rock"));
    model->dispose();
    const int shown = int(seen.size());
    // Makes sure the pick really is still running after dispose; had it ended already, the checks
    // below would prove nothing.
    ASSERT_TRUE(model->preview().picking());
    ASSERT_TRUE(runUntil([&] { return !model->preview().picking(); }, 20s));
    // Both the count and the number of change signals must stay as they were: the late result is
    // neither shown nor announced.
    EXPECT_EQ(model->countText(), QStringLiteral("1,000"));
    EXPECT_EQ(int(seen.size()), shown);
}

TEST(SmartThousands, groupsOfThreeFromTheRight) {
    // The cases sit on both sides of the first separator, 999 and 1,000, and include 100,000,
    // where the leading group is full and must not get a separator in front.
    const QList<std::pair<qint64, QString>> cases{{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"},
                                                  {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(SmartPreview::thousands(n), text);
}

} // namespace smart_model
} // namespace
