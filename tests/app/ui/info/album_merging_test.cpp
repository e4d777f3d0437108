// Merging same-titled albums: the confirmation in a real window over the real folder source, whose
// merge writes "Various Artists" and the compilation flag into the files (read back by mutagen)
// and merges an Ogg track in the library only; the texts of the notes and lines; a Plex server
// played on 127.0.0.1 for its own consequences; a source that cannot merge, and a failing merge.
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_search.h"
#include "app/core/kept/kept_edits.h"
#include "app/ui/info/album_merging.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/album/same_titled_albums.h"
#include "app/ui/library/common/quick_library_dialogs.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/app_qml_plugin.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>

namespace {

using app::AlbumMerging;
using kstest::AudioFormat;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;

// The dialogs need a real window to open in. SetUp looks up the item by its objectName "anchor"
// and hands it to QuickLibraryDialogs, so that name must match the lookup there.
const QString mergeScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 640
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// First value of one tag in a file's dump, or an empty string when the key is absent or its list
// is empty. The contains() check has to come first: operator[] on a const json object must not be
// given a missing key. A lost tag therefore shows up as a plain string mismatch.
std::string mergedTag(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key) || all[key].empty()) return {};
    return all[key][0].get<std::string>();
}

// The title is fixed to "Harbour", so albums built here differ only in id, artist, year and track
// count. A year or count left at nullopt is left out of the album's line.
ks::Album albumOf(const QString& id, const QString& artist, std::optional<qint64> year = std::nullopt,
                  std::optional<qint64> tracks = std::nullopt) {
    ks::Album album;
    album.id = id;
    album.title = QStringLiteral("Harbour");
    album.artistName = artist;
    album.year = year;
    album.trackCount = tracks;
    return album;
}

// Calls the static text functions directly, without a window or a source.
TEST(AlbumMergingTexts, notesLinesAndDescriptions) {
    struct Case {
        const char* name;
        // The order here is the reverse of the AlbumMerge initialiser below, which takes
        // libraryOnly before notWritten. Both are qint64, so swapping them compiles and only the
        // texts would show it.
        qint64 notWritten, libraryOnly;
        QString report;
    };
    // The report quotes this message after the colon, and only for tracks that could not be
    // written; the library-only sentence gives its own reason.
    const std::exception_ptr refused = std::make_exception_ptr(ks::Error(QStringLiteral("The file is read-only")));
    const Case cases[] = {
        {"nothing to say", 0, 0, ""},
        {"one of each, failed first", 1, 3,
         "1 track could not be written, so it stays on its album: The file is read-only. 3 tracks are merged in this "
         "library only: their files cannot take an album artist, so other players still show them apart."},
        {"several failed", 2, 0, "2 tracks could not be written, so they stay on their albums: The file is read-only."},
        {"one library-only", 0, 1,
         "1 track is merged in this library only: its file cannot take an album artist, so other players still show it apart."},
    };
    for (const Case& c : cases) {
        // The exception goes in only when notWritten is above zero, so the library-only case also
        // covers a merge that carries no error.
        const ks::AlbumMerge merge{QStringLiteral("f~b1"), c.libraryOnly, c.notWritten, c.notWritten ? refused : nullptr};
        EXPECT_EQ(AlbumMerging::report(merge), c.report) << c.name;
    }

    QList<ks::Album> others;
    // i runs from 2 to 8, which makes seven others and eight albums together with the page's own.
    for (int i = 2; i <= 8; ++i) others.append(albumOf(QStringLiteral("f~b%1").arg(i), QStringLiteral("Artist %1").arg(i)));
    // Eight albums give seven lines: the page's album, Artist 2 to Artist 6, and a last line
    // counting Artist 7 and Artist 8 as "2 more". That puts Artist 6 at index 5. The spaces around
    // " Ann " are trimmed.
    const QStringList lines = AlbumMerging::lines(albumOf(QStringLiteral("f~b1"), QStringLiteral(" Ann "), 1999, 12), others);
    EXPECT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.first(), QStringLiteral("· Ann · 1999 · 12 tracks"));
    EXPECT_EQ(lines[5], QStringLiteral("· Artist 6"));
    EXPECT_EQ(lines.last(), QStringLiteral("· and 2 more"));
    // A blank artist becomes "No artist", the missing year leaves no empty separator behind, and a
    // count of 1 takes the singular.
    EXPECT_EQ(AlbumMerging::described(albumOf(QStringLiteral("x"), QStringLiteral(" "), std::nullopt, 1)),
              QStringLiteral("No artist · 1 track"));
}

