// The editor's pictures: files chosen or dropped for the cover or photo are checked by their
// extension, read, normalised on a worker and held until saved; the removal asks first and says
// where the picture comes out of.
#include "app/core/combined/combined_backend.h"
#include "app/state/artist_backgrounds.h"
#include "app/ui/info/metadata_edit_session.h"
#include "app/ui/info/metadata_editor_model.h"
#include "app/ui/info/pending_picture.h"

#include "tests/support/fake_backend.h"
#include "tests/support/named_pipe.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

using app::CombinedBackend;
using app::EditTarget;
using app::MetadataEditSession;
using app::PendingPicture;
using ks::ItemKind;

// Encodes a plain one-colour image in memory, so the tests need no picture files on disk. The
// writer picks its encoder from `format`, whatever name the bytes are later saved under, which
// lets a test put PNG bytes behind a .gif name. A format that cannot be written fails the
// expectation and names itself, but the function still returns what it has, so a caller that
// depends on the bytes checks them.
QByteArray pictureOf(const char* format, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    EXPECT_TRUE(writer.write(picture)) << format;
    return bytes;
}

// Each test edits items of one fake server that sits behind the combined backend under the tag
// "s". The editor therefore sees tagged ids and tagged libraries, while the server's own records
// hold raw ones.
class EditorPicturesTest : public ::testing::Test {
protected:
    // Albums can have their artwork set and removed, artists only set, and tracks are in neither
    // set. Tests change these capabilities before they open a session when they need a source that
    // can do less.
    void SetUp() override {
        server.libraryList = {library};
        server.capabilities.editableFields[ItemKind::track] = {ks::MetadataField::title};
        server.capabilities.editableFields[ItemKind::album] = {ks::MetadataField::title};
        server.capabilities.setsArtwork = {ItemKind::album, ItemKind::artist};
        server.capabilities.removesArtwork = {ItemKind::album};
        combined.setSources(nullptr, {{QStringLiteral("s"), &server}});
    }
    // The combined backend holds a plain pointer to the server, so it lets go of it here while
    // both still exist.
    void TearDown() override { combined.setSources(nullptr, {}); }

    static QString id(const char* raw) { return CombinedBackend::tag(QStringLiteral("s"), QString::fromUtf8(raw)); }
    ks::Library taggedLibrary() const { return {CombinedBackend::tag(QStringLiteral("s"), library.id), library.name}; }

    // With no album id the track has no album whose cover could be changed; this flag is the only
    // difference between the two targets.
    EditTarget trackOnAlbum(bool withAlbum) {
        ks::Track made;
        made.id = id("t1");
        made.title = QStringLiteral("Song");
        if (withAlbum) made.albumId = id("a1");
        made.library = taggedLibrary();
        return EditTarget::ofTrack(made);
    }
    EditTarget album() {
        ks::Album made;
        made.id = id("a1");
        made.title = QStringLiteral("Cove");
        made.thumb = QStringLiteral("a1-cover");
        made.library = taggedLibrary();
        return EditTarget::ofAlbum(made);
    }

    // The question never reaches a dialog: `ask` records its three texts and returns `answer`.
    // That member is read when the question is asked, not when the session is made, so a test can
    // refuse and then accept within one session.
    std::unique_ptr<MetadataEditSession> session(const EditTarget& target) {
        MetadataEditSession::Services services;
        services.library = &combined;
        services.ask = [this](QString title, QString text, QString primary) -> QCoro::Task<bool> {
            asked.append({title, text, primary});
            co_return answer;
        };
        return std::make_unique<MetadataEditSession>(services, target);
    }
    // The QFile closes as the function returns, so the bytes are on disk before the caller passes
    // the path on. Writing the same name again replaces the earlier content.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    ks::Library library{QStringLiteral("lib"), QStringLiteral("Music")};
    kstest::FakeBackend server{QStringLiteral("jellyfin:1"), QStringLiteral("Home server")};
    CombinedBackend combined;
    QList<QStringList> asked;
    // Starts as a refusal, so nothing that asks first can go ahead until a test sets this to true.
    bool answer = false;
};

