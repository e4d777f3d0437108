// The editor's pages for each kind of item and what its file page tells of a track.
#include "app/core/combined/combined_backend.h"
#include "app/ui/info/metadata_editor_model.h"

#include "tests/support/fake_backend.h"

#include <gtest/gtest.h>

namespace {

using app::CombinedBackend;
using app::EditTarget;
using app::MetadataEditorModel;
using app::MetadataEditSession;
using ks::ItemKind;

// Puts the real combined library over one fake server and no folder source, so the models see
// tagged ids and capabilities as they would in the program, without files or a network.
class EditorPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.libraryList = {library};
        // The three kinds get the same single editable field, so the differences between their
        // pages come from the kind and the files or tracks, not from what the server allows.
        for (ItemKind kind : {ItemKind::track, ItemKind::album, ItemKind::artist})
            server.capabilities.editableFields[kind] = {ks::MetadataField::title};
        combined.setSources(nullptr, {{QStringLiteral("s"), &server}});
    }
    // The library holds a bare pointer to the fake server and lets go of it here, before either of
    // them is destroyed.
    void TearDown() override { combined.setSources(nullptr, {}); }

    // Ids seen through the combined library carry the tag of their source. The "s" here must be
    // the one used in setSources, or the item would belong to no known server.
    ks::Library taggedLibrary() const { return {CombinedBackend::tag(QStringLiteral("s"), library.id), library.name}; }
    // The raw name serves as both id and title, so track("t1") is titled "t1", and the file list
    // below relies on that. The track has no file.
    ks::Track track(const char* raw) const {
        ks::Track made;
        made.id = CombinedBackend::tag(QStringLiteral("s"), QString::fromUtf8(raw));
        made.title = QString::fromUtf8(raw);
        made.library = taggedLibrary();
        return made;
    }
    // The model takes ownership of the session, while the session only points to the fixture's
    // library, so a model must not outlive the test.
    std::unique_ptr<MetadataEditorModel> model(const EditTarget& target, const QList<EditTarget>& tracks = {}) {
        MetadataEditSession::Services services;
        services.library = &combined;
        return std::make_unique<MetadataEditorModel>(std::make_unique<MetadataEditSession>(services, target, tracks), QString());
    }
    // Flattens the rows of all sections into one map from label to value. Section titles and order
    // are lost, and of two rows with the same label the later one wins.
    static QVariantMap factsOf(const MetadataEditorModel& editor) {
        QVariantMap facts;
        for (const QVariant& section : editor.fileSections())
            for (const QVariant& row : section.toMap().value(QStringLiteral("rows")).toList())
                facts.insert(row.toMap().value(QStringLiteral("label")).toString(), row.toMap().value(QStringLiteral("value")));
        return facts;
    }

    ks::Library library{QStringLiteral("lib"), QStringLiteral("Music")};
    // Declared before combined, and so destroyed after it, because combined refers to it.
    kstest::FakeBackend server{QStringLiteral("jellyfin:1"), QStringLiteral("Home server")};
    CombinedBackend combined;
};

TEST_F(EditorPagesTest, eachKindHasItsPagesAndAnAlbumItsFilesOnlyWithFilesOrTracks) {
    ks::Album album;
    album.id = CombinedBackend::tag(QStringLiteral("s"), QStringLiteral("a1"));
    album.title = QStringLiteral("Cove");
    album.library = taggedLibrary();
    ks::Artist artist;
    artist.id = CombinedBackend::tag(QStringLiteral("s"), QStringLiteral("r1"));
    artist.name = QStringLiteral("Ann");
    artist.library = taggedLibrary();
    const QStringList trackPages{QStringLiteral("Details"), QStringLiteral("Artwork"), QStringLiteral("File")};
    EXPECT_EQ(model(EditTarget::ofTrack(track("t1")))->pages(), trackPages);
    // Without files or tracks there is nothing to list, so the album has no third page. The same
    // album with one track gets it below.
    EXPECT_EQ(model(EditTarget::ofAlbum(album))->pages(), (QStringList{QStringLiteral("Details"), QStringLiteral("Artwork")}));
    auto withTracks = model(EditTarget::ofAlbum(album), {EditTarget::ofTrack(track("t1"))});
    EXPECT_EQ(withTracks->pages(), (QStringList{QStringLiteral("Details"), QStringLiteral("Artwork"), QStringLiteral("Files")}));
    EXPECT_EQ(model(EditTarget::ofArtist(artist))->pages(), QStringList{QStringLiteral("Details")});

    // The same tab twice changes nothing; a page out of range neither.
    withTracks->goTo(2);
    // Pages are counted from zero: 2 is the third of Details, Artwork and Files. The 7 that
    // follows lies past the end and is ignored, not moved to the last page.
    EXPECT_EQ(withTracks->page(), QStringLiteral("files"));
    withTracks->goTo(7);
    EXPECT_EQ(withTracks->page(), QStringLiteral("files"));
    // A track without a file is listed by its title.
    EXPECT_EQ(withTracks->albumFiles().first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("t1"));
}

TEST_F(EditorPagesTest, theFilePageTellsTheTracksAudioAndLeavesOutWhatItLacks) {
    struct Case {
        std::optional<qint64> rate, depth, bitrate;
        QVariantMap facts;
    };
    // The first row has every value: 44100 Hz reads "44.1 kHz", while 96000 Hz in the second reads
    // "96 kHz" without a decimal. A bitrate or sample rate of 0 is treated like an unknown one, so
    // its row is left out instead of showing a zero.
    const std::vector<Case> cases{
        {44100, 16, 1411,
         {{QStringLiteral("Format"), QStringLiteral("FLAC")}, {QStringLiteral("Sample rate"), QStringLiteral("44.1 kHz")},
          {QStringLiteral("Bit depth"), QStringLiteral("16-bit")}, {QStringLiteral("Bitrate"), QStringLiteral("1411 kbps")},
          {QStringLiteral("Source"), QStringLiteral("Home server")}, {QStringLiteral("Duration"), QStringLiteral("3:05")}}},
        {96000, std::nullopt, 0,
         {{QStringLiteral("Format"), QStringLiteral("FLAC")}, {QStringLiteral("Sample rate"), QStringLiteral("96 kHz")},
          {QStringLiteral("Source"), QStringLiteral("Home server")}, {QStringLiteral("Duration"), QStringLiteral("3:05")}}},
        {0, std::nullopt, std::nullopt,
         {{QStringLiteral("Format"), QStringLiteral("FLAC")}, {QStringLiteral("Source"), QStringLiteral("Home server")},
          {QStringLiteral("Duration"), QStringLiteral("3:05")}}},
    };
    for (const Case& c : cases) {
        ks::Track made = track("t1");
        made.codec = QStringLiteral("flac");
        made.sampleRate = c.rate;
        made.bitDepth = c.depth;
        made.bitrate = c.bitrate;
        // 185 seconds are 3 minutes and 5 seconds, and the seconds are padded to two digits:
        // "3:05".
        made.duration = std::chrono::seconds(185);
        // Compares the whole map, so a row that should have been left out fails the test just as a
        // missing or wrong one does.
        EXPECT_EQ(factsOf(*model(EditTarget::ofTrack(made))), c.facts);
    }
}

} // namespace
