// Separating artist entries: written into the files of the real folder source (read back by
// mutagen), kept on this device in the real split store for a source that cannot change who a
// song is by, a turned-off artist that stays off as its parts, the menu entries that follow the
// store, and a second group that fails after the first was written. The dialog is real QML in a
// real window; each screen is saved under build/screenshots/.
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/state/artist_splits.h"
#include "app/state/preferences.h"
#include "app/state/turned_off.h"
#include "app/ui/info/artist_separation.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/support/app_qml_plugin.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>

namespace {

using app::ArtistSeparation;
using app::SeparationInputs;
using kstest::AudioFormat;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using ks::ItemKind;
using ks::MetadataField;

// SetUp finds the item called "anchor" by its objectName and hands it to QuickLibraryDialogs, so
// that name has to stay the same here and there.
const QString separationScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 600
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// The default library id is in the combined form, a source tag, "~", then the source's own id.
// Tests that fill a fake server pass the plain "1" instead, because the combined backend adds the
// tag when it lists the artist.
ks::Artist artistOf(const QString& id, const QString& name, const QString& library = QStringLiteral("s2~1")) {
    ks::Artist artist;
    artist.id = id;
    artist.name = name;
    artist.library = ks::Library{library, QStringLiteral("Music")};
    return artist;
}

// Fills the credited artists but leaves artistId unset; a test whose album must belong to an
// artist sets artistId itself.
ks::Album albumBy(const QString& id, const QList<ks::ArtistRef>& artists, const QString& library = QStringLiteral("s2~1")) {
    ks::Album album;
    album.id = id;
    album.title = QStringLiteral("Album ") + id;
    album.artists = artists;
    album.library = ks::Library{library, QStringLiteral("Music")};
    return album;
}

// Keeps the order of the entries, so comparing with a list of labels also fails on an extra or a
// misplaced entry.
QStringList labelsOf(const QList<app::FxMenuEntry>& entries) {
    QStringList labels;
    for (const app::FxMenuEntry& entry : entries) labels.append(entry.label);
    return labels;
}

// The entry is found among the album's artists by id or by name, and its parts go in at its place.
// In the third case " a & b " has no id and still matches with other case and outer spaces; B is
// already listed first, so only A is added and the result is B, A. When the entry is not listed at
// all, the parts replace the whole list.
TEST(ArtistSeparationRules, albumArtistsTakeThePartsInPlaceOfTheEntry) {
    const ks::Artist duo = artistOf(QStringLiteral("s2~ab"), QStringLiteral("A & B"));
    const QStringList parts{QStringLiteral("A"), QStringLiteral("B")};
    struct Case {
        const char* name;
        QList<ks::ArtistRef> artists;
        QStringList expected;
    };
    const Case cases[] = {
        {"with another artist", {{QStringLiteral("A & B"), QStringLiteral("s2~ab")}, {QStringLiteral("C"), std::nullopt}}, {"A", "B", "C"}},
        {"alone", {{QStringLiteral("A & B"), QStringLiteral("s2~ab")}}, {"A", "B"}},
        {"by name, and a part already there", {{QStringLiteral("B"), std::nullopt}, {QStringLiteral(" a & b "), std::nullopt}}, {"B", "A"}},
        {"not among them", {{QStringLiteral("C"), std::nullopt}, {QStringLiteral("D"), std::nullopt}}, {"A", "B"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArtistSeparation::albumArtists(albumBy(QStringLiteral("1"), c.artists), duo, parts), c.expected) << c.name;
}

// One SeparationInputs serves all the cases, so the loop must set every field that differs between
// them, or a value from the case before would leak into the next line.
TEST(ArtistSeparationRules, theLineSaysWhereTheSeparationGoes) {
    SeparationInputs inputs;
    inputs.artist = artistOf(QStringLiteral("f~a1"), QStringLiteral("A & B"));
    inputs.sourceName = QStringLiteral("Den");
    struct Case {
        const char* name;
        bool writable, local, jellyfin;
        int tracks, albums;
        QString line;
    };
    // For a local source the number of tracks picks between the plural and the one-track wording.
    // When nothing can be written, having albums changes the reason given: with none the source
    // cannot change who a song is by, with two it keeps one artist per album.
    const Case cases[] = {
        {"local, three tracks", true, true, false, 3, 1, "Written to the files of its 3 tracks."},
        {"local, one track", true, true, false, 1, 1, "Written to the file of its one track."},
        {"a server", true, false, false, 2, 1, "Saved on Den."},
        {"Jellyfin", true, false, true, 2, 1, "Saved on Den. A full metadata refresh there puts the files’ artists back."},
        {"kept, no albums", false, false, false, 0, 0,
         "Den cannot change who a song is by, so Kestrand keeps this on this device. Other apps still show A & B."},
        {"kept, with albums", false, false, false, 0, 2,
         "Den keeps one artist per album, so Kestrand keeps this on this device. Other apps still show A & B."},
    };
    for (const Case& c : cases) {
        inputs.writable = c.writable;
        inputs.local = c.local;
        inputs.jellyfin = c.jellyfin;
        // Makes that many default-constructed tracks, and the next line does the same for albums.
        // The expected lines depend on how many there are and not on what they hold.
        inputs.tracks = QList<ks::Track>(c.tracks);
        inputs.albums = QList<ks::Album>(c.albums);
        EXPECT_EQ(ArtistSeparation::where(inputs), c.line) << c.name;
    }
}

// A server whose album edits fail from the second one on.
class SecondEditFails final : public kstest::FakeBackend {
public:
    using FakeBackend::FakeBackend;
    // The edit is recorded before the throw, so the refused one is counted too: after a failed
    // second album, edits holds two entries. As this is a coroutine, the error is kept in the task
    // and reaches the caller when it awaits it.
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override {
        edits.append(edit);
        if (edits.size() >= 2) throw ks::Error(QStringLiteral("The server refused the second album."));
        co_return;
    }
    QList<ks::MetadataEdit> edits;
};

// Puts MetadataEditors on top of a combined backend, the two stores and a real window. What the
// editors report through their services and steps is collected in lists that the tests read. A
// test calls useSources() first, then looks up its artist, opens the dialog and presses its
// buttons.
class ArtistSeparationTest : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        auto edits = std::make_unique<app::KeptEdits>(*combined, nullptr);
        // Taken before the move, which leaves edits empty. The combined backend owns the object
        // from then on, and install() below still needs a pointer to it.
        app::KeptEdits* kept = edits.get();
        combined->setEditsPart(std::move(edits));
        app::CombinedArtistLists::install(*combined, nullptr, nullptr, nullptr, kept);
        // Both stores are built on this one Preferences object, so it has to exist before them.
        preferences = std::make_unique<app::Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        splits = std::make_unique<app::ArtistSplits>(preferences.get());
        turnedOff = std::make_unique<app::TurnedOff>(preferences.get());
        view = std::make_unique<QmlScene>(separationScene, QSize(900, 600));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        app::MetadataEditors::Services services;
        // Runs when the editors ask for the library, not when the services are put together.
        services.library = [this] { return combined.get(); };
        // Adds one set per announcement, so the size of the list tells how often the editors
        // announced and each entry tells what.
        services.announce = [this](const QSet<QString>& ids) { announced.append(ids); };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        services.tell = [this](const QString& text) { told.append(text); };
        services.splits = splits.get();
        services.turnedOff = turnedOff.get();
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    // The editors go first because their services call the dialogs, and the dialogs go before the
    // window that holds their anchor item. The combined backend gives up its sources and is
    // destroyed before close() ends what open() began.
    void TearDown() override {
        editors.reset();
        dialogs.reset();
        view.reset();
        combined->setSources(nullptr, {});
        combined.reset();
        close();
    }
    // The sources are set first because sourceIds() is read from the combined backend. Both stores
    // then get the same map from tag to source id, so that they and the lists agree on which
    // source an id such as "s2~a1" belongs to.
    void useSources(ks::MusicBackend* local, const QList<app::CombinedBackend::TaggedSource>& servers = {}) {
        combined->setSources(local, servers);
        app::SourceIds ids;
        for (const auto& [tag, id] : combined->sourceIds()) ids[tag] = id;
        splits->useSources(ids);
        turnedOff->useBackend(ids, false);
    }

    // Asks the combined backend anew on each call and takes the first artist with exactly this
    // name, so the id it returns carries the source tag. If there is none, it records a failure
    // and returns nothing; the test itself goes on.
    std::optional<ks::Artist> artistNamed(const QString& name) {
        for (const ks::Artist& artist : runTask(combined->artists(std::nullopt)))
            if (artist.name == name) return artist;
        ADD_FAILURE() << "no artist " << name.toStdString();
        return std::nullopt;
    }
    // The two steps only record what they are given. In the second lambda the parameter splits
    // hides the member of the same name.
    app::SeparationSteps steps() {
        app::SeparationSteps given;
        given.separated = [this](const QStringList& names) { separated.append(names); };
        given.undone = [this](const QList<app::ArtistSplit>& splits) { undone.append(splits); };
        return given;
    }
    // Builds the entries anew on each call, so the labels follow what the split store holds at
    // that moment.
    QStringList entriesFor(const ks::Artist& artist) { return labelsOf(editors->separateArtistEntries(artist, steps())); }
    // Runs the first entry with this label that has something to do. An entry without onTap counts
    // as missing and is reported as such.
    void choose(const ks::Artist& artist, const QString& label) {
        for (const app::FxMenuEntry& entry : editors->separateArtistEntries(artist, steps()))
            if (entry.label == label && entry.onTap) return entry.onTap();
        ADD_FAILURE() << "no entry " << label.toStdString();
    }
    // Waits until the newest dialog content is fully opaque, so that later clicks and saved
    // screens do not fall into the opening fade. A failed ASSERT here leaves this helper, not the
    // test that called it.
    void opened(const ks::Artist& artist) {
        choose(artist, QStringLiteral("Separate artists…"));
        ASSERT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(QStringLiteral("separateArtistsDialog"));
        }));
    }
    QObject* model() {
        QQuickItem* field = view->item(QStringLiteral("separateNames"));
        return field ? qvariant_cast<QObject*>(view->item(QStringLiteral("separateArtistsDialog"))->property("model")) : nullptr;
    }
    QString fieldValue() { return view->property(QStringLiteral("separateNames"), "value").toString(); }
    // Writes the field's value directly instead of typing it. The tests then read the confirm
    // button to see that the dialog followed the change.
    void setField(const QString& value) { view->item(QStringLiteral("separateNames"))->setProperty("value", value); }
    bool actionable(const QString& name) { return view->property(name, "actionable").toBool(); }
    // Clicks the middle of the item in the window, as a pointer would, rather than calling its
    // handler. When the item is not there the failure is recorded and no click is sent.
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    // The dialog counts as closed once its item is gone from the scene. False means it was still
    // there when the waiting time ran out.
    bool closed() {
        return runUntil([&] { return view->item(QStringLiteral("separateArtistsDialog")) == nullptr; });
    }
    // The wait lets the latest changes be drawn before the picture is taken.
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->save(name);
    }

    std::unique_ptr<app::CombinedBackend> combined;
    // Declared before the two stores that were given its pointer, so that it is destroyed after
    // them.
    std::unique_ptr<app::Preferences> preferences;
    std::unique_ptr<app::ArtistSplits> splits;
    std::unique_ptr<app::TurnedOff> turnedOff;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    QList<QSet<QString>> announced;
    QStringList told;
    QList<QStringList> separated;
    QList<QList<app::ArtistSplit>> undone;
};