// Wires MetadataEditors to a combined library and to dialogs in a test window, and records what
// comes back through its services and callbacks. The parts refer to one another by reference or
// raw pointer, so the order in SetUp and TearDown matters.
class AlbumMergingTest : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        combined->setEditsPart(std::make_unique<app::KeptEdits>(*combined, nullptr));
        views = std::make_unique<app::CombinedArtistViews>(*combined);
        // The searcher is built on *views but owned by combined, so views has to stay alive until
        // the search part is taken out again.
        combined->setSearchPart(std::make_unique<app::CombinedSearcher>(*combined, *views));
        view = std::make_unique<QmlScene>(mergeScene, QSize(900, 640));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        // These lambdas read the members at the time they are called. They must therefore not
        // outlive the fixture's members, which is why TearDown drops editors first.
        app::MetadataEditors::Services services;
        services.library = [this] { return combined.get(); };
        services.reloadAll = [this] { ++reloads; };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        services.tell = [this](const QString& text) { told.append(text); };
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    // Takes things down from the user to the used: editors calls into dialogs and combined, and
    // dialogs was given an item of view. The search part leaves combined before the views it
    // refers to, and combined gives up its sources before close() ends the folder source's setup.
    void TearDown() override {
        editors.reset();
        dialogs.reset();
        view.reset();
        combined->setSources(nullptr, {});
        combined->setSearchPart(nullptr);
        views.reset();
        combined.reset();
        close();
    }

    // Starts the merge as a page would and does not wait for its end. The first callback delivers
    // the id of the album merged into, the second reports when the work starts and stops.
    void merge(const ks::Album& album, const QList<ks::Album>& others) {
        editors->mergeAlbums(
            album, others, [this](const QString& id) { mergedInto = id; }, [this](bool running) { merging.append(running); });
    }
    // Waits until the newest dialog content is fully opaque and the named item exists. Checking
    // the name alone would let press() click while the dialog is still fading in.
    bool dialogShown(const QString& name) {
        return runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(name);
        });
    }
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        // ASSERT leaves only this helper, not the test that called it, so a missing button is
        // recorded as a fatal failure and the calling test runs on.
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    QStringList shownLines() {
        QStringList lines;
        for (QQuickItem* line : view->items(QStringLiteral("mergeLine"))) lines.append(line->property("text").toString());
        return lines;
    }
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->save(name);
    }

    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<app::CombinedArtistViews> views;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    int reloads = 0;
    QStringList told;
    // Stays nullopt until the callback runs, which tells "never called" apart from "called with an
    // empty id".
    std::optional<QString> mergedInto;
    // Keeps the calls in order, so {true, false} proves that the running state was switched on
    // once and off again once.
    QList<bool> merging;
};

