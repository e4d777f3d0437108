// An artist's genres on all of its albums: the rules of taking off and adding by genre key, the
// dialog in a real window writing the real folder source's files (read back by mutagen), a
// source that cannot change genres, and a failure on the third of five albums that still
// announces the two written before it. Each screen is saved under build/screenshots/.
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/ui/info/artist_genres.h"
#include "ks_core/genre_graph.h"
#include "app/ui/library/common/quick_library_dialogs.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/support/app_qml_plugin.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>

namespace {

using app::ArtistGenresModel;
using kstest::AudioFormat;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using ks::ItemKind;
using ks::MetadataField;

// An otherwise empty window whose "anchor" item is what the fixture gives to the dialogs.
const QString genresScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 640
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// Genres are stored as given, duplicates and blanks included, so the model has to deal with them.
// Ids with the prefix "s2~" match the key the servers below are registered under; the rules test
// uses bare ids because it has no source.
ks::Album albumWith(const QString& id, const QStringList& genres) {
    ks::Album album;
    album.id = id;
    album.title = QStringLiteral("Album ") + id;
    album.genres = genres;
    album.library = ks::Library{QStringLiteral("s2~1"), QStringLiteral("Music")};
    return album;
}

// Pulls one field out of a list of chip maps. A field that is absent gives an empty string rather
// than an error.
QStringList namesOf(const QVariantList& chips, const char* field = "name") {
    QStringList names;
    for (const QVariant& chip : chips) names.append(chip.toMap().value(QString::fromLatin1(field)).toString());
    return names;
}

// Runs the model without services, so nothing is saved. "Hip-Hop", "Hip Hop" and "hip-hop" share
// one key and count 3/3 under the first spelling. "Jazz" and "jazz" in album a count once, which
// with album c makes 2/3. The blank genre in c gives no chip.
TEST(ArtistGenresRules, genresAreToldApartByKeyAndEachAlbumKeepsTheOthers) {
    ArtistGenresModel model({}, QStringLiteral("Ann"),
                            {albumWith(QStringLiteral("a"), {"Hip-Hop", "Jazz", "jazz"}),
                             albumWith(QStringLiteral("b"), {"Hip Hop", "Soul"}),
                             albumWith(QStringLiteral("c"), {"hip-hop", "Jazz", " ", "R&B"})},
                            {"Jazz", "Funk", "Rhythm and Blues", "Soul"});
    EXPECT_EQ(model.scope(), QStringLiteral("Changes apply to all 3 of their albums. Each album keeps its other genres."));
    EXPECT_EQ(namesOf(model.presentChips()), (QStringList{"Hip-Hop", "Jazz", "Soul", "R&B"}));
    EXPECT_EQ(namesOf(model.presentChips(), "count"), (QStringList{"3/3", "2/3", "1/3", "1/3"}));
    // Genres on every album are left out of the suggestions, "R&B" and "Rhythm and Blues" are not one key.
    EXPECT_EQ(model.suggestions(), (QStringList{"Jazz", "Funk", "Rhythm and Blues", "Soul"}));
    EXPECT_FALSE(model.changedAny());

    // Typed in another spelling: the albums that lack it get the spelling in use.
    EXPECT_TRUE(model.add(QStringLiteral("  JAZZ! ")));
    EXPECT_EQ(namesOf(model.presentChips(), "count")[1], QStringLiteral("3/3"));
    EXPECT_TRUE(model.addedChips().isEmpty());
    // Album b lacked Jazz, so it is appended after b's own genres, spelled "Jazz" and not "JAZZ!".
    // Its "Hip Hop" keeps its own spelling although the chip reads "Hip-Hop".
    EXPECT_EQ(model.newGenres(albumWith(QStringLiteral("b"), {"Hip Hop", "Soul"})), (QStringList{"Hip Hop", "Soul", "Jazz"}));
    // Jazz would now be on all three albums, so there is nothing left to suggest it for.
    EXPECT_FALSE(model.suggestions().contains(QStringLiteral("Jazz")));

    // Taking it off drops the addition; keeping it again does not bring the addition back.
    const QString jazz = ks::GenreGraph::genreKey(QStringLiteral("Jazz"));
    model.toggle(jazz);
    EXPECT_FALSE(model.presentChips()[1].toMap().value(QStringLiteral("kept")).toBool());
    EXPECT_EQ(model.presentChips()[1].toMap().value(QStringLiteral("tip")).toString(), QStringLiteral("Keep"));
    // Removal goes by key, so both "Jazz" and "jazz" leave album a.
    EXPECT_EQ(model.newGenres(albumWith(QStringLiteral("a"), {"Hip-Hop", "Jazz", "jazz"})), QStringList{"Hip-Hop"});
    model.toggle(jazz);
    // The second toggle returns to the state before the addition: Jazz stays on a and c, is not
    // added to b, and the count is 2/3 again.
    EXPECT_FALSE(model.changedAny());
    EXPECT_EQ(namesOf(model.presentChips(), "count")[1], QStringLiteral("2/3"));

    // A new genre shows as its own chip; text without letters or digits does nothing.
    EXPECT_TRUE(model.add(QStringLiteral("Funk")));
    EXPECT_EQ(namesOf(model.addedChips()), QStringList{"Funk"});
    // Such text has no key to tell it apart by, so add() returns false and the chip for Funk
    // remains the only one.
    EXPECT_FALSE(model.add(QStringLiteral(" -!- ")));
    EXPECT_EQ(model.addedChips().size(), 1);
    model.drop(ks::GenreGraph::genreKey(QStringLiteral("Funk")));
    EXPECT_FALSE(model.changedAny());

    // With a single album a count such as "1/1" says nothing, so it is empty, and the scope
    // sentence switches to the singular.
    ArtistGenresModel one({}, QStringLiteral("Bo"), {albumWith(QStringLiteral("a"), {"Folk"})}, {});
    EXPECT_EQ(one.scope(), QStringLiteral("Changes apply to their album. Each album keeps its other genres."));
    EXPECT_EQ(namesOf(one.presentChips(), "count"), QStringList{""});
}

// A server whose album edits fail from the third one on.
class ThirdEditFails final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override {
        // Recorded before the check, so the failing edit is counted as well: after the third call
        // edits holds 3 entries, of which 2 succeeded.
        edits.append(edit);
        if (edits.size() >= 3) throw ks::Error(QStringLiteral("The server is read-only now."));
        co_return;
    }
    QList<ks::MetadataEdit> edits;
};