// Covers the whole intake of a cover: the name decides whether the file is considered, the content
// decides whether it is taken, and the bytes held afterwards may be in another format than the
// file.
TEST_F(EditorPicturesTest, aChosenFileIsCheckedByItsExtensionThenReadAndNormalised) {
    const QByteArray webp = pictureOf("webp", {64, 48});
    ASSERT_FALSE(webp.isEmpty());
    const QByteArray png = pictureOf("png", {20, 10});
    struct Case {
        QString name;
        QByteArray bytes;
        QString error;   // empty: taken
        QString format;  // of the pending bytes when taken
    };
    // Each refusal isolates one check. moving.gif holds a valid PNG, so only its extension can
    // turn it away; noise.jpeg has an accepted extension, so only decoding can. COVER.PNG shows
    // that the extension is compared without regard to case.
    const std::vector<Case> cases{
        {QStringLiteral("cover.webp"), webp, {}, QStringLiteral("jpeg")},
        {QStringLiteral("COVER.PNG"), png, {}, QStringLiteral("png")},
        // A picture of another format behind a .jpg name is decoded and stored as a JPEG.
        {QStringLiteral("odd.jpg"), pictureOf("bmp", {8, 8}), {}, QStringLiteral("jpeg")},
        {QStringLiteral("moving.gif"), pictureOf("png", {4, 4}), QStringLiteral("Use a JPG, PNG or WebP image for artwork."), {}},
        {QStringLiteral("noise.jpeg"), QByteArray("no picture in here"), QStringLiteral("That file is not an image Kestrand can read."), {}},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps the error or pending picture of one file from showing
        // up in the next.
        auto editor = session(album());
        ASSERT_TRUE(editor->canSetArt());
        kstest::runTask(editor->useArtFile(file(c.name, c.bytes)));
        EXPECT_FALSE(editor->art().busy);
        EXPECT_EQ(editor->error().value_or(QString()), c.error) << c.name.toStdString();
        EXPECT_EQ(editor->artChanged(), c.error.isEmpty()) << c.name.toStdString();
        // A refused file leaves no new art, so the checks below, which dereference it, apply to
        // taken files only.
        if (!c.error.isEmpty()) continue;
        // The buffer carries no file name, so the reader has to recognise the format from the
        // bytes themselves. For cover.webp it finds "jpeg", which proves the picture was converted
        // and not just relabelled.
        QBuffer in;
        in.setData(*editor->newArt());
        EXPECT_EQ(QImageReader(&in).format(), c.format.toLatin1()) << c.name.toStdString();
        EXPECT_TRUE(editor->currentArt().startsWith(QStringLiteral("data:image/"))) << c.name.toStdString();
    }

    // A named pipe under a picture's name is refused unopened, with a sentence.
    const kstest::NamedPipe pipe(dir.filePath(QStringLiteral("pipe.png")));
    // The pipe's name ends in .png, so it passes the extension check and is refused for what it
    // is. Opening a pipe for reading can block until someone writes to it, which is why the test
    // also checks that it was never opened.
    auto piped = session(album());
    kstest::runTask(piped->useArtFile(pipe.path()));
    EXPECT_EQ(piped->error(), QStringLiteral("Could not read the image: \u201cpipe.png\u201d is a named pipe, not a file, so it "
                                             "was not read."));
    EXPECT_FALSE(piped->artChanged() || pipe.wasOpened());

    // The model describes the pending bytes, not the chosen file: a 64 by 48 WebP keeps its size
    // but is reported as JPEG. The session moves into the model, so `editor` is empty from then
    // on.
    auto editor = session(album());
    kstest::runTask(editor->useArtFile(file(QStringLiteral("cover.webp"), webp)));
    app::MetadataEditorModel model(std::move(editor), QString());
    EXPECT_EQ(model.artDetail(), QStringLiteral("64 × 48  ·  JPEG"));
    EXPECT_EQ(model.artNote(), QStringLiteral("New, saved with your changes"));
    EXPECT_EQ(model.changeCount(), 1);
}

