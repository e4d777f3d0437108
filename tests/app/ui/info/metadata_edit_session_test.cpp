// The editor's session over the combined library with a stand-in server: the order of its writes,
// its failures, the join question and what it announces.
#include "app/ui/info/metadata_edit_session.h"

#include "app/backends/plex/plex_backend.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/state/ratings_store.h"
#include "app/ui/info/edit_values.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using app::CombinedBackend;
using app::EditTarget;
using app::MetadataEditSession;
using ks::ItemKind;
using ks::MetadataField;

// Runs sessions over a combined backend with one fake source under the tag s. Ids handed to the
// editor carry that tag, while the ones stored in or recorded by the server are plain, so the
// checks also show that the tag is taken off on the way down.
class MetadataEditSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.libraryList = {library};
        server.capabilities.editableFields[ItemKind::track] = {MetadataField::title, MetadataField::sortTitle,
                                                               MetadataField::year, MetadataField::genres};
        server.capabilities.editableFields[ItemKind::album] = {MetadataField::title, MetadataField::compilation};
        server.capabilities.editableFields[ItemKind::artist] = {MetadataField::title, MetadataField::summary};
        // Tracks are absent here on purpose for the tests below: a picture set on a track has to
        // be written to its album.
        server.capabilities.setsArtwork = {ItemKind::album, ItemKind::artist};
        combined.setSources(nullptr, {{QStringLiteral("s"), &server}});
        auto edits = std::make_unique<app::KeptEdits>(combined, nullptr);
        // The raw pointer is taken before the move, because the combined backend then owns the
        // edits part while the artist lists still need to reach it.
        app::KeptEdits* kept = edits.get();
        combined.setEditsPart(std::move(edits));
        app::CombinedArtistLists::install(combined, nullptr, nullptr, nullptr, kept);
    }
    void TearDown() override { combined.setSources(nullptr, {}); }

    static QString id(const char* raw) { return CombinedBackend::tag(QStringLiteral("s"), QString::fromUtf8(raw)); }

    // Makes the track twice: the tagged one for the editor, and a plain one in the server so that
    // a later read finds it. Each call replaces the server's whole track list. Title and sort
    // title start equal, which lets the sort title follow a new title.
    EditTarget track() {
        ks::Track made;
        made.id = id("t1");
        made.title = QStringLiteral("Song");
        made.sortTitle = QStringLiteral("Song");
        made.albumId = id("a1");
        made.genres = {QStringLiteral("Rock")};
        made.library = taggedLibrary();
        ks::Track stored = made;
        stored.id = QStringLiteral("t1");
        stored.library = library;
        server.allTracks = {stored};
        return EditTarget::ofTrack(made);
    }
    ks::Library taggedLibrary() const { return {CombinedBackend::tag(QStringLiteral("s"), library.id), library.name}; }

    // The callbacks capture the fixture and not the session, so what they record is still there
    // after a session has been destroyed.
    std::unique_ptr<MetadataEditSession> session(const EditTarget& target) {
        MetadataEditSession::Services services;
        services.library = &combined;
        services.ratings = &ratings;
        services.announce = [this](const QSet<QString>& ids) { announced.append(ids); };
        // The texts are taken by value, so the coroutine's frame owns them. The answer is read
        // when the question is asked, which lets a test change it between two saves.
        services.ask = [this](QString title, QString text, QString primary) -> QCoro::Task<bool> {
            asked.append({title, text, primary});
            co_return answer;
        };
        return std::make_unique<MetadataEditSession>(services, target);
    }

    ks::Library library{QStringLiteral("lib"), QStringLiteral("Music")};
    kstest::FakeBackend server{QStringLiteral("jellyfin:1"), QStringLiteral("Home server")};
    CombinedBackend combined;
    app::RatingsStore ratings;
    QList<QSet<QString>> announced;
    QList<QStringList> asked;
    bool answer = false;
};

