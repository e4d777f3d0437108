/*
 * Checks how KeptEdits divides a metadata edit between a source and the local TagStore: fields
 * that the source can change are sent to it, the others are kept and laid over what
 * CombinedBackend shows. Edits enter through the combined backend with ids such as s~t1, where s
 * is the tag the source is connected under; the source and the store know the same track as t1.
 * The tests then look at the edits the fake server received, at the store and at the items marked
 * dirty.
 */
#include "app/core/kept/kept_edits.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_rewrite.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/unsupported_error.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using app::KeptEdits;
using app::TagStore;
using ks::ItemKind;
using ks::MetadataField;
using kstest::failureOf;
using kstest::runTask;
using kstest::trackIn;

namespace {

ks::MetadataEdit editOf(ItemKind kind, QStringList ids, ks::MetadataValues fields) {
    return {kind, std::move(ids), QStringLiteral("s~srv-lib"), std::move(fields), {}};
}

// A std::nullopt stays in the map as a named field without a value, which differs from a field
// left out: the first test finds such a comment kept as t1.comment. If a field is listed twice,
// the later value wins.
ks::MetadataValues fields(std::initializer_list<std::pair<MetadataField, std::optional<ks::MetadataValue>>> list) {
    ks::MetadataValues all;
    for (const auto& [field, value] : list) all[field] = value;
    return all;
}

// Gives entries such as "t1.genres" for the source srv, sorted so that the comparisons do not
// depend on the order of the store. A field kept without a value is listed too.
QStringList keptNames(const TagStore& store) {
    QStringList names;
    for (const ItemKind kind : {ItemKind::artist, ItemKind::album, ItemKind::track})
        for (const auto& [id, kept] : store.itemsOf(QStringLiteral("srv"), kind))
            for (const auto& [name, value] : kept.values()) names.append(id + QLatin1Char('.') + name);
    names.sort();
    return names;
}

// One source with the tracks t1 and t2, both by A and both on the album b1. It can change the
// title and artist of tracks and nothing else, so edits of other fields, or of albums, have to be
// kept.
class KeptEditsTest : public testing::Test {
protected:
    KeptEditsTest() {
        const ks::Library library = server->libraryList[0];
        for (const char* id : {"t1", "t2"}) {
            ks::Track track = trackIn(QString::fromLatin1(id), QStringLiteral("Song ") + QString::fromLatin1(id), library,
                                      QStringLiteral("b1"));
            track.artistName = QStringLiteral("A");
            track.albumArtist = QStringLiteral("A");
            track.file = QStringLiteral("/music/") + QString::fromLatin1(id) + QStringLiteral(".flac");
            server->allTracks.append(track);
        }
        ks::Album album = kstest::albumIn(QStringLiteral("b1"), QStringLiteral("Record"), library);
        album.artistName = QStringLiteral("A");
        server->allAlbums = {album};
        server->capabilities.editableFields[ItemKind::track] = {MetadataField::title, MetadataField::artist};
        combined.setKeptTags(store.get());
        combined.setItemRewrite(std::make_unique<app::KeptRewrite>(store.get()));
        auto edits = std::make_unique<KeptEdits>(combined, store.get());
        // The pointer is taken before the part is moved into combined, which owns it from then on.
        // It must not be used after another part has been set.
        editsPart = edits.get();
        combined.setEditsPart(std::move(edits));
        combined.setSources(nullptr, {{QStringLiteral("s"), server.get()}});
        // Writes each signal as one text, such as "s track t1", with several ids joined by commas.
        QObject::connect(&combined, &CombinedBackend::itemsMarkedDirty,
                         [this](const QString& tag, ItemKind kind, const QStringList& ids) {
                             dirty.append(tag + QLatin1Char(' ') + ks::toString(kind) + QLatin1Char(' ') + ids.join(QLatin1Char(',')));
                         });
    }

    // Declared before combined, so the store and the server outlive the backend that holds plain
    // pointers to them.
    std::unique_ptr<TagStore> store = TagStore::inMemory();
    std::unique_ptr<kstest::FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    CombinedBackend combined;
    KeptEdits* editsPart = nullptr;
    QStringList dirty;
};

} // namespace