// Two of the files credit the duo as artist and as album artist; the third names it only as album
// artist and is sung by someone else. That separates the two edits: all three files get new album
// artists, and just the first two get new track artists.
TEST_F(ArtistSeparationTest, aLocalDuoIsWrittenIntoItsAlbumArtistsAndTrackArtists) {
    const QStringList paths = addMusic(
        {{QStringLiteral("Duo/1.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Pier"}}, {"albumartist", {"Ann & Bo"}}, {"artist", {"Ann & Bo"}}, {"title", {"One"}}},
                  {{"MYSTERY", {"kept"}}})},
         {QStringLiteral("Duo/2.mp3"),
          soundOf(AudioFormat::Mp3, {{"album", {"Pier"}}, {"albumartist", {"Ann & Bo"}}, {"artist", {"Ann & Bo"}}, {"title", {"Two"}}})},
         {QStringLiteral("Duo/3.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Pier"}}, {"albumartist", {"Ann & Bo"}}, {"artist", {"Cy"}}, {"title", {"Three"}}})}});
    useSources(source.get());
    const std::optional<ks::Artist> duo = artistNamed(QStringLiteral("Ann & Bo"));
    ASSERT_TRUE(duo);
    EXPECT_EQ(entriesFor(*duo), QStringList{QStringLiteral("Separate artists…")});

    opened(*duo);
    // The field comes filled with a proposal: "Ann & Bo" is cut at the "&" and shown with "; "
    // between the names.
    EXPECT_EQ(fieldValue(), QStringLiteral("Ann; Bo"));
    // Its tracks are those it sings and those of its album.
    EXPECT_EQ(textOf(QStringLiteral("separateWhere")), QStringLiteral("Written to the files of its 3 tracks."));
    EXPECT_TRUE(actionable(QStringLiteral("separateConfirm")));
    saveScreen(QStringLiteral("separate_artists_local"));
    press(QStringLiteral("separateConfirm"));
    ASSERT_TRUE(closed());
    // The tags are read from the files right below, so the test relies on this step running only
    // after they have been written. Rewriting files can take a while, hence the longer limit.
    ASSERT_TRUE(runUntil([&] { return !separated.isEmpty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(separated.first(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
    // One announcement covers the whole separation, however many files were written for it.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().contains(duo->id));

    // The results stand in the order of paths: 0 is the first FLAC, 1 the MP3, and 2 the FLAC
    // credited to Cy.
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths);
    // The names go into the lists of artists; the one-line frames show them joined.
    EXPECT_EQ(tags[0]["tags"]["ALBUMARTISTS"], (nlohmann::json{"Ann", "Bo"})) << tags[0].dump();
    EXPECT_EQ(tags[0]["tags"]["ARTISTS"], (nlohmann::json{"Ann", "Bo"})) << tags[0].dump();
    // A tag the editor knows nothing about has to come through the rewrite unchanged.
    EXPECT_EQ(tags[0]["tags"]["MYSTERY"], nlohmann::json{"kept"});
    EXPECT_NE(tags[1]["tags"]["TPE1"].dump().find("Bo"), std::string::npos) << tags[1].dump();
    // The track credited to someone else keeps its artist; only its album artists change.
    EXPECT_EQ(tags[2]["tags"]["ARTIST"], nlohmann::json{"Cy"});
    // No list of artists may be added to a file whose track artist was not part of the separation.
    EXPECT_FALSE(tags[2]["tags"].contains("ARTISTS")) << tags[2].dump();
    EXPECT_EQ(tags[2]["tags"]["ALBUMARTISTS"], (nlohmann::json{"Ann", "Bo"})) << tags[2].dump();
    EXPECT_TRUE(splits->all().empty()) << "a written separation keeps nothing on this device";
}

// Follows a split that is kept in the store from the dialog to its undo. "Xan" also exists as an
// artist of its own and "Yve" does not, so the test covers a part that links to an existing entry
// and a part that has none.
TEST_F(ArtistSeparationTest, aSourceThatCannotWriteArtistsKeepsTheSplitAndATurnedOffArtistStaysOffAsItsParts) {
    kstest::FakeBackend server(QStringLiteral("sub:attic"), QStringLiteral("Attic"));
    server.libraryList = {ks::Library{QStringLiteral("1"), QStringLiteral("Music")}};
    // These are the server's own ids, without a tag. The test looks both artists up again through
    // the combined backend to get the ids that the stores work with.
    server.allArtists = {artistOf(QStringLiteral("xy"), QStringLiteral("Xan feat. Yve"), QStringLiteral("1")),
                         artistOf(QStringLiteral("xan"), QStringLiteral("Xan"), QStringLiteral("1"))};
    useSources(nullptr, {{QStringLiteral("s2"), &server}});
    const ks::Artist joined = *artistNamed(QStringLiteral("Xan feat. Yve"));
    const ks::Artist xan = *artistNamed(QStringLiteral("Xan"));
    // Turned off before the separation, so that there is an off state to hand over from the entry
    // to its parts.
    turnedOff->set({app::OffItem{ItemKind::artist, joined.id, joined.name, std::nullopt, joined.library.id}}, true);

    opened(joined);
    EXPECT_EQ(fieldValue(), QStringLiteral("Xan; Yve"));
    EXPECT_EQ(textOf(QStringLiteral("separateWhere")),
              QStringLiteral("Attic cannot change who a song is by, so Kestrand keeps this on this device. Other apps still "
                             "show Xan feat. Yve."));
    // Repeats in another case count once; one name alone cannot be separated.
    setField(QStringLiteral("Xan; xan"));
    EXPECT_FALSE(actionable(QStringLiteral("separateConfirm")));
    setField(QStringLiteral("Xan; xan; Yve"));
    EXPECT_TRUE(actionable(QStringLiteral("separateConfirm")));
    saveScreen(QStringLiteral("separate_artists_kept"));
    press(QStringLiteral("separateConfirm"));
    ASSERT_TRUE(closed());
    ASSERT_TRUE(runUntil([&] { return !separated.isEmpty(); }));
    EXPECT_EQ(separated.first(), (QStringList{QStringLiteral("Xan"), QStringLiteral("Yve")}));

    ASSERT_TRUE(splits->isSplit(joined.id));
    const app::ArtistSplit kept = splits->all().at(joined.id);
    // Each name is stored with the id of the artist it matches. Xan gets the id of the existing
    // entry; Yve matches nobody and is stored without one.
    EXPECT_EQ(kept.names, (QList<app::SplitName>{{QStringLiteral("Xan"), xan.id}, {QStringLiteral("Yve"), std::nullopt}}));
    // The server must not be asked to write anything when the split is kept here.
    EXPECT_TRUE(server.callsTo(QStringLiteral("updateMetadata")).isEmpty());
    // Hidden as its parts: the entry itself is on again.
    EXPECT_FALSE(turnedOff->isOff(ItemKind::artist, joined.id));
    EXPECT_TRUE(turnedOff->isOff(ItemKind::artist, xan.id));
    // Yve has no entry on the server, so its off state is stored under an id made from the library
    // and the name.
    EXPECT_TRUE(turnedOff->isOff(ItemKind::artist, app::ids::madeUpArtistId(joined.library.id, QStringLiteral("Yve"))));

    // The split entry offers only the undo; a part offers both; undoing from the part removes it.
    EXPECT_EQ(entriesFor(joined), QStringList{QStringLiteral("Undo separation")});
    EXPECT_EQ(entriesFor(xan), (QStringList{QStringLiteral("Separate artists…"), QStringLiteral("Undo separation")}));
    // The undo is chosen on Xan, yet the split it removes is the one stored under the joined
    // entry's id. The undone step receives that same split, which is what a caller would need to
    // put it back.
    choose(xan, QStringLiteral("Undo separation"));
    ASSERT_TRUE(runUntil([&] { return !undone.isEmpty(); }));
    EXPECT_EQ(undone.first(), QList<app::ArtistSplit>{kept});
    EXPECT_FALSE(splits->isSplit(joined.id));
}

TEST_F(ArtistSeparationTest, aFailingSecondAlbumStillAnnouncesTheFirstAndTheDialogStaysOpen) {
    SecondEditFails server(QStringLiteral("jf:home"), QStringLiteral("Home"));
    // Being able to edit album artists is what makes this source writable, so the dialog says
    // "Saved on Home." and does not keep the split on this device.
    server.capabilities.editableFields[ItemKind::album] = {MetadataField::albumArtist};
    server.libraryList = {ks::Library{QStringLiteral("1"), QStringLiteral("Music")}};
    server.allArtists = {artistOf(QStringLiteral("ab"), QStringLiteral("A & B"), QStringLiteral("1"))};
    // The two albums need different new lists, A and B for this one and A, B and C for the other,
    // so they cannot share one edit. This gives the second edit that the server refuses.
    ks::Album solo = albumBy(QStringLiteral("a1"), {{QStringLiteral("A & B"), QStringLiteral("ab")}}, QStringLiteral("1"));
    solo.artistId = QStringLiteral("ab");
    ks::Album shared = albumBy(QStringLiteral("a2"), {{QStringLiteral("A & B"), QStringLiteral("ab")}, {QStringLiteral("C"), std::nullopt}},
                               QStringLiteral("1"));
    shared.artistId = QStringLiteral("ab");
    server.allAlbums = {solo, shared};
    useSources(nullptr, {{QStringLiteral("s2"), &server}});
    const ks::Artist duo = *artistNamed(QStringLiteral("A & B"));

    opened(duo);
    EXPECT_EQ(textOf(QStringLiteral("separateWhere")), QStringLiteral("Saved on Home."));
    press(QStringLiteral("separateConfirm"));
    ASSERT_TRUE(runUntil([&] { return !textOf(QStringLiteral("separateError")).isEmpty(); }));
    EXPECT_EQ(textOf(QStringLiteral("separateError")), QStringLiteral("Could not separate: The server refused the second album."));
    // The refused edit is in the list as well, because the fake records it before throwing.
    ASSERT_EQ(server.edits.size(), 2);
    EXPECT_EQ(server.edits[0].ids, QStringList{QStringLiteral("a1")});
    // The first album was written: every view hears of it although the second failed.
    ASSERT_EQ(announced.size(), 1);
    // The server was given its own id "a1", while the announcement carries the tagged "s2~a1". The
    // refused "s2~a2" must not be in it.
    EXPECT_EQ(announced.first(), (QSet<QString>{duo.id, QStringLiteral("s2~a1")}));
    // The button has to work again after the failure, so that the user can try once more from the
    // same dialog.
    EXPECT_TRUE(actionable(QStringLiteral("separateConfirm")));
    saveScreen(QStringLiteral("separate_artists_failed"));
    EXPECT_TRUE(separated.isEmpty());
    press(QStringLiteral("separateCancel"));
    ASSERT_TRUE(closed());
    // Checked again after Cancel: closing the dialog must not report a separation that did not
    // finish.
    EXPECT_TRUE(separated.isEmpty());
}

} // namespace