// Opens the genre dialog over a combined library and records its answer and the announced album
// ids. Services is a member because each opened() passes it to the model's show().
class ArtistGenresTest : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        auto edits = std::make_unique<app::KeptEdits>(*combined, nullptr);
        // The raw pointer is taken before the move and stays valid after it: the object does not
        // move, only its ownership passes to combined. install() needs it once the unique_ptr here
        // is empty.
        app::KeptEdits* kept = edits.get();
        combined->setEditsPart(std::move(edits));
        app::CombinedArtistLists::install(*combined, nullptr, nullptr, nullptr, kept);
        view = std::make_unique<QmlScene>(genresScene, QSize(900, 640));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        services.library = [this] { return combined.get(); };
        // One entry per call, so a test can check both how often a save announces and which ids it
        // names.
        services.announce = [this](const QSet<QString>& ids) { announced.append(ids); };
    }
    // dialogs goes before view, whose anchor item it was given, and combined gives up its sources
    // before it is destroyed and close() runs.
    void TearDown() override {
        dialogs.reset();
        view.reset();
        combined->setSources(nullptr, {});
        combined.reset();
        close();
    }

    // Starts the dialog and returns once it is fully shown, while show() is still waiting for the
    // user. The last parameter names the item to wait for, which lets a test expect the alert
    // instead of the genre dialog.
    void opened(const QList<ks::Album>& albums, const QStringList& known, const QString& dialog = QStringLiteral("artistGenresDialog")) {
        // The lambda captures nothing on purpose. Its coroutine outlives this function, and
        // captures would die with the lambda object, while parameters taken by value are copied
        // into the coroutine's own frame.
        const auto showing = [](ArtistGenresTest* test, QList<ks::Album> albums, QStringList known) -> QCoro::Task<void> {
            auto show = [test](QString file, QVariantMap properties) { return test->dialogs->show(std::move(file), std::move(properties)); };
            test->answer = co_await ArtistGenresModel::show(test->services, show, albums, QStringLiteral("Ann"), known);
            // Set after answer, so a test that sees answered can read the result.
            test->answered = true;
        };
        // A QCoro task starts running at once and carries on after the returned Task is dropped,
        // so the result is not kept.
        showing(this, albums, known);
        ASSERT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(dialog);
        }));
    }
    // Valid only while the genre dialog is open; otherwise item() finds nothing to read the
    // property from.
    QObject* model() { return qvariant_cast<QObject*>(view->item(QStringLiteral("artistGenresDialog"))->property("model")); }
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->save(name);
    }

    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    ArtistGenresModel::Services services;
    QList<QSet<QString>> announced;
    // Tells a dialog that is still open apart from one that was answered with false.
    bool answered = false;
    bool answer = false;
};