// A failed second choice must not cost the user the first one: the error is set, yet the pending
// picture stays as it was.
TEST_F(EditorPicturesTest, aFileThatCannotBeReadKeepsThePendingPictureAndSaysWhy) {
    auto editor = session(album());
    const QByteArray png = pictureOf("png", {20, 10});
    kstest::runTask(editor->useArtFile(file(QStringLiteral("first.png"), png)));
    // The PNG is held byte for byte, without being encoded again, so the same bytes can be
    // compared after the failure.
    ASSERT_EQ(editor->newArt(), png);
    // This path was never written, so the extension is fine and the read itself fails.
    kstest::runTask(editor->useArtFile(dir.filePath(QStringLiteral("gone.png"))));
    // Only the opening of the sentence is fixed here; the reason after it is left open.
    EXPECT_TRUE(editor->error().value_or(QString()).startsWith(QStringLiteral("Could not read the image: ")))
        << editor->error().value_or(QString()).toStdString();
    EXPECT_EQ(editor->newArt(), png);
}

TEST_F(EditorPicturesTest, aTrackWithoutAnAlbumOrACoverItsSourceCannotSetTakesNoPicture) {
    auto lonely = session(trackOnAlbum(false));
    EXPECT_FALSE(lonely->canSetArt());
    // The file is offered although `canSetArt()` is false, which shows that `useArtFile` keeps the
    // rule itself and does not rely on its caller to have asked.
    kstest::runTask(lonely->useArtFile(file(QStringLiteral("c.png"), pictureOf("png", {4, 4}))));
    EXPECT_FALSE(lonely->artChanged());

    // Here the track does have an album, so the empty capability is what blocks the picture. It is
    // cleared before the session is made.
    server.capabilities.setsArtwork.clear();
    auto fixed = session(trackOnAlbum(true));
    EXPECT_FALSE(fixed->canSetArt());
    const app::MetadataEditorModel model(std::move(fixed), QString());
    EXPECT_EQ(model.artNote(), QString());
    EXPECT_EQ(model.artTitle(), QStringLiteral("Album cover"));
}

// The question has to name the place the picture leaves: the server by its display name, or the
// index and the files' tags when the source writes tags.
TEST_F(EditorPicturesTest, removingTheCoverAsksAndNamesWhereItComesOutOf) {
    struct Case {
        bool writesTags;
        QString text;
    };
    const std::vector<Case> cases{
        {false, QStringLiteral("It comes out of Home server when you save.")},
        {true, QStringLiteral("It comes out of the library index and the tags of every track on this album when you save.")},
    };
    for (const Case& c : cases) {
        server.capabilities.writesTags = c.writesTags;
        // Emptied for each case so that `asked[0]` is this case's first question; the second call
        // below adds another one after it.
        asked.clear();
        auto editor = session(album());
        // The same session is refused first and then accepted. The refusal must leave nothing
        // pending, and the acceptance marks the art as removed without saving it.
        answer = false;
        kstest::runTask(editor->confirmRemoveArt());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], (QStringList{QStringLiteral("Remove the artwork?"), c.text, QStringLiteral("Remove")}));
        EXPECT_FALSE(editor->artChanged());
        answer = true;
        kstest::runTask(editor->confirmRemoveArt());
        EXPECT_TRUE(editor->art().removed);
        // A pending removal shows an empty address at once, not the cover the source still has.
        EXPECT_EQ(editor->currentArt(), QString());
    }
}