TEST_F(MetadataEditSessionTest, aSaveWritesArtThenRatingThenFieldsAndTakesTheSavedValuesAsItsStart) {
    const auto editor = session(track());
    EXPECT_EQ(editor->editable(),
              (QList<MetadataField>{MetadataField::title, MetadataField::sortTitle, MetadataField::year, MetadataField::genres}));
    editor->setText(MetadataField::title, QStringLiteral("New Song")); // the sort title follows
    editor->setText(MetadataField::genres, QStringLiteral("Pop;Rock"));
    editor->setRating(8);
    editor->setNewArt(QByteArrayLiteral("\xFF\xD8\xFF\xE0jpeg"));
    EXPECT_EQ(editor->text(MetadataField::sortTitle), QStringLiteral("New Song"));
    // Title, the sort title that followed it, genres, rating and picture.
    EXPECT_EQ(editor->changeCount(), 5);

    EXPECT_FALSE(kstest::runTask(editor->save())); // a server's track: the editor stays open
    QStringList order;
    // The server records its other calls as well, so the three writes are picked out before their
    // order is compared.
    for (const auto& call : server.calls())
        if (call.operation == "updateArtwork" || call.operation == "setRating" || call.operation == "updateMetadata")
            order.append(call.operation);
    EXPECT_EQ(order, (QStringList{"updateArtwork", "setRating", "updateMetadata"}));
    ASSERT_EQ(server.artworkEdits.size(), 1);
    EXPECT_EQ(server.artworkEdits[0].kind, ItemKind::album); // a track's picture is its album's
    EXPECT_EQ(server.artworkEdits[0].ids, QStringList{QStringLiteral("a1")});
    ASSERT_EQ(server.metadataEdits.size(), 1);
    // The edit carries the genres from before the change along with the new ones; here that is
    // Rock alone.
    EXPECT_EQ(server.metadataEdits[0].oldGenres, QStringList{QStringLiteral("Rock")});
    // Three writes, but a single announcement for the whole save, with the tagged id of the track
    // and not the album that took the picture.
    EXPECT_EQ(announced, (QList<QSet<QString>>{{id("t1")}}));

    // The saved values are the new starting point, so nothing counts as changed. The genres typed
    // as "Pop;Rock" come back in the editor's own form, "Pop; Rock".
    EXPECT_EQ(editor->changeCount(), 0);
    EXPECT_EQ(editor->text(MetadataField::genres), QStringLiteral("Pop; Rock"));
    EXPECT_EQ(editor->rating(), 8);
    EXPECT_FALSE(editor->saving());

    // A second save adds its fields to what the editor returns.
    editor->setText(MetadataField::year, QStringLiteral("2001"));
    kstest::runTask(editor->save());
    ASSERT_TRUE(editor->savedChanges().has_value());
    QStringList saved;
    for (const auto& [field, value] : *editor->savedChanges()) saved.append(ks::toString(field));
    // Changes add up over the saves of one session: year comes last, as the second save's field,
    // although editable() lists it before genres.
    EXPECT_EQ(saved, (QStringList{"title", "sortTitle", "genres", "year"}));
}

TEST_F(MetadataEditSessionTest, aFieldWriteFailingAfterTheArtKeepsEveryChangePendingAndAnnouncesTheItem) {
    const auto editor = session(track());
    editor->setText(MetadataField::title, QStringLiteral("New Song"));
    // The literal holds a zero byte. QByteArrayLiteral takes the length from the literal itself,
    // so the bytes after the zero are kept.
    editor->setNewArt(QByteArrayLiteral("\x89PNG\r\n\x1A\n\0png"));
    // The 1 makes one call fail, so the second save below can succeed without any change to the
    // server.
    server.failOn(QStringLiteral("updateMetadata"), QStringLiteral("The server refused the change."), 1);

    EXPECT_FALSE(kstest::runTask(editor->save()));
    EXPECT_EQ(server.artworkEdits.size(), 1);
    EXPECT_EQ(editor->error(), QStringLiteral("Save failed: The server refused the change."));
    // The picture had already reached the server when the fields were refused, so others must hear
    // of the item despite the failed save.
    EXPECT_EQ(announced, (QList<QSet<QString>>{{id("t1")}}));
    EXPECT_EQ(editor->changeCount(), 3); // title, its sort title and the picture
    EXPECT_TRUE(editor->artChanged());
    EXPECT_FALSE(editor->saving());

    kstest::runTask(editor->save());
    // The picture stayed pending after the failure and is therefore sent a second time.
    EXPECT_EQ(server.artworkEdits.size(), 2);
    // The refused attempt counts as a call but leaves no edit, hence two calls and one edit.
    EXPECT_EQ(server.callsTo(QStringLiteral("updateMetadata")).size(), 2);
    EXPECT_EQ(server.metadataEdits.size(), 1);
    EXPECT_EQ(editor->error(), std::nullopt);
    EXPECT_EQ(editor->changeCount(), 0);
}

TEST_F(MetadataEditSessionTest, aBadNumberOrNothingChangedSavesNothing) {
    const auto editor = session(track());
    EXPECT_FALSE(kstest::runTask(editor->save()));
    editor->setText(MetadataField::title, QStringLiteral("New Song"));
    // The title alone could be saved, but one bad number stops the whole save before anything is
    // written or announced.
    editor->setText(MetadataField::year, QStringLiteral("19x9"));
    kstest::runTask(editor->save());
    EXPECT_EQ(editor->error(), QStringLiteral("Year must be a number"));
    EXPECT_TRUE(server.metadataEdits.isEmpty());
    EXPECT_TRUE(announced.isEmpty());

    // Reverting clears the error together with the texts, since the bad year it spoke of is gone.
    editor->revertAll();
    EXPECT_EQ(editor->error(), std::nullopt);
    EXPECT_EQ(editor->text(MetadataField::title), QStringLiteral("Song"));
    EXPECT_EQ(editor->changeCount(), 0);
}

