/*
 * Checks what CombinedBackend decides for single items and whole sources: where a new playlist
 * goes, which fields can be edited, which values and pictures are kept locally, and who can change
 * artwork. The fixture has a server tagged s, local folders tagged f and an opened source tagged
 * o. The first two share the ids p1 and t1, so the tag has to lead to the right one. Tests connect
 * the sources first and then attach in-memory stores for kept tags or photos. Those stores use
 * source ids such as srv, not tags, so the translation between the two is covered as well.
 */
#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using kstest::FakeBackend;
using kstest::failureOf;
using kstest::runTask;
using ks::MetadataField;

namespace {

class SourcesAndPlaylists : public testing::Test {
protected:
    SourcesAndPlaylists() {
        // The thumb is a key that belongs to the server and must come back tagged, whereas the
        // count and the smart flag must pass through unchanged.
        server->allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("Road"),
                                             .thumb = QStringLiteral("cover1"), .trackCount = 3, .smart = true}};
        folders->allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("Home")}};
        folders->allTracks = {kstest::trackIn(QStringLiteral("t1"), QStringLiteral("One"), folders->libraryList[0])};
        server->allTracks = {kstest::trackIn(QStringLiteral("t1"), QStringLiteral("One"), server->libraryList[0])};
    }
    // Not called by the constructor, because the test for new playlists starts with folders and no
    // server.
    void connect() { combined.setSources(folders.get(), {{QStringLiteral("s"), server.get()}}); }

    // The three sources are declared before combined, which holds bare pointers to them, and so
    // they are destroyed after it.
    std::unique_ptr<FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    std::unique_ptr<FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    FakeBackend opened{QStringLiteral("opened"), QStringLiteral("Opened")};
    CombinedBackend combined{&opened};
};

} // namespace

// Both playlists are called p1 at their source and must both come through, the server's first.
// Turning off the server's one library does not hold its playlist back, although the same setting
// keeps a source from being asked for its track total.
TEST_F(SourcesAndPlaylists, playlistsOfEverySourceAreTaggedInSourceOrder) {
    connect();
    combined.setOffLibraries({QStringLiteral("s~srv-lib")}); // playlists belong to no library
    const QList<ks::Playlist> playlists = runTask(combined.playlists());
    ASSERT_EQ(playlists.size(), 2);
    EXPECT_EQ(playlists[0].id, QStringLiteral("s~p1"));
    EXPECT_EQ(playlists[0].thumb, QStringLiteral("s~cover1"));
    EXPECT_EQ(playlists[0].trackCount, 3);
    EXPECT_TRUE(playlists[0].smart);
    EXPECT_EQ(playlists[1].id, QStringLiteral("f~p1"));
}

// The place is chosen in steps: the source of the given tracks, else the home tag passed as third
// argument, else the first server, else the folders. The source makes up the new id, so the checks
// look only at the two characters of its tag.
TEST_F(SourcesAndPlaylists, aNewPlaylistGoesToTheOnePlaceOfItsTracks) {
    // No tracks and no home: the first server, or the local folders without one.
    combined.setSources(folders.get(), {});
    EXPECT_EQ(runTask(combined.createPlaylist(QStringLiteral("A"), {})).id.left(2), QStringLiteral("f~"));
    connect();
    EXPECT_EQ(runTask(combined.createPlaylist(QStringLiteral("B"), {})).id.left(2), QStringLiteral("s~"));
    EXPECT_EQ(runTask(combined.createPlaylist(QStringLiteral("C"), {}, QStringLiteral("f"))).id.left(2), QStringLiteral("f~"));
    runTask(combined.createPlaylist(QStringLiteral("D"), {QStringLiteral("f~t1")}));
    // The source gets its own id: f~t1 was sent on as t1.
    EXPECT_EQ(folders->callsTo(QStringLiteral("createPlaylist")).last(), QStringLiteral("D, t1"));

    EXPECT_EQ(failureOf(combined.createPlaylist(QStringLiteral("E"), {QStringLiteral("s~t1"), QStringLiteral("f~t1")})),
              QStringLiteral("A playlist holds tracks from one place: these come from Home and your folders."));
    // A tag that nobody knows is an error and does not fall back to the first server, which would
    // be handed a track it does not have.
    EXPECT_EQ(failureOf(combined.createPlaylist(QStringLiteral("F"), {QStringLiteral("s3~t1")})),
              QStringLiteral("No connected source for a new playlist"));
    EXPECT_EQ(failureOf(combined.removeFromPlaylist(QStringLiteral("s3~p1"), QStringLiteral("s3~i1"))),
              QStringLiteral("No connected source for s3~p1"));
}