TEST_F(KeptEditsTest, fieldsTheSourceTakesGoThereAndTheRestIsKept) {
    store->update(QStringLiteral("srv"), ItemKind::track, {QStringLiteral("t1")}, {},
                  fields({{MetadataField::title, QStringLiteral("Old kept title")}}), {});
    // The title is a field the server takes. Genres and comment are not, so both are kept, the
    // comment as a field without a value.
    runTask(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1")},
                                           fields({{MetadataField::title, QStringLiteral("New")},
                                                   {MetadataField::genres, QStringList{QStringLiteral("Rock")}},
                                                   {MetadataField::comment, std::nullopt}}))));
    ASSERT_EQ(server->metadataEdits.size(), 1);
    const ks::MetadataEdit& sent = server->metadataEdits[0];
    // The source gets its own ids: the "s~" is removed from the track and from the library.
    EXPECT_EQ(sent.ids, QStringList{QStringLiteral("t1")});
    EXPECT_EQ(sent.libraryId, QStringLiteral("srv-lib"));
    ASSERT_EQ(sent.fields.size(), 1u);
    EXPECT_EQ(sent.fields.begin()->first, MetadataField::title);
    // One notice for the track, although the edit was divided between server and store.
    EXPECT_EQ(dirty, QStringList{QStringLiteral("s track t1")});

    // The kept title is dropped: the source has the title now.
    EXPECT_EQ(keptNames(*store), (QStringList{QStringLiteral("t1.comment"), QStringLiteral("t1.genres")}));
    const std::optional<app::Kept> kept = store->kept(QStringLiteral("srv"), ItemKind::track, QStringLiteral("t1"));
    // Besides the values, the store records the track's file and a match key, which here equals
    // the title before the edit in lower case: "Song t1" gives "song t1".
    EXPECT_EQ(kept->file, QStringLiteral("/music/t1.flac"));
    EXPECT_EQ(kept->matchKey, QStringLiteral("song t1"));
}

TEST_F(KeptEditsTest, aRefusalOfTheSourceKeepsNothing) {
    // The server can take the title but not the bpm, so the bpm would be kept if the edit went
    // through. Nothing may be written to the store before the source has agreed.
    server->failOn(QStringLiteral("updateMetadata"), QStringLiteral("The server said no."));
    EXPECT_EQ(failureOf(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1")},
                                                       fields({{MetadataField::title, QStringLiteral("New")},
                                                               {MetadataField::bpm, ks::MetadataValue(qint64(99))}})))),
              QStringLiteral("The server said no."));
    EXPECT_TRUE(store->isEmpty());
    // No source is connected as x, so the edit fails by its id even though it names no field.
    EXPECT_EQ(failureOf(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("x~t1")}, {}))),
              QStringLiteral("No connected source for x~t1"));
}

TEST_F(KeptEditsTest, withoutAStoreTheWholeEditGoesToTheSource) {
    // This replaces the part from the fixture, so editsPart is not to be used in this test. The
    // fixture's store still exists and shows that nothing was written to it.
    combined.setEditsPart(std::make_unique<KeptEdits>(combined, nullptr));
    const QString failure = failureOf(combined.updateMetadata(
        editOf(ItemKind::track, {QStringLiteral("s~t1")}, fields({{MetadataField::genres, QStringList{QStringLiteral("Rock")}}}))));
    // Genres are not among the fields the server takes, but without a store they are sent anyway,
    // and the caller sees the server's own refusal.
    EXPECT_EQ(failure, QStringLiteral("This fake source cannot change the genres of an item."));
    EXPECT_TRUE(store->isEmpty());
}