TEST_F(MetadataEditSessionTest, aSaveThatEndsAfterTheEditorClosedStillAnnouncesWhatItWrote) {
    auto editor = session(track());
    editor->setText(MetadataField::title, QStringLiteral("New Song"));
    server.holdAnswers();
    bool ended = false;
    // The session and the flag are passed as parameters, which are copied into the coroutine's
    // frame. The flag belongs to the test, so it can be set after the session is gone.
    auto saving = [](MetadataEditSession* s, bool* done) -> QCoro::Task<void> {
        co_await s->save();
        *done = true;
    };
    QCoro::Task<void> running = saving(editor.get(), &ended);
    // The save must be waiting inside the server before the editor goes; destroying it earlier
    // would not test a write under way.
    ASSERT_TRUE(kstest::runUntil([&] { return server.waitingAnswers() > 0; }));
    editor.reset();
    server.releaseAnswers();
    ASSERT_TRUE(kstest::runUntil([&] { return ended; }));
    EXPECT_EQ(server.metadataEdits.size(), 1);
    EXPECT_EQ(announced, (QList<QSet<QString>>{{id("t1")}}));
}

// The name typed, "the band", equals the other artist's "The Band" when case is ignored, and the
// question shows the existing spelling.
TEST_F(MetadataEditSessionTest, renamingAnArtistToAnotherInAnotherCaseAsksBeforeJoiningThem) {
    ks::Artist other;
    other.id = QStringLiteral("r2");
    other.name = QStringLiteral("The Band");
    other.library = library;
    server.allArtists = {other};
    ks::Artist own;
    own.id = id("r1");
    own.name = QStringLiteral("Band");
    own.sortName = own.name;
    own.library = taggedLibrary();
    const auto editor = session(EditTarget::ofArtist(own));
    editor->setText(MetadataField::title, QStringLiteral("the band"));

    answer = false;
    // A refused join ends the save without a write and without dropping the name, so the next save
    // asks again.
    EXPECT_FALSE(kstest::runTask(editor->save()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], (QStringList{"The Band is already an artist",
                                     "Their songs and albums will be joined with theirs: from then on they are one artist.",
                                     "Join"}));
    EXPECT_TRUE(server.metadataEdits.isEmpty());
    EXPECT_EQ(editor->changeCount(), 1); // the name, still pending

    answer = true;
    kstest::runTask(editor->save());
    EXPECT_EQ(server.metadataEdits.size(), 1);

    // A name that differs by more than case is not asked about.
    editor->setText(MetadataField::title, QStringLiteral("The Bands"));
    kstest::runTask(editor->save());
    // Still two questions, one for each of the earlier saves: "The Bands" was written without
    // asking.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(server.metadataEdits.size(), 2);
}

// The artist's summary is kept by Kestrand; the server holds its own.
class KeptArtistTest : public MetadataEditSessionTest {
protected:
    // The base SetUp comes first because it connects the source that the kept value belongs to.
    // The kept summary is stored under the plain id r1 and the source's own id, and its words
    // differ from the server's, so a test can tell which of the two is shown.
    void SetUp() override {
        MetadataEditSessionTest::SetUp();
        combined.setKeptTags(&kept);
        kept.keep(server.sourceId(), ItemKind::artist, QStringLiteral("r1"), QStringLiteral("summary"), {"Kept words"});
        ks::Artist own;
        own.id = QStringLiteral("r1");
        own.name = QStringLiteral("Band");
        own.sortName = own.name;
        own.library = library;
        own.summary = QStringLiteral("The server's words");
        server.allArtists = {own};
    }
    // The artist as the editor receives it: a tagged id, and the kept summary in place of the
    // server's.
    EditTarget keptArtist() {
        ks::Artist shown;
        shown.id = id("r1");
        shown.name = QStringLiteral("Band");
        shown.sortName = shown.name;
        shown.library = taggedLibrary();
        shown.summary = QStringLiteral("Kept words");
        return EditTarget::ofArtist(shown);
    }
    kstest::MemoryKeptTags kept;
};