TEST_F(SourcesAndPlaylists, editableAndKeptFields) {
    connect();
    server->capabilities.editableFields[ks::ItemKind::track] = {MetadataField::title, MetadataField::artist};
    folders->capabilities.editableFields[ks::ItemKind::track] = {MetadataField::title, MetadataField::comment};
    opened.capabilities.editableFields[ks::ItemKind::track] = {MetadataField::rating};

    // For a kind of item as a whole, the fields of the server and the folders are joined. The
    // rating that the opened source takes is not part of it.
    EXPECT_EQ(combined.editableFields(ks::ItemKind::track),
              (ks::MetadataFieldSet{MetadataField::title, MetadataField::artist, MetadataField::comment}));
    // Without a kept-tags store, only what the source takes.
    EXPECT_EQ(combined.editableFieldsFor(QStringLiteral("s~t1"), ks::ItemKind::track),
              (ks::MetadataFieldSet{MetadataField::title, MetadataField::artist}));
    // This artist id is made up and not one the server knows. The server, whose tracks take the
    // artist field, accepts a new title for it; the folders, whose tracks do not, accept nothing.
    EXPECT_EQ(combined.sourceTakes(QStringLiteral("s~@split:l:ann"), ks::ItemKind::artist),
              ks::MetadataFieldSet{MetadataField::title});
    EXPECT_TRUE(combined.sourceTakes(QStringLiteral("f~@split:l:ann"), ks::ItemKind::artist).isEmpty());
    EXPECT_TRUE(combined.sourceTakes(QStringLiteral("s8~t1"), ks::ItemKind::track).isEmpty());

    kstest::MemoryKeptTags kept;
    combined.setKeptTags(&kept);
    // With a store attached, a field the server refuses can be kept locally, so comment and bpm
    // become editable here. The opened source gets no such widening: o~t1 below still takes its
    // rating and nothing else.
    const ks::MetadataFieldSet track = combined.editableFieldsFor(QStringLiteral("s~t1"), ks::ItemKind::track);
    EXPECT_EQ(track.size(), 21);
    EXPECT_TRUE(track.contains(MetadataField::comment) && track.contains(MetadataField::bpm));
    EXPECT_EQ(combined.editableFieldsFor(QStringLiteral("s~r1"), ks::ItemKind::artist),
              (ks::MetadataFieldSet{MetadataField::title, MetadataField::sortTitle, MetadataField::summary}));
    EXPECT_EQ(combined.editableFieldsFor(QStringLiteral("s~a1"), ks::ItemKind::album).size(), 13);
    EXPECT_EQ(combined.editableFieldsFor(QStringLiteral("o~t1"), ks::ItemKind::track),
              ks::MetadataFieldSet{MetadataField::rating});
    // Of the three ids only s~t1 is saved at its source: the folders do not take the artist field,
    // and s5 is not connected.
    EXPECT_EQ(app::savedOnSource(combined, ks::ItemKind::track,
                                     {QStringLiteral("s~t1"), QStringLiteral("f~t1"), QStringLiteral("s5~t1")},
                                     {MetadataField::artist}),
              QStringList{QStringLiteral("s~t1")});

    kept.keep(QStringLiteral("srv"), ks::ItemKind::track, QStringLiteral("t1"), QStringLiteral("bpm"), {QStringLiteral("120")});
    kept.keep(QStringLiteral("srv"), ks::ItemKind::album, QStringLiteral("a1"), QStringLiteral("title"), {QStringLiteral("X")});
    kept.keep(QStringLiteral("srv"), ks::ItemKind::album, QStringLiteral("a1"), QStringLiteral("label"), {QStringLiteral("L")});
    kept.keep(QStringLiteral("opened"), ks::ItemKind::track, QStringLiteral("t1"), QStringLiteral("bpm"), {QStringLiteral("1")});
    // A title kept for the album counts as a kept album field on its tracks, so t1 has bpm of its
    // own and album through a1. The album's label does not show on the track. Next, t2 has nothing
    // kept itself and still reports album.
    EXPECT_EQ(combined.keptFields(QStringLiteral("s~t1"), ks::ItemKind::track, QStringLiteral("s~a1")),
              (ks::MetadataFieldSet{MetadataField::bpm, MetadataField::album}));
    EXPECT_EQ(combined.keptFields(QStringLiteral("s~t2"), ks::ItemKind::track, QStringLiteral("s~a1")),
              ks::MetadataFieldSet{MetadataField::album});
    EXPECT_EQ(combined.keptFields(QStringLiteral("s~a1"), ks::ItemKind::album),
              (ks::MetadataFieldSet{MetadataField::title, MetadataField::label}));
    // Empty even though a value is stored under the id opened: kept values are not applied to the
    // opened source.
    EXPECT_TRUE(combined.keptFields(QStringLiteral("o~t1"), ks::ItemKind::track).isEmpty());
    EXPECT_TRUE(combined.keptFields(QStringLiteral("s4~t1"), ks::ItemKind::track).isEmpty());
}