TEST_F(ArtistGenresTest, theDialogWritesOnlyTheAlbumsWhoseGenresChange) {
    // Blue and Gold carry Jazz and Soul, Red only Funk. Taking Soul off and adding Blues leaves
    // Blue and Gold with Jazz and Blues and Red with Funk and Blues, so here each of the three
    // albums changes.
    const QStringList paths = addMusic(
        {{QStringLiteral("Ann/Blue/1.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Blue"}}, {"albumartist", {"Ann"}}, {"genre", {"Jazz", "Soul"}}},
                  {{"MYSTERY", {"kept"}}})},
         {QStringLiteral("Ann/Red/1.mp3"),
          soundOf(AudioFormat::Mp3, {{"album", {"Red"}}, {"albumartist", {"Ann"}}, {"genre", {"Funk"}}})},
         {QStringLiteral("Ann/Gold/1.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Gold"}}, {"albumartist", {"Ann"}}, {"genre", {"Jazz", "Soul"}}})}});
    combined->setSources(source.get(), {});
    QList<ks::Album> albums = runTask(combined->albums(std::nullopt));
    ASSERT_EQ(albums.size(), 3);
    // Gives the dialog a fixed order: Blue, Gold, Red. The tags read back further down follow
    // paths instead, which is Blue, Red, Gold.
    std::sort(albums.begin(), albums.end(), [](const ks::Album& a, const ks::Album& b) { return a.title < b.title; });

    opened(albums, {QStringLiteral("Blues"), QStringLiteral("Funk")});
    EXPECT_EQ(textOf(QStringLiteral("genresTitle")), QStringLiteral("Genres for Ann"));
    EXPECT_EQ(textOf(QStringLiteral("genresScope")), QStringLiteral("Changes apply to all 3 of their albums. Each album keeps its other genres."));
    saveScreen(QStringLiteral("artist_genres_open"));
    // Soul off every album, Blues added to every album.
    press(QStringLiteral("genreToggle_") + ks::GenreGraph::genreKey(QStringLiteral("Soul")));
    ASSERT_TRUE(runUntil([&] { return model()->property("canSave").toBool(); }));
    // Calls the model by method name instead of typing into the field. The name is looked up at
    // run time, so a renamed add() would still compile and fail only here.
    QMetaObject::invokeMethod(model(), "add", Q_ARG(QString, QStringLiteral("Blues")));
    // The chip's object name ends in the genre key, which for "Blues" is the lower-case "blues".
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("genreNew_blues")) != nullptr; }));
    saveScreen(QStringLiteral("artist_genres_changed"));
    press(QStringLiteral("genresSave"));
    ASSERT_TRUE(runUntil([&] { return answered; }, std::chrono::seconds(60)));
    EXPECT_TRUE(answer);
    // One announcement for the whole save, holding the three changed ids, not one per album.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().size(), 3);

    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths);
    // Compares order too: the genre that was kept comes first, the added one after it. Soul is
    // gone.
    EXPECT_EQ(tags[0]["tags"]["GENRE"], (nlohmann::json{"Jazz", "Blues"})) << tags[0].dump();
    EXPECT_EQ(tags[0]["tags"]["MYSTERY"], nlohmann::json{"kept"});
    // Searches the dumped text, so the check holds whether the ID3 genre frame is read as one
    // joined string or as several values.
    EXPECT_NE(tags[1]["tags"]["TCON"].dump().find("Blues"), std::string::npos) << tags[1].dump();
    EXPECT_NE(tags[1]["tags"]["TCON"].dump().find("Funk"), std::string::npos) << tags[1].dump();
}

