// A tag sheet over the real folder source: opening a session from the library's tracks, saving
// grouped writes to FLAC files with a per-track retry when a group fails, and the texts of the
// discard question and the cover.
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/ui/tag_sheet/tag_sheet_save.h"

#include "tests/app/backends/local/local_writes_fixture.h"

#include <QFile>

namespace {

using app::EditTarget;
using app::SheetColumn;
using app::TagSheetSave;
using app::TagSheetSession;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::soundOf;

// Gives the first value of a tag, or an empty text if the tag is missing or has no values. The key
// is checked first because indexing a constant JSON object with a missing key is undefined; for
// the same reason the object passed in must have a "tags" member.
std::string firstTag(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key) || all[key].empty()) return {};
    return all[key][0].get<std::string>();
}

// Puts a combined backend on top of the fixture's local source, so that sessions and saves take
// the same way through it to real files. The source is attached in fiveTracks, which a test has to
// call before it asks for targets.
class TagSheetSaveTest : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        // The kept edits are built on the combined backend itself, so that has to exist first.
        combined->setEditsPart(std::make_unique<app::KeptEdits>(*combined, nullptr));
    }
    void TearDown() override {
        // The combined backend was handed a bare pointer to the fixture's source. It has to let go
        // of it and be destroyed before the base class clears up.
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::LocalWritesTest::TearDown();
    }

    // Five tracks of the album "Night" in FLAC files with a comment the sheet does not know.
    QStringList fiveTracks() {
        std::vector<std::pair<QString, kstest::FixtureSound>> files;
        for (int i = 1; i <= 5; ++i)
            files.push_back({QStringLiteral("Night/%1.flac").arg(i),
                             soundOf(AudioFormat::Flac,
                                     {{"album", {"Night"}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}},
                                      {"title", {QStringLiteral("Song %1").arg(i)}},
                                      {"tracknumber", {QString::number(i)}}, {"genre", {"Rock"}}},
                                     {{"MYSTERY", {"kept"}}})});
        // The paths are in the order of the files, so paths[0] is 1.flac with Song 1. The tests
        // rely on this to match a path with its row.
        const QStringList paths = addMusic(files);
        combined->setSources(source.get(), {});
        return paths;
    }

    // Sorts by track number, so that row 0 of a session is Song 1 whatever order the library lists
    // its tracks in.
    QList<EditTarget> targets() {
        QList<ks::Track> tracks = runTask(combined->tracks(std::nullopt));
        std::sort(tracks.begin(), tracks.end(),
                  [](const ks::Track& a, const ks::Track& b) { return a.index < b.index; });
        QList<EditTarget> all;
        for (const ks::Track& track : tracks) all.append(EditTarget::ofTrack(track));
        return all;
    }

    std::unique_ptr<app::CombinedBackend> combined;
};