TEST_F(SourcesAndPlaylists, keptMoodsOnceEachAndUseSourceDropsKeptValuesPerSource) {
    connect();
    kstest::MemoryKeptTags kept;
    combined.setKeptTags(&kept);
    kept.keep(QStringLiteral("srv"), ks::ItemKind::track, QStringLiteral("t1"), QStringLiteral("moods"),
              {QStringLiteral("Calm"), QStringLiteral("Dark")});
    kept.keep(QStringLiteral("fold"), ks::ItemKind::track, QStringLiteral("t1"), QStringLiteral("moods"),
              {QStringLiteral("calm"), QStringLiteral("Bright")});
    // Moods are compared without regard to case and the first spelling wins, so calm from the
    // folders adds nothing to Calm from the server.
    EXPECT_EQ(combined.keptMoods(), (QStringList{QStringLiteral("Calm"), QStringLiteral("Dark"), QStringLiteral("Bright")}));

    // The ids are grouped by source, so t1 and t2 of the server are dropped in one write although
    // f~t1 stands between them. The opened source, the unknown tag s9 and the untagged t3 cause no
    // write and no error.
    runTask(combined.useSource(ks::ItemKind::track,
                               {QStringLiteral("s~t1"), QStringLiteral("f~t1"), QStringLiteral("s~t2"),
                                QStringLiteral("o~t1"), QStringLiteral("s9~t1"), QStringLiteral("t3")},
                               {MetadataField::moods}));
    EXPECT_EQ(kept.writes, (QStringList{QStringLiteral("srv track t1,t2 drop moods keep "),
                                        QStringLiteral("fold track t1 drop moods keep ")}));
    EXPECT_TRUE(combined.keptMoods().isEmpty());
}