TEST_F(EditorPicturesTest, aSavedPictureStaysShownAndARevertedOneGivesBackTheSourcesCover) {
    auto editor = session(album());
    // Taken before any change, so the reverted state can be compared with what the source gave.
    const QString sources = editor->currentArt();
    const QByteArray png = pictureOf("png", {20, 10});
    kstest::runTask(editor->useArtFile(file(QStringLiteral("new.png"), png)));
    editor->revertArt();
    EXPECT_EQ(editor->currentArt(), sources);

    kstest::runTask(editor->useArtFile(file(QStringLiteral("new.png"), png)));
    kstest::runTask(editor->save());
    // Exactly one edit arrives although the file was chosen twice: the reverted choice was never
    // sent.
    ASSERT_EQ(server.artworkEdits.size(), 1);
    EXPECT_EQ(server.artworkEdits[0].bytes, png);
    EXPECT_FALSE(editor->artChanged());
    // The source may still serve the old picture: the saved one is what the editor shows.
    EXPECT_EQ(editor->currentArt(), PendingPicture::addressOf(png));
}

// Follows one artist's background through three sessions. They share only the services, so what
// the second and third find must have been left by an earlier save.
TEST_F(EditorPicturesTest, anArtistsBackgroundIsReadOnceSetFromAFileAndRemovedAfterAsking) {
    // The store asks this function for its folder, which lies in the test's temporary directory,
    // so no real application data is touched.
    app::ArtistBackgrounds backgrounds([this] { return dir.filePath(QStringLiteral("support")); });
    ks::Artist made;
    made.id = id("r1");
    made.name = QStringLiteral("Ann");
    made.library = taggedLibrary();
    MetadataEditSession::Services services;
    services.library = &combined;
    services.backgrounds = &backgrounds;
    services.ask = [this](QString title, QString text, QString primary) -> QCoro::Task<bool> {
        asked.append({title, text, primary});
        co_return answer;
    };
    // Captures by reference and builds a new session on each call, like closing and reopening the
    // editor.
    const auto open = [&] { return std::make_unique<MetadataEditSession>(services, EditTarget::ofArtist(made)); };

    auto editor = open();
    ASSERT_TRUE(editor->editsBackground());
    kstest::runTask(editor->readBackground());
    // Read and absent are separate facts: the read has finished, and it found no background, so
    // there is nothing to remove either.
    EXPECT_TRUE(editor->backgroundRead());
    EXPECT_FALSE(editor->backgroundAddress().has_value());
    EXPECT_FALSE(editor->backgroundRemovable());
    // Valid PNG bytes under a .gif name again, so the extension alone causes the refusal; the
    // message speaks of the background where the cover's speaks of artwork.
    kstest::runTask(editor->useBackgroundFile(file(QStringLiteral("wide.gif"), pictureOf("png", {8, 4}))));
    EXPECT_EQ(editor->error(), QStringLiteral("Use a JPG, PNG or WebP image for the background."));
    const QByteArray wide = pictureOf("png", {80, 20});
    kstest::runTask(editor->useBackgroundFile(file(QStringLiteral("wide.png"), wide)));
    EXPECT_EQ(editor->background().bytes, wide);
    // Removing a background that is only pending drops it without asking.
    kstest::runTask(editor->confirmRemoveBackground());
    // `answer` is still false here, so had a question been asked, the pending picture would have
    // stayed.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(editor->backgroundChanged());
    kstest::runTask(editor->useBackgroundFile(file(QStringLiteral("wide.png"), wide)));
    kstest::runTask(editor->save());
    EXPECT_FALSE(editor->backgroundChanged());

    // Opened again, the artist's own background is found and may go, after the question.
    auto again = open();
    kstest::runTask(again->readBackground());
    ASSERT_TRUE(again->backgroundAddress().has_value());
    EXPECT_TRUE(again->backgroundRemovable());
    answer = true;
    kstest::runTask(again->confirmRemoveBackground());
    // One question in the whole test: the earlier removal of the pending picture added none.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first(), QStringLiteral("Remove the background?"));
    EXPECT_TRUE(again->background().removed);
    // Accepting the question only marks the background; it goes with this save, which the third
    // session confirms by finding nothing.
    kstest::runTask(again->save());
    auto third = open();
    kstest::runTask(third->readBackground());
    EXPECT_FALSE(third->backgroundAddress().has_value());
}

} // namespace
