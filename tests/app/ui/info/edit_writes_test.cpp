// The editor's values written through the combined library to the real folder source: files made
// by the fixtures, scanned into a real library database, read back by mutagen.
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/ui/info/metadata_edit_session.h"

#include "tests/app/backends/local/local_writes_fixture.h"

namespace {

using app::EditTarget;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::soundOf;
using ks::MetadataField;

// Gives the first value stored under a key, or an empty string when the key is absent or its list
// is empty. The check comes first because indexing a const json object with a missing key is
// undefined. A tag that was lost therefore fails the caller's comparison with a readable
// difference.
std::string firstTag(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key) || all[key].empty()) return {};
    return all[key][0].get<std::string>();
}

class EditWritesTest : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        // KeptEdits is built with a reference to the library that then takes ownership of it, so
        // combined has to exist before this line.
        combined->setEditsPart(std::make_unique<app::KeptEdits>(*combined, nullptr));
    }
    void TearDown() override {
        // The library was given a bare pointer to the fixture's source, so it lets go of it before
        // the base class tears down its part.
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::LocalWritesTest::TearDown();
    }

    // Joins the folder source alone, with no servers. Both tests add their files first and ask the
    // library for albums or tracks only after this call.
    void scanned() { combined->setSources(source.get(), {}); }

    ks::Album albumTitled(const QString& title) {
        for (const ks::Album& album : runTask(combined->albums(std::nullopt)))
            if (album.title == title) return album;
        // ASSERT macros cannot be used in a function that returns a value, so a missing album is
        // recorded as a failure and the caller goes on with a default one.
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }

    // The session gets a bare library pointer and a callback that captures the fixture. The tests
    // keep the editor in a local variable, so it is gone before TearDown resets the library.
    std::unique_ptr<app::MetadataEditSession> editorOn(const EditTarget& target, const QList<EditTarget>& tracks = {}) {
        app::MetadataEditSession::Services services;
        services.library = combined.get();
        services.announce = [this](const QSet<QString>& ids) { announced.append(ids); };
        return std::make_unique<app::MetadataEditSession>(services, target, tracks);
    }

    std::unique_ptr<app::CombinedBackend> combined;
    // Holds one set of ids per announcement, so comparing the whole list checks how often the
    // editor announced as well as what.
    QList<QSet<QString>> announced;
};

TEST_F(EditWritesTest, anAlbumRenamedInFlacMp3AndM4aFilesKeepsTheFramesTheEditorDoesNotKnow) {
    struct Case {
        AudioFormat format;
        const char* album;
        kstest::TagValues raw;
        std::string albumKey;
        std::string unknownKey;
    };
    // The same album title lives under ALBUM in FLAC, TALB in ID3 and the ©alb atom in MP4, and
    // each file also carries a MYSTERY tag in its format's own spelling.
    const std::vector<Case> cases{
        {AudioFormat::Flac, "Flac Old", {{"MYSTERY", {"kept"}}}, "ALBUM", "MYSTERY"},
        {AudioFormat::Mp3, "Mp3 Old", {{"TXXX:MYSTERY", {"kept"}}}, "TALB", "TXXX:MYSTERY"},
        {AudioFormat::M4aAac, "M4a Old", {{"----:com.apple.iTunes:MYSTERY", {"kept"}}}, "\u00a9alb",
         "----:com.apple.iTunes:MYSTERY"},
    };
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    for (const Case& c : cases)
        files.push_back({QStringLiteral("%1/1%2").arg(QString::fromUtf8(c.album), kstest::extensionOf(c.format)),
                         soundOf(c.format,
                                 {{"album", {c.album}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}}, {"title", {"One"}},
                                  {"genre", {"Rock"}}},
                                 c.raw)});
    // The loop below pairs paths[i] with cases[i], so the files must stay in the order of the
    // cases.
    const QStringList paths = addMusic(files);
    scanned();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString old = QString::fromUtf8(cases[i].album);
        const QString renamed = old + QStringLiteral(" Renamed");
        const auto editor = editorOn(EditTarget::ofAlbum(albumTitled(old)));
        editor->setText(MetadataField::title, renamed);
        // The folder source writes the files: a renamed album closes the editor.
        EXPECT_TRUE(runTask(editor->save(), std::chrono::seconds(30))) << old.toStdString();
        // An assertion rather than an expectation, because the next line dereferences the changes.
        ASSERT_TRUE(editor->savedChanges().has_value());
        EXPECT_EQ(ks::fieldEntry(*editor->savedChanges(), MetadataField::title)->value(), ks::MetadataValue(renamed));
        // Reads the tags from the file itself, so a rename that reached only the library's
        // database would fail here.
        const nlohmann::json tags = kstest::readTagsIndependently(paths[int(i)]);
        EXPECT_EQ(firstTag(tags, cases[i].albumKey), renamed.toStdString());
        EXPECT_EQ(firstTag(tags, cases[i].unknownKey), "kept") << cases[i].unknownKey;
    }
}

TEST_F(EditWritesTest, aTrackWithoutNumbersTakesThemAndTheYearFromItsPathAndTheSaveWritesThem) {
    // The file has no tag but MYSTERY, so its numbers can come only from the path: 1999 is the
    // year, CD2 gives disc 2 and 03 gives track 3.
    const QStringList paths =
        addMusic({{QStringLiteral("1999 - Night/CD2/03 - Low Hum.flac"), soundOf(AudioFormat::Flac, {}, {{"MYSTERY", {"kept"}}})}});
    scanned();
    const QList<ks::Track> all = runTask(combined->tracks(std::nullopt));
    ASSERT_EQ(all.size(), 1);
    const EditTarget target = EditTarget::ofTrack(all.first());
    ASSERT_TRUE(target.file.has_value());
    const auto editor = editorOn(target);
    EXPECT_EQ(editor->text(MetadataField::trackNumber), QStringLiteral("3"));
    // The title and album the scan gave the file are its own: they are not filled.
    EXPECT_EQ(editor->text(MetadataField::title), target.name);
    EXPECT_FALSE(editor->changed(MetadataField::album));
    // A number filled in from the path counts as a change although nobody typed it, which is why
    // the save writes it.
    EXPECT_TRUE(editor->changed(MetadataField::trackNumber));
    editor->setText(MetadataField::genres, QStringLiteral("Jazz; Blues"));
    // Unlike the renamed album, whose save gives true and closes the editor, this save gives
    // false. The editor stays open, with no error and no changes left to save.
    EXPECT_FALSE(runTask(editor->save(), std::chrono::seconds(30)));
    EXPECT_EQ(editor->error(), std::nullopt);
    EXPECT_EQ(editor->changeCount(), 0);
    EXPECT_EQ(announced, (QList<QSet<QString>>{{target.id}}));
    const nlohmann::json tags = kstest::readTagsIndependently(paths.first());
    EXPECT_EQ(firstTag(tags, "TRACKNUMBER"), "3");
    EXPECT_EQ(firstTag(tags, "DISCNUMBER"), "2");
    EXPECT_EQ(firstTag(tags, "DATE"), "1999");
    // The semicolon in the typed text separates values: "Jazz; Blues" ends up as two GENRE
    // entries, without the space after the semicolon.
    EXPECT_EQ(tags["tags"]["GENRE"], (nlohmann::json{"Jazz", "Blues"}));
    EXPECT_EQ(firstTag(tags, "MYSTERY"), "kept");
}

} // namespace