// An ordinary key is turned into an address by its source, with the tag removed. A key that starts
// with @photo: after the tag is looked up in the photos map under the source id, and gives a local
// file only if that source has that name.
TEST_F(SourcesAndPlaylists, artistPicturesKeptHereGetAnAddressOnlyWhenThePhotosMapHoldsThem) {
    connect();
    EXPECT_EQ(combined.imageUri(QStringLiteral("s~th1"), 300)->toString(), QStringLiteral("fake:/image/th1?size=300"));
    EXPECT_EQ(combined.imageUri(QString(), 300), std::nullopt);
    EXPECT_EQ(combined.imageUri(QStringLiteral("s6~th1"), 300), std::nullopt);
    EXPECT_EQ(combined.imageUri(QStringLiteral("s~@photo:1a2b~x.jpg"), 300), std::nullopt); // no photos in place

    kstest::MemoryPhotos photos;
    photos.fileNames[QStringLiteral("srv")] = {QStringLiteral("1a2b~x.jpg")};
    combined.setArtistPhotos(&photos);
    EXPECT_EQ(combined.imageUri(QStringLiteral("s~@photo:1a2b~x.jpg"), 300),
              QUrl::fromLocalFile(QStringLiteral("/photos/srv/1a2b~x.jpg")));
    // The map has none of these for the source named. The third starts with a name it does hold
    // but goes on after it, and the fourth has the right name under the folders, while the picture
    // is stored for the server.
    for (const QString& key : {QStringLiteral("s~@photo:../../x"), QStringLiteral("s~@photo:/etc/passwd"),
                               QStringLiteral("s~@photo:1a2b~x.jpg/../../y"), QStringLiteral("f~@photo:1a2b~x.jpg"),
                               QStringLiteral("s~@photo:")})
        EXPECT_EQ(combined.imageUri(key, 300), std::nullopt) << key.toStdString();
    // Neither the keys that gave an address nor those that gave none led to a recorded call on the
    // server.
    EXPECT_TRUE(server->calls().isEmpty());
}

// An ability comes from the source itself or, for artists, from pictures kept locally. The server
// sets album pictures but removes none, so s~a1 gives true and false; s~r1 has neither until
// photos are attached and then has both. The untagged x goes by what the sources can do together,
// and there attached photos do not make an artist picture settable.
TEST_F(SourcesAndPlaylists, artworkAbilitiesFallBackToPicturesKeptHere) {
    connect();
    server->capabilities.setsArtwork = {ks::ItemKind::album};
    folders->capabilities.removesArtwork = {ks::ItemKind::artist};
    struct Case {
        QString id;
        ks::ItemKind kind;
        bool photos;
        bool canSet;
        bool canRemove;
    };
    const std::vector<Case> cases{
        {QStringLiteral("s~a1"), ks::ItemKind::album, false, true, false},
        {QStringLiteral("s~r1"), ks::ItemKind::artist, false, false, false},
        {QStringLiteral("s~r1"), ks::ItemKind::artist, true, true, true},             // kept here
        {QStringLiteral("s~@split:l:ann"), ks::ItemKind::artist, true, true, true},  // made up
        {QStringLiteral("f~r1"), ks::ItemKind::artist, false, false, true},
        {QStringLiteral("x"), ks::ItemKind::album, false, true, false},               // the library as a whole
        {QStringLiteral("x"), ks::ItemKind::artist, true, false, true},
    };
    kstest::MemoryPhotos photos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString() + (c.photos ? " with photos" : ""));
        // The same combined backend serves all cases, so the photos are set or taken away in each
        // pass instead of being left from the one before.
        combined.setArtistPhotos(c.photos ? &photos : nullptr);
        EXPECT_EQ(app::canSetArtworkOf(combined, c.id, c.kind), c.canSet);
        EXPECT_EQ(app::canRemoveArtworkOf(combined, c.id, c.kind), c.canRemove);
    }
    EXPECT_EQ(&app::ownerFor(combined, QStringLiteral("s~a")), server.get());
    // Each owner is listed once, at its first appearance, so f~c adds nothing after f~a. An id
    // without a tag belongs to the combined backend itself.
    EXPECT_EQ(app::ownersFor(combined, {QStringLiteral("f~a"), QStringLiteral("x"), QStringLiteral("s~b"), QStringLiteral("f~c")}),
              (QList<ks::MusicBackend*>{folders.get(), &combined, server.get()}));
}