TEST_F(AlbumMergingTest, threeSameTitledLocalAlbumsBecomeOneInTheFilesAndTheLibrary) {
    // Three formats, because each takes the merge differently. The FLAC title "harbour " differs
    // in case and a trailing space and must still match. The MYSTERY tags belong to no field the
    // merge sets, so they show whether a write keeps what it does not know.
    const QStringList paths = addMusic(
        {{QStringLiteral("Ann/Harbour/1.mp3"),
          soundOf(AudioFormat::Mp3, {{"album", {"Harbour"}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}}, {"title", {"One"}}},
                  {{"TXXX:MYSTERY", {"kept"}}})},
         {QStringLiteral("Bo/Harbour/2.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"harbour "}}, {"albumartist", {"Bo"}}, {"artist", {"Bo"}}, {"title", {"Two"}}},
                  {{"MYSTERY", {"kept"}}})},
         {QStringLiteral("Cy/Harbour/3.ogg"),
          soundOf(AudioFormat::OggVorbis, {{"album", {"Harbour"}}, {"albumartist", {"Cy"}}, {"artist", {"Cy"}}, {"title", {"Three"}}})},
         {QStringLiteral("Dee/Harbour (Deluxe)/4.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Harbour (Deluxe)"}}, {"albumartist", {"Dee"}}, {"title", {"Four"}}})}});
    combined->setSources(source.get(), {});
    std::optional<ks::Album> page;
    // The page is picked by artist, so the test does not depend on the order in which the library
    // returns its albums.
    for (const ks::Album& album : runTask(combined->albums(std::nullopt)))
        if (album.artistName == QStringLiteral("Ann")) page = album;
    ASSERT_TRUE(page);
    const QList<ks::Album> others = runTask(app::sameTitledAlbums(combined.get(), *page));
    ASSERT_EQ(others.size(), 2) << "the deluxe edition is another title";
    EXPECT_EQ(app::sameTitledLine(*page, others), QStringLiteral("2 more albums called Harbour, by Bo and Cy"));

    merge(*page, others);
    ASSERT_TRUE(dialogShown(QStringLiteral("mergeAlbumsDialog")));
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Merge into one album?"));
    EXPECT_EQ(textOf(QStringLiteral("mergeConsequences")),
              QStringLiteral("The 3 albums called Harbour become one. This writes Various Artists as the album artist, and "
                             "Harbour as the album, into the tags of every one of their tracks."));
    // The page's own album plus the two others, with the page's album listed first.
    EXPECT_EQ(shownLines().size(), 3);
    EXPECT_TRUE(shownLines().first().startsWith(QStringLiteral("· Ann"))) << shownLines().first().toStdString();
    saveScreen(QStringLiteral("merge_albums_local"));
    press(QStringLiteral("mergeConfirm"));
    // Real files are rewritten here, hence the long limit. The checks that follow do not wait
    // again, so the running state, the note and the merged id must have arrived by the time the
    // reload is seen.
    ASSERT_TRUE(runUntil([&] { return reloads > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(merging, (QList<bool>{true, false}));
    ASSERT_TRUE(mergedInto);
    EXPECT_EQ(told, QStringList{QStringLiteral("1 track is merged in this library only: its file cannot take an album "
                                               "artist, so other players still show it apart.")});

    // Only the MP3 and the FLAC are read back, in the order of paths. Index 0 therefore uses ID3
    // frame names such as TPE2 and TCMP, index 1 the Vorbis comment names ALBUMARTIST and
    // COMPILATION.
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths.mid(0, 2));
    EXPECT_EQ(mergedTag(tags[0], "TPE2"), "Various Artists");
    EXPECT_EQ(mergedTag(tags[0], "TCMP"), "1");
    EXPECT_EQ(mergedTag(tags[0], "TXXX:MYSTERY"), "kept");
    EXPECT_EQ(mergedTag(tags[1], "ALBUMARTIST"), "Various Artists");
    EXPECT_EQ(mergedTag(tags[1], "COMPILATION"), "1");
    EXPECT_EQ(mergedTag(tags[1], "MYSTERY"), "kept");
    // Three tracks means the Ogg one joined in the library although its file took no album artist,
    // and that the deluxe edition stayed out.
    const QList<ks::Track> merged = runTask(combined->tracksForAlbum(*mergedInto));
    EXPECT_EQ(merged.size(), 3);
}

// Three stages on one fixture: not supported, cancelled, failing. The recorders are not cleared in
// between, so reloads and merging must still be untouched when the last stage begins.
TEST_F(AlbumMergingTest, aSourceThatCannotMergeSaysSoAndAFailingMergeIsReported) {
    kstest::FakeBackend server(QStringLiteral("sub:attic"), QStringLiteral("Attic"));
    // The key "s2" is the part before "~" in the album ids below; with another key the ids would
    // not lead to this server. The map holds a plain pointer, so server stays owned by the test.
    combined->setSources(nullptr, {{QStringLiteral("s2"), &server}});
    const ks::Album page = albumOf(QStringLiteral("s2~a1"), QStringLiteral("Ann"));
    const QList<ks::Album> others{albumOf(QStringLiteral("s2~a2"), QStringLiteral("Bo"))};

    merge(page, others);
    ASSERT_TRUE(dialogShown(QStringLiteral("editingNotAvailable")));
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Merging not available"));
    EXPECT_EQ(textOf(QStringLiteral("alertMessage")),
              QStringLiteral("Attic does not support merging albums through its API. Give their tracks the same album "
                             "artist in the files and rescan."));
    press(QStringLiteral("editingOk"));
    // Waits for the alert to go, so that the next stage does not find the old dialog's content
    // still on screen.
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("editingNotAvailable")) == nullptr; }));
    EXPECT_TRUE(server.callsTo(QStringLiteral("mergeAlbums")).isEmpty());
    EXPECT_EQ(reloads, 0);

    // Cancelled: nothing runs.
    server.capabilities.canMergeAlbums = true;
    merge(page, others);
    ASSERT_TRUE(dialogShown(QStringLiteral("mergeAlbumsDialog")));
    // The count is the page's album plus one other. Unlike the folder source's text, this one
    // speaks of a change on the server and mentions no tags.
    EXPECT_EQ(textOf(QStringLiteral("mergeConsequences")),
              QStringLiteral("The 2 albums called Harbour become this one, with all their tracks. This changes the library "
                             "on Attic, so other apps show one album too."));
    press(QStringLiteral("mergeCancel"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("mergeAlbumsDialog")) == nullptr; }));
    EXPECT_TRUE(server.callsTo(QStringLiteral("mergeAlbums")).isEmpty());
    // The running callback is not called before the user confirms, neither after the refusal nor
    // after the cancel.
    EXPECT_TRUE(merging.isEmpty());

    // The merge fails: the page stays, the failure shows and every view reloads all the same.
    server.failOn(QStringLiteral("mergeAlbums"), QStringLiteral("The server is busy."));
    merge(page, others);
    ASSERT_TRUE(dialogShown(QStringLiteral("mergeAlbumsDialog")));
    press(QStringLiteral("mergeConfirm"));
    ASSERT_TRUE(runUntil([&] { return reloads > 0; }));
    EXPECT_EQ(told, QStringList{QStringLiteral("Merge failed: The server is busy.")});
    EXPECT_FALSE(mergedInto);
    // The closing false arrives after a failure too; without it a page would stay in its busy
    // state.
    EXPECT_EQ(merging, (QList<bool>{true, false}));
}