// An album's artist follows under two conditions together: the edit names more than one artist,
// and all tracks of the album are to carry them. The first two edits each miss one condition.
TEST_F(KeptEditsTest, anAlbumArtistFollowsWhenAllItsTracksCreditTheNewArtists) {
    const ks::MetadataValues twoArtists = fields({{MetadataField::artist, QStringList{QStringLiteral("A"), QStringLiteral("B")}}});
    // One track of the album left out: it still credits A alone, so the album stays.
    runTask(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1")}, twoArtists)));
    EXPECT_TRUE(store->isEmpty());
    // One name never moves album artists.
    runTask(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1"), QStringLiteral("s~t2")},
                                           fields({{MetadataField::artist, QStringList{QStringLiteral("B")}}}))));
    EXPECT_TRUE(store->isEmpty());

    runTask(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1"), QStringLiteral("s~t2")}, twoArtists)));
    // The server cannot store album artists, so the album's is kept.
    const std::optional<app::Kept> album = store->kept(QStringLiteral("srv"), ItemKind::album, QStringLiteral("b1"));
    ASSERT_TRUE(album);
    // The store holds the names as a list; the album shows them joined as "A; B".
    EXPECT_EQ(album->names(MetadataField::albumArtist), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(runTask(combined.album(QStringLiteral("s~b1")))->artistName, QStringLiteral("A; B"));

    // A server that takes album artists gets the album's edit itself.
    store->update(QStringLiteral("srv"), ItemKind::album, {QStringLiteral("b1")}, {MetadataField::albumArtist}, {}, {});
    server->capabilities.editableFields[ItemKind::album] = {MetadataField::albumArtist};
    server->metadataEdits.clear();
    runTask(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1"), QStringLiteral("s~t2")}, twoArtists)));
    // The tracks' edit comes first and the album's second, so the album is looked for at index 1.
    ASSERT_EQ(server->metadataEdits.size(), 2);
    EXPECT_EQ(server->metadataEdits[1].kind, ItemKind::album);
    EXPECT_EQ(server->metadataEdits[1].ids, QStringList{QStringLiteral("b1")});
    // The album artist kept by the step before was dropped above, so an empty store means that
    // this edit kept nothing.
    EXPECT_TRUE(store->isEmpty());
}

TEST_F(KeptEditsTest, aKeptAlbumArtistOnEveryTrackIsKeptOnTheAlbumToo) {
    runTask(combined.updateMetadata(editOf(ItemKind::track, {QStringLiteral("s~t1"), QStringLiteral("s~t2")},
                                           fields({{MetadataField::albumArtist, QStringList{QStringLiteral(" Kim ")}}}))));
    // The server does not take album artists, so both tracks keep the name, and the album gets it
    // as well because no track is left out.
    EXPECT_EQ(keptNames(*store),
              (QStringList{QStringLiteral("b1.albumArtist"), QStringLiteral("t1.albumArtist"), QStringLiteral("t2.albumArtist")}));
    const QList<ks::Album> albums = runTask(combined.albums(std::nullopt));
    ASSERT_EQ(albums.size(), 1);
    // The spaces around " Kim " are gone by the time the album is shown.
    EXPECT_EQ(albums[0].artistName, QStringLiteral("Kim"));
}

TEST_F(KeptEditsTest, editsOfMadeUpArtistsGoWhollyToTheirOwnPath) {
    // One ordinary artist and one made-up id in the same edit: a single made-up id is enough to
    // send the whole edit the other way.
    const ks::MetadataEdit edit = editOf(ItemKind::artist, {QStringLiteral("s~r1"), QStringLiteral("s~@split:srv-lib:bo")},
                                         fields({{MetadataField::title, QStringLiteral("Bob")}}));
    // As long as no handler is set, such an edit fails and is not passed to the server.
    EXPECT_FALSE(failureOf(combined.updateMetadata(edit)).isEmpty());
    QList<ks::MetadataEdit> handed;
    editsPart->setMadeUpEdits([&handed](ks::MetadataEdit madeUp) -> QCoro::Task<void> {
        handed.append(madeUp);
        co_return;
    });
    runTask(combined.updateMetadata(edit));
    ASSERT_EQ(handed.size(), 1);
    // The handler receives the edit unchanged, with the "s~" still on its ids.
    EXPECT_EQ(handed[0], edit);
    EXPECT_TRUE(server->metadataEdits.isEmpty());
    EXPECT_TRUE(store->isEmpty());
}