TEST_F(KeptArtistTest, usingTheSourcesValueOnAnArtistKeepsTheEditorAndItsOtherEdits) {
    const auto editor = session(keptArtist());
    EXPECT_TRUE(editor->showsKeptNote(MetadataField::summary));
    EXPECT_EQ(editor->useLabel(), QStringLiteral("Use Home server’s"));
    editor->setText(MetadataField::title, QStringLiteral("The Band"));

    // False means that the editor stays open, as it does for save(). The kept summary is dropped
    // and the artist read again, which is where the server's words come from.
    EXPECT_FALSE(kstest::runTask(editor->useSource(MetadataField::summary)));
    EXPECT_EQ(editor->text(MetadataField::summary), QStringLiteral("The server's words"));
    EXPECT_FALSE(editor->keptShown().contains(MetadataField::summary));
    EXPECT_FALSE(editor->showsKeptNote(MetadataField::summary));
    EXPECT_EQ(editor->text(MetadataField::title), QStringLiteral("The Band"));
    // The name typed and the sort name that followed it stay changed; nothing else is.
    for (MetadataField field : editor->editable())
        EXPECT_EQ(editor->changed(field), field == MetadataField::title || field == MetadataField::sortTitle)
            << ks::toString(field).toStdString() << " " << editor->text(field).toStdString() << " "
            << app::EditValues::toText(editor->target().value(field)).toStdString();
    // Announced although the title is still unsaved, because dropping the kept summary already
    // changed what the artist shows.
    EXPECT_EQ(announced, (QList<QSet<QString>>{{id("r1")}}));
}

TEST_F(KeptArtistTest, anArtistThatCannotBeReadAgainKeepsTheEditsAndSaysWhy) {
    const auto editor = session(keptArtist());
    editor->setText(MetadataField::title, QStringLiteral("The Band"));
    // Fails the read of the artist that follows the dropping of the kept value; the title typed
    // must survive it.
    server.failOn(QStringLiteral("artists"), QStringLiteral("The server is not answering."));

    EXPECT_FALSE(kstest::runTask(editor->useSource(MetadataField::summary)));
    EXPECT_EQ(editor->error(), QStringLiteral("Could not read the artist again: The server is not answering."));
    EXPECT_EQ(editor->text(MetadataField::title), QStringLiteral("The Band"));
    EXPECT_FALSE(editor->keptShown().contains(MetadataField::summary)); // the kept value is dropped all the same
}

TEST_F(KeptArtistTest, aTrackThatIsGoneWhenReadAgainClosesTheEditor) {
    kept.keep(server.sourceId(), ItemKind::track, QStringLiteral("t1"), QStringLiteral("year"), {"1999"});
    // Must come before the clear below, because track() itself puts the track into the server's
    // list.
    const EditTarget target = track();
    server.allTracks.clear();
    const auto editor = session(target);
    EXPECT_TRUE(editor->showsKeptNote(MetadataField::year));
    // True asks for the editor to close: the track can no longer be found, so there is nothing
    // left to edit.
    EXPECT_TRUE(kstest::runTask(editor->useSource(MetadataField::year)));
}

TEST_F(MetadataEditSessionTest, onlyAPlexTrackWhoseAlbumChangedNotesThatTheWholeAlbumIsRenamed) {
    // Never asked anything here: the note is decided from the source's kind alone.
    app::PlexBackend plex(QUrl(QStringLiteral("http://127.0.0.1:1")),
                          app::PlexIdentity(QStringLiteral("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0")), true, false,
                          QStringLiteral("Den"), QStringLiteral("token"));
    // Lets the album field be edited on the fake source too, so the two tracks differ in the kind
    // of their source and not in what may be changed.
    server.capabilities.editableFields[ItemKind::track].insert(MetadataField::album);
    combined.setSources(nullptr, {{QStringLiteral("s"), &server}, {QStringLiteral("p"), &plex}});
    EditTarget onPlex = track();
    // track() tags its ids with s; the new tag alone moves this target to the Plex source.
    onPlex.id = CombinedBackend::tag(QStringLiteral("p"), QStringLiteral("t1"));

    for (const EditTarget& target : {onPlex, track()}) {
        const auto editor = session(target);
        // Holds for both targets: the note depends on a changed album, not just on the source.
        EXPECT_EQ(editor->albumNote(), std::nullopt);
        editor->setText(MetadataField::album, QStringLiteral("Other"));
        const std::optional<QString> note =
            target.id == onPlex.id ? std::optional(QStringLiteral("Renames the album this track is on, for every track on it."))
                                   : std::nullopt;
        EXPECT_EQ(editor->albumNote(), note) << target.id.toStdString();
    }
    // The Plex backend is a local and goes at the end of this test, before TearDown runs, so the
    // combined backend has to drop its pointer here.
    combined.setSources(nullptr, {{QStringLiteral("s"), &server}});
}

} // namespace