TEST_F(ArtistGenresTest, aSourceThatCannotChangeGenresIsNamedAndNothingOpens) {
    kstest::FakeBackend server(QStringLiteral("sub:attic"), QStringLiteral("Attic"));
    combined->setSources(nullptr, {{QStringLiteral("s2"), &server}});
    // The fake server has not been told that album genres are editable, so the alert is what has
    // to appear.
    opened({albumWith(QStringLiteral("s2~a"), {"Jazz"})}, {}, QStringLiteral("editingNotAvailable"));
    EXPECT_EQ(textOf(QStringLiteral("alertMessage")),
              QStringLiteral("Attic cannot change genres through its API. Edit the tags in the files and rescan."));
    press(QStringLiteral("editingOk"));
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_FALSE(answer);
}

TEST_F(ArtistGenresTest, aFailureOnTheThirdOfFiveAlbumsStillAnnouncesTheFirstTwo) {
    ThirdEditFails server(QStringLiteral("jf:home"), QStringLiteral("Home"));
    // Without this the dialog would not open and the "not available" alert would come instead.
    server.capabilities.editableFields[ItemKind::album] = {MetadataField::genres};
    combined->setSources(nullptr, {{QStringLiteral("s2"), &server}});
    QList<ks::Album> albums;
    for (int i = 1; i <= 5; ++i) albums.append(albumWith(QStringLiteral("s2~a%1").arg(i), {"Jazz"}));
    albums[0].title = QString(300, QChar(u'W'));
    opened(albums, {});
    // Markup and right-to-left text as a genre, which none of the albums has, so each of the five
    // needs an edit.
    QMetaObject::invokeMethod(model(), "add", Q_ARG(QString, QStringLiteral("<b>Noise</b> & ضجيج")));
    press(QStringLiteral("genresSave"));
    ASSERT_TRUE(runUntil([&] { return !textOf(QStringLiteral("genresError")).isEmpty(); }));
    EXPECT_EQ(textOf(QStringLiteral("genresError")), QStringLiteral("Save failed: The server is read-only now."));
    // The save stops at the first failure: a1 and a2 succeed, a3 throws, and a4 and a5 are not
    // tried.
    EXPECT_EQ(server.edits.size(), 3);
    ASSERT_EQ(announced.size(), 1);
    // a3 is missing because its edit failed. The first two are announced although the save as a
    // whole did not succeed, since views showing them would otherwise keep the old genres.
    EXPECT_EQ(announced.first(), (QSet<QString>{QStringLiteral("s2~a1"), QStringLiteral("s2~a2")}));
    // Checks the format itself, because the text property reads the same whether or not markup in
    // a server's message is interpreted.
    EXPECT_EQ(view->property(QStringLiteral("genresError"), "textFormat").toInt(), int(Qt::PlainText));
    saveScreen(QStringLiteral("artist_genres_failed"));
    EXPECT_FALSE(answered) << "the dialog stays open with its choices";
    press(QStringLiteral("genresCancel"));
    ASSERT_TRUE(runUntil([&] { return answered; }));
    // Cancelling answers false even though two albums were already written; that change is carried
    // by the announcement, not by the answer.
    EXPECT_FALSE(answer);
}

} // namespace