TEST_F(TagSheetSaveTest, aSessionLoadsTheTracksValuesAndItsAlbumFromOneSource) {
    fiveTracks();
    const QList<EditTarget> tracks = targets();
    ASSERT_EQ(tracks.size(), 5);
    TagSheetSession::Settings settings;
    // The saved choice holds column names as text. An unknown name is ignored and the title is
    // added, which leaves title and BPM.
    settings.columns = QStringList{QStringLiteral("bpm"), QStringLiteral("nonsense")};
    const auto session = TagSheetSession::open(*combined, settings, tracks, QStringLiteral("Night"));
    const app::TagSheetModel& model = session->model();
    EXPECT_FALSE(model.books());
    EXPECT_EQ(model.columns(), (QList<SheetColumn>{SheetColumn::title, SheetColumn::bpm}));
    EXPECT_EQ(model.text(2, SheetColumn::title), QStringLiteral("Song 3"));
    EXPECT_EQ(model.text(2, SheetColumn::track), QStringLiteral("3"));
    EXPECT_EQ(model.text(2, SheetColumn::album), QStringLiteral("Night"));
    EXPECT_EQ(model.text(2, SheetColumn::genre), QStringLiteral("Rock"));
    EXPECT_EQ(model.text(2, SheetColumn::file), QStringLiteral("3.flac"));
    EXPECT_FALSE(model.row(0).editable.has_value()) << "one source: the sheet-wide set decides";
    EXPECT_TRUE(model.canEdit(SheetColumn::title));
    EXPECT_EQ(session->artItems().size(), 1);
    EXPECT_TRUE(session->canSetArt());
    EXPECT_FALSE(session->hasWork());
    session->setArtRemoved(true);
    EXPECT_TRUE(session->hasWork()) << "a cover waiting to come off is work";
    EXPECT_EQ(TagSheetSave::discardSummary(*session), QStringLiteral("a removed cover"));

    // Every track in a book library makes a book sheet.
    settings.bookLibraries = {tracks.first().library.id};
    // The same tracks are opened again with their library listed as a book library. This alone
    // turns the sheet into a book sheet, where the album column is called Book.
    const auto book = TagSheetSession::open(*combined, settings, tracks, QStringLiteral("Night"));
    EXPECT_TRUE(book->model().books());
    EXPECT_EQ(book->model().label(SheetColumn::album), QStringLiteral("Book"));
}