TEST_F(AlbumMergingTest, aPlexServersMergeNamesTheServerAndWhereToSplitThem) {
    plextest::FakePlexServer plex({{QStringLiteral("1"), QStringLiteral("Music")}});
    // Declared after plex, so it is destroyed before the server it talks to.
    const std::unique_ptr<app::PlexBackend> den = plex.backend();
    combined->setSources(nullptr, {{QStringLiteral("s3"), den.get()}});
    ks::Album page = albumOf(QStringLiteral("s3~a1"), QStringLiteral("Ann"), 2004, 9);
    // Markup and right-to-left text in a title must appear literally in the sentence below. Only
    // the page's title is changed: the other album is still "Harbour", and the sentence uses the
    // page's title for both.
    page.title = QStringLiteral("<b>Harbour</b> & ميناء");
    // The 300-letter artist name puts an overlong line into the dialog for the saved screen.
    merge(page, {albumOf(QStringLiteral("s3~a2"), QString(300, QChar(u'W')), 2005, 1)});
    ASSERT_TRUE(dialogShown(QStringLiteral("mergeAlbumsDialog")));
    EXPECT_EQ(textOf(QStringLiteral("mergeConsequences")),
              QStringLiteral("The 2 albums called <b>Harbour</b> & ميناء become this one, with all their tracks. This "
                             "changes the library on Den, so Plexamp and other apps show one album too. You can split them "
                             "again from Plex Web."));
    // The text property returns the same string whether or not it is rendered as markup, so the
    // format itself has to be checked.
    for (QQuickItem* line : view->items(QStringLiteral("mergeLine")))
        EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
    saveScreen(QStringLiteral("merge_albums_plex"));
    press(QStringLiteral("mergeCancel"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("mergeAlbumsDialog")) == nullptr; }));
}

} // namespace