// One album change for five tracks is planned as one write. Two files can't be written, so the
// save has to find the tracks that do work and keep the others' edits pending.
TEST_F(TagSheetSaveTest, aRefusedGroupIsRetriedTrackByTrackAndTheFailuresAreNamed) {
    const QStringList paths = fiveTracks();
    const auto session = TagSheetSession::open(*combined, {}, targets(), QStringLiteral("Night"));
    app::TagSheetModel& model = session->model();
    model.select(0, SheetColumn::album);
    model.selectColumn();
    model.set(QStringLiteral("Day"));
    // Makes sure that there is one group of five, as otherwise no group would fail and no retry
    // would be tested.
    ASSERT_EQ(model.plan().size(), 1);
    ASSERT_EQ(model.plan().first().ids.size(), 5);
    // Two of the files are no longer audio: their writes fail.
    for (int broken : {1, 3}) {
        // Indexes 1 and 3 are 2.flac and 4.flac. The file object ends with each round of the loop,
        // which closes it and puts the text on disk before the save starts.
        QFile file(paths[broken]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("this is not a FLAC file at all");
    }
    QStringList progress;
    QList<QSet<QString>> edited;
    TagSheetSave::Hooks hooks;
    // The hooks refer to the local lists, which is fine because runTask returns after the save has
    // finished.
    hooks.progress = [&](const QString& text) { progress.append(text); };
    hooks.edited = [&](const QSet<QString>& ids) { edited.append(ids); };
    const TagSheetSave::Result result = runTask(TagSheetSave::run(session, hooks), std::chrono::seconds(60));
    ASSERT_TRUE(result.stays());
    // The text is compared up to the first failed file's name, since the reason after it depends
    // on how the write failed.
    EXPECT_TRUE(result.message.startsWith(
        QStringLiteral("2 of 5 tracks could not be written (the rest were saved). 2.flac: ")))
        << result.message.toStdString();
    // The progress counts tracks that were written, so it ends at 3 and not at 5.
    EXPECT_EQ(progress.last(), QStringLiteral("Writing\u2026 3 of 5"));
    // The edited ids are reported once for the whole save, not once per retried track.
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ(model.changedRows(), 2);
    EXPECT_TRUE(model.row(1).changed(SheetColumn::album));
    EXPECT_FALSE(model.row(0).changed(SheetColumn::album));
    EXPECT_EQ(model.row(0).loaded.value(SheetColumn::album), QStringLiteral("Day"));
    for (int written : {0, 2, 4}) {
        // The tags are read back without the app's own reader, so a mistake shared by its reading
        // and writing can't hide. The unknown comment and the title must have survived the album's
        // change.
        const nlohmann::json tags = kstest::readTagsIndependently(paths[written]);
        EXPECT_EQ(firstTag(tags, "ALBUM"), "Day") << written;
        EXPECT_EQ(firstTag(tags, "MYSTERY"), "kept") << written;
        EXPECT_EQ(firstTag(tags, "TITLE"), QStringLiteral("Song %1").arg(written + 1).toStdString());
    }
    // The next save retries only what is still changed.
    EXPECT_EQ(model.plan().first().ids.size(), 2);
}

TEST_F(TagSheetSaveTest, nothingToSaveClosesAndACoverAloneIsSavedWithTheAlbumsRefreshed) {
    fiveTracks();
    const auto session = TagSheetSession::open(*combined, {}, targets(), QStringLiteral("Night"));
    // With no changed cell and no cover waiting, the run ends as closed instead of saved, and the
    // sheet doesn't stay open.
    const TagSheetSave::Result nothing = runTask(TagSheetSave::run(session, {}));
    EXPECT_EQ(nothing.end, app::TagSheetEnd::closed);
    EXPECT_FALSE(nothing.stays());

    session->setArtRemoved(true);
    QList<QSet<QString>> edited;
    TagSheetSave::Hooks hooks;
    hooks.edited = [&](const QSet<QString>& ids) { edited.append(ids); };
    const TagSheetSave::Result removed = runTask(TagSheetSave::run(session, hooks), std::chrono::seconds(30));
    EXPECT_EQ(removed.end, app::TagSheetEnd::saved) << removed.message.toStdString();
    ASSERT_EQ(edited.size(), 1);
    // No track was edited, so the album's id has to be among the reported ids for its cover to be
    // refreshed.
    EXPECT_TRUE(edited.first().contains(session->artItems().first().albumId));
    // A saved cover no longer counts as a change, so the session doesn't offer it for saving
    // again.
    EXPECT_FALSE(session->artChanged());
}

TEST_F(TagSheetSaveTest, theDiscardQuestionAndTheCoverMessagesSayWhatWaits) {
    fiveTracks();
    const auto session = TagSheetSession::open(*combined, {}, targets(), QStringLiteral("Night"));
    app::TagSheetModel& model = session->model();
    model.select(0, SheetColumn::title);
    model.set(QStringLiteral("New"));
    EXPECT_EQ(TagSheetSave::discardSummary(*session), QStringLiteral("1 change in 1 track"));
    session->setArtRemoved(true);
    EXPECT_EQ(TagSheetSave::discardSummary(*session), QStringLiteral("1 change in 1 track and a removed cover"));
    // A new picture takes the place of the removal: the two can't wait together, and the summary
    // then speaks of a new cover.
    session->setNewArt(QByteArray("picture"));
    EXPECT_FALSE(session->artRemoved());
    model.select(1, SheetColumn::album);
    // Selects the whole column, so the row chosen before it doesn't matter. Five albums and the
    // one title make six changes, in five tracks because the title's row is among them.
    model.selectColumn();
    model.set(QStringLiteral("Day"));
    EXPECT_EQ(TagSheetSave::discardSummary(*session), QStringLiteral("6 changes in 5 tracks and a new cover"));
    EXPECT_EQ(TagSheetSave::newCoverMessage(*session), QStringLiteral("New cover, saved with your changes."));
    // A row made by hand, with neither title nor file. The name falls back to the id, and to the
    // title as soon as there is one.
    app::SheetRow untitled;
    untitled.id = QStringLiteral("local:7");
    EXPECT_EQ(TagSheetSave::fallbackName(untitled), QStringLiteral("local:7"));
    untitled.loaded[SheetColumn::title] = QStringLiteral("Named");
    EXPECT_EQ(TagSheetSave::fallbackName(untitled), QStringLiteral("Named"));
}

} // namespace
