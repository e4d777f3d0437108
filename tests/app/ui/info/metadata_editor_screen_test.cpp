// The metadata editor dialog in a real window over the real folder source: fields typed in it
// are written to the files the fixtures made (read back by mutagen), a renamed album closes it,
// Escape drops what was typed, and hostile texts stay plain and inside the window. Each screen
// is saved under build/screenshots/.
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/ui/info/metadata_editor_model.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/support/app_qml_plugin.h"
#include "tests/support/qml_scene.h"

#include <QFile>
#include <QKeyEvent>
#include <QQuickItem>

namespace {

using app::EditTarget;
using kstest::AudioFormat;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using ks::ItemKind;
using ks::MetadataField;

// Reads from a const object, where operator[] on a missing key is undefined in nlohmann::json, so
// contains() has to come before the lookup. A missing tag and a tag with no values both give an
// empty string, so a comparison in a test fails with a readable message instead of crashing.
std::string firstTagOf(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key) || all[key].empty()) return {};
    return all[key][0].get<std::string>();
}

// The size is the one given to QmlScene in SetUp, and the geometry checks further down rely on it:
// 1000 and 760 as the window's edges, 500 as its centre. The anchor fills the window and is the
// item the dialogs are opened from.
const QString editorScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1000; height: 760
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// What an opened editor answered, once it has.
struct Answer {
    // Kept apart from the values because an empty optional is a real answer: it is what a dialog
    // dropped with Escape gives. Waiting on the values alone could not tell that from a dialog
    // still open.
    bool done = false;
    std::optional<ks::MetadataValues> values;
};

// The lists and the answer are taken by value because this is a coroutine: it goes on after the
// caller has returned, and references to the caller's temporaries would dangle at the first
// suspension. The shared pointer keeps the answer alive for whichever of the test and the
// coroutine lasts longer.
QCoro::Task<void> editIn(app::ItemEditors* editors, ItemKind kind, QList<EditTarget> targets, QList<EditTarget> tracks,
                         std::shared_ptr<Answer> answer) {
    QCoro::Task<std::optional<ks::MetadataValues>> editing =
        editors->showEditMetadata(QStringLiteral("Editing"), kind, std::move(targets), std::move(tracks));
    // The values are stored before done is set, with no suspension between, so a test that has
    // waited for done can read them at once.
    answer->values = co_await std::move(editing);
    answer->done = true;
}

class MetadataEditorScreenTest : public kstest::LocalWritesTest {
protected:
    // Builds from the library outwards: the combined backend with its kept edits, then the window,
    // the dialogs anchored in it, and last the editors that reach the others through callbacks. No
    // source is connected yet; scanned() does that once a test has made its files.
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        auto edits = std::make_unique<app::KeptEdits>(*combined, nullptr);
        // The plain pointer is taken before the move, since install() needs the object after its
        // ownership has passed to the combined backend.
        app::KeptEdits* kept = edits.get();
        combined->setEditsPart(std::move(edits));
        app::CombinedArtistLists::install(*combined, nullptr, nullptr, nullptr, kept);
        view = std::make_unique<QmlScene>(editorScene, QSize(1000, 760));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        app::MetadataEditors::Services services;
        // The callbacks capture the fixture and look at its members when they are called, so
        // combined and dialogs must be set for as long as the editors may ask for them.
        services.library = [this] { return combined.get(); };
        services.announce = [this](const QSet<QString>& ids) { announced.append(ids); };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        services.tell = [this](const QString& text) { told.append(text); };
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    // The order is deliberate and differs from what the members' own destruction would give, which
    // is the reverse of their declaration and so editors first. Here the window with its QML items
    // goes first, while the C++ objects behind it still exist.
    void TearDown() override {
        view.reset();
        dialogs.reset();
        editors.reset();
        // The source comes from the base fixture, so the combined backend lets go of it before
        // that fixture's TearDown runs.
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::LocalWritesTest::TearDown();
    }

    // Call it after addMusic and before the first query to the combined backend, which has been
    // given no source until then.
    void scanned() { combined->setSources(source.get(), {}); }

    // Returns the first album with the title. ASSERT macros need a void function, so a miss is
    // recorded with ADD_FAILURE and the test goes on with an empty album.
    ks::Album albumTitled(const QString& title) {
        for (const ks::Album& album : runTask(combined->albums(std::nullopt)))
            if (album.title == title) return album;
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }
    QList<EditTarget> tracksOf(const ks::Album& album) {
        QList<EditTarget> targets;
        for (const ks::Track& track : runTask(combined->tracksForAlbum(album.id))) targets.append(EditTarget::ofTrack(track));
        return targets;
    }

    // Opens the editor and returns while it is still open; the answer is filled in later, when the
    // dialog closes. The wait ends once the newest dialog content is fully opaque and the editor
    // item exists, so that clicks and screenshots don't meet a half-opened dialog. A timeout is
    // recorded as a failure but does not stop the test.
    std::shared_ptr<Answer> openOn(ItemKind kind, const EditTarget& target, const QList<EditTarget>& tracks = {}) {
        auto answer = std::make_shared<Answer>();
        // The returned task is dropped on purpose: a QCoro task starts running at the call and
        // carries on without its handle, and the shared answer is how its result comes back.
        editIn(editors.get(), kind, {target}, tracks, answer);
        EXPECT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(QStringLiteral("metadataEditor"));
        }));
        return answer;
    }
    QQuickItem* input(MetadataField field) { return view->item(QStringLiteral("editInput_") + ks::toString(field)); }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    // Goes through real key events rather than setting the text property, so the field's own
    // handling of typing is exercised. An empty text sends no keys and therefore leaves the old
    // text in place, selected but not cleared.
    void typeInto(QQuickItem* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        // The events below are sent to the window, which hands them to the item with the active
        // focus, so the field must have it first.
        field->forceActiveFocus();
        // What is typed replaces the whole text, as after a triple click.
        QMetaObject::invokeMethod(field, "selectAll");
        // One press and release per UTF-16 unit, with the character carried in the event's text
        // and no real key code. A character outside the basic plane would arrive as two halves.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view->window(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view->window(), &release);
        }
    }
    // Clicks the middle of the item through the window, so the item must be shown and uncovered
    // for the click to reach it. The assertion leaves this helper, not the calling test.
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    // Waits rather than looks once, because the item can outlive the answer for a while as the
    // dialog closes. Returns false if it is still there at the timeout.
    bool editorGone() {
        return runUntil([&] { return view->item(QStringLiteral("metadataEditor")) == nullptr; });
    }
    void saveScreen(const QString& name) {
        // A change made just before may not have been drawn yet; the picture is taken after the
        // next frame.
        view->waitForFrame();
        view->save(name);
    }

    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    // One entry for each announcement, not a merged set, so a test can tell one call from two as
    // well as check the ids.
    QList<QSet<QString>> announced;
    QStringList told;
};

TEST_F(MetadataEditorScreenTest, aTrackTypedInTheDialogIsWrittenToItsFileAndStaysOpenUntilClosed) {
    // MYSTERY is a tag the editor has no field for. It is there to show that saving changes the
    // edited tags and leaves the others in the file.
    const QStringList paths = addMusic(
        {{QStringLiteral("Ann/Night/One.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}}, {"date", {"2001"}}},
                  {{"MYSTERY", {"kept"}}})}});
    scanned();
    const QList<ks::Track> all = runTask(combined->tracks(std::nullopt));
    ASSERT_EQ(all.size(), 1);
    const auto answer = openOn(ItemKind::track, EditTarget::ofTrack(all.first()));
    EXPECT_EQ(view->property(QStringLiteral("editFrame"), "title").toString(), QStringLiteral("Track info"));
    EXPECT_EQ(textOf(QStringLiteral("editHeaderTitle")), QStringLiteral("One"));
    EXPECT_EQ(textOf(QStringLiteral("editHeaderMeta")), QStringLiteral("Night  ·  2001"));
    // The label tells whether there is anything to lose: Close while nothing has changed, Cancel
    // once something has. The wait after saving uses the same label.
    EXPECT_EQ(view->property(QStringLiteral("editCancel"), "label").toString(), QStringLiteral("Close"));
    EXPECT_FALSE(view->property(QStringLiteral("editSave"), "actionable").toBool());
    saveScreen(QStringLiteral("metadata_editor_track"));

    typeInto(input(MetadataField::title), QStringLiteral("One Again"));
    // Semicolons separate the names in the field, while the header joins them as a credit: "Ann;
    // Bo; Cy" becomes "Ann, Bo & Cy".
    typeInto(input(MetadataField::artist), QStringLiteral("Ann; Bo; Cy"));
    // The header follows the typing.
    EXPECT_EQ(textOf(QStringLiteral("editHeaderTitle")), QStringLiteral("One Again"));
    EXPECT_EQ(textOf(QStringLiteral("editHeaderSubtitle")), QStringLiteral("Ann, Bo & Cy"));
    EXPECT_EQ(view->property(QStringLiteral("editCancel"), "label").toString(), QStringLiteral("Cancel"));
    // The count is of changed fields, not of names: title and artist make two, although the artist
    // field now holds three names.
    EXPECT_EQ(textOf(QStringLiteral("editCount")), QStringLiteral("2 changes"));
    saveScreen(QStringLiteral("metadata_editor_track_typed"));

    press(QStringLiteral("editSave"));
    // Saving writes a file and finishes later, so the test waits for the label to return to Close,
    // with a longer limit than the default.
    ASSERT_TRUE(runUntil([&] { return view->property(QStringLiteral("editCancel"), "label").toString() == QStringLiteral("Close"); },
                         std::chrono::seconds(30)));
    // Exactly one announcement, holding just the edited track's id.
    EXPECT_EQ(announced, (QList<QSet<QString>>{{all.first().id}}));
    const nlohmann::json tags = kstest::readTagsIndependently(paths.first());
    EXPECT_EQ(firstTagOf(tags, "TITLE"), "One Again");
    // Looked for in the dumped tag rather than in its first value, so the check holds whether the
    // names are stored as separate values or joined in one.
    EXPECT_NE(tags["tags"]["ARTIST"].dump().find("Cy"), std::string::npos) << tags["tags"]["ARTIST"].dump();
    EXPECT_EQ(firstTagOf(tags, "MYSTERY"), "kept");
    // Saving a track leaves the dialog open, so the caller has no answer until it is closed.
    EXPECT_FALSE(answer->done);

    // Escape after a save still answers with the saved fields. Without a save it answers with
    // nothing, as the test of the bad year shows.
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    EXPECT_TRUE(editorGone());
    ASSERT_TRUE(answer->values.has_value());
    EXPECT_EQ(ks::fieldEntry(*answer->values, MetadataField::title)->value(), ks::MetadataValue(QStringLiteral("One Again")));
}

TEST_F(MetadataEditorScreenTest, anAlbumRenamedInTheDialogClosesItWithTheSavedFieldsAndRenamesEveryFile) {
    // Two formats on purpose: the same album title lies under ALBUM in the FLAC file and under
    // TALB in the MP3 file, and the foreign tag under MYSTERY and TXXX:MYSTERY. One rename has to
    // reach both.
    const QStringList paths = addMusic(
        {{QStringLiteral("Cove/1.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Cove"}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}}, {"title", {"One"}}},
                  {{"MYSTERY", {"kept"}}})},
         {QStringLiteral("Cove/2.mp3"),
          soundOf(AudioFormat::Mp3, {{"album", {"Cove"}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}}, {"title", {"Two"}}},
                  {{"TXXX:MYSTERY", {"kept"}}})}});
    scanned();
    const ks::Album album = albumTitled(QStringLiteral("Cove"));
    const auto answer = openOn(ItemKind::album, EditTarget::ofAlbum(album), tracksOf(album));
    EXPECT_EQ(view->property(QStringLiteral("editFrame"), "title").toString(), QStringLiteral("Album info"));
    saveScreen(QStringLiteral("metadata_editor_album"));

    // For an album the title field is the album's name; the tracks' own titles are a different
    // tag.
    typeInto(input(MetadataField::title), QStringLiteral("Cove Renamed"));
    press(QStringLiteral("editSave"));
    // No key is pressed here: saving the new title closes the dialog by itself. The save of a
    // cover further down leaves the album's dialog open.
    ASSERT_TRUE(runUntil([&] { return answer->done; }, std::chrono::seconds(30)));
    EXPECT_TRUE(editorGone());
    ASSERT_TRUE(answer->values.has_value());
    EXPECT_EQ(ks::fieldEntry(*answer->values, MetadataField::title)->value(), ks::MetadataValue(QStringLiteral("Cove Renamed")));
    const nlohmann::json flac = kstest::readTagsIndependently(paths[0]);
    const nlohmann::json mp3 = kstest::readTagsIndependently(paths[1]);
    EXPECT_EQ(firstTagOf(flac, "ALBUM"), "Cove Renamed");
    EXPECT_EQ(firstTagOf(flac, "MYSTERY"), "kept");
    EXPECT_EQ(firstTagOf(mp3, "TALB"), "Cove Renamed");
    EXPECT_EQ(firstTagOf(mp3, "TXXX:MYSTERY"), "kept");
}

TEST_F(MetadataEditorScreenTest, aBadYearShowsItsErrorAndEscapeThenDropsEveryEdit) {
    const QStringList paths =
        addMusic({{QStringLiteral("Ann/Night/One.flac"),
                   soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}}, {"date", {"2001"}}})}});
    scanned();
    const QList<ks::Track> all = runTask(combined->tracks(std::nullopt));
    ASSERT_EQ(all.size(), 1);
    const auto answer = openOn(ItemKind::track, EditTarget::ofTrack(all.first()));
    // A valid edit beside the invalid one, so that the file checks at the end also prove that a
    // refused save doesn't write the good half.
    typeInto(input(MetadataField::title), QStringLiteral("Changed"));
    typeInto(input(MetadataField::year), QStringLiteral("19x9"));
    press(QStringLiteral("editSave"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("editError"))->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("editError")), QStringLiteral("Year must be a number"));
    // The error is shown in place of the count of changes, though both edits are still pending.
    EXPECT_FALSE(view->item(QStringLiteral("editCount"))->isVisible());
    saveScreen(QStringLiteral("metadata_editor_save_error"));

    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    // Nothing was saved, so there is no answer, no announcement, and the file still holds its
    // first title and date.
    EXPECT_EQ(answer->values, std::nullopt);
    EXPECT_TRUE(announced.isEmpty());
    const nlohmann::json tags = kstest::readTagsIndependently(paths.first());
    EXPECT_EQ(firstTagOf(tags, "TITLE"), "One");
    EXPECT_EQ(firstTagOf(tags, "DATE"), "2001");
}

TEST_F(MetadataEditorScreenTest, aFieldIsEditedInPlaceAndEscapeTabAndEnterLeaveItAsTheySay) {
    addMusic({{QStringLiteral("Ann/Night/One.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}}})}});
    scanned();
    const QList<ks::Track> all = runTask(combined->tracks(std::nullopt));
    ASSERT_EQ(all.size(), 1);
    openOn(ItemKind::track, EditTarget::ofTrack(all.first()));
    // The cast gives null if the property holds another type, so the pointer is checked before
    // use. The model is read directly to tell what a field holds apart from what its input shows.
    auto* model = qvariant_cast<app::MetadataEditorModel*>(view->item(QStringLiteral("metadataEditor"))->property("model"));
    ASSERT_NE(model, nullptr);
    // current() names the field being edited and is empty when none is, which is how the steps
    // below tell an open field from a closed one.
    app::InspectorEditing* editing = model->editing();
    const QStringList order = model->order();
    ASSERT_GE(order.size(), 2);
    ASSERT_EQ(order.first(), QStringLiteral("title"));
    QQuickItem* face = view->item(QStringLiteral("editFace_title"));
    ASSERT_NE(face, nullptr);

    // Enter on the face opens it with the whole text selected; what is typed replaces it.
    face->forceActiveFocus();
    view->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return input(MetadataField::title)->hasActiveFocus(); }));
    EXPECT_EQ(editing->current(), QStringLiteral("title"));
    EXPECT_EQ(input(MetadataField::title)->property("selectedText").toString(), QStringLiteral("One"));
    // Built by hand so that it carries the text "T"; the same event is sent again after Shift+Tab.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("T"));
    QCoreApplication::sendEvent(&view->window(), &typed);
    // The model follows the typing at once, before the edit has ended. The whole of "One" was
    // selected, so the result is "T" and not "OneT".
    EXPECT_EQ(model->textOf(QStringLiteral("title")), QStringLiteral("T"));

    // Escape puts back what the field held when the edit began, and the face has the focus.
    view->keyClick(Qt::Key_Escape);
    EXPECT_EQ(model->textOf(QStringLiteral("title")), QStringLiteral("One"));
    EXPECT_EQ(editing->current(), QString());
    ASSERT_TRUE(runUntil([&] { return face->hasActiveFocus(); }));
    // Inside an open field Escape ends only that edit; the dialog stays.
    EXPECT_TRUE(view->item(QStringLiteral("metadataEditor")) != nullptr);

    // Tab goes on to the next field of the order, Shift+Tab back; Enter ends with the text kept.
    view->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return input(MetadataField::title)->hasActiveFocus(); }));
    EXPECT_EQ(editing->current(), QStringLiteral("title"));
    view->keyClick(Qt::Key_Tab);
    EXPECT_EQ(editing->current(), order.at(1));
    // The model moves on at once, but the focus reaches the new input later, so it is waited for.
    ASSERT_TRUE(runUntil([&] { return input(*ks::metadataFieldFromString(order.at(1)))->hasActiveFocus(); }));
    // The artists field shows its names as chips and an empty input.
    ASSERT_EQ(order.at(1), QStringLiteral("artist"));
    EXPECT_EQ(input(MetadataField::artist)->property("text").toString(), QString());
    EXPECT_EQ(model->textOf(QStringLiteral("artist")), QStringLiteral("Ann"));
    saveScreen(QStringLiteral("metadata_editor_tags_in_place"));
    // Qt delivers Shift+Tab as its own key, Key_Backtab, with the Shift modifier.
    view->keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editing->current(), QStringLiteral("title"));
    ASSERT_TRUE(runUntil([&] { return input(MetadataField::title)->hasActiveFocus(); }));
    QCoreApplication::sendEvent(&view->window(), &typed);
    view->keyClick(Qt::Key_Return);
    EXPECT_EQ(editing->current(), QString());
    // "T" again and not "OneT", so coming back with Shift+Tab selects the whole text just as Enter
    // does.
    EXPECT_EQ(model->textOf(QStringLiteral("title")), QStringLiteral("T"));
    EXPECT_TRUE(runUntil([&] { return face->hasActiveFocus(); }));
    EXPECT_TRUE(model->changedOf(QStringLiteral("title")));

    // The change dot puts the field back.
    QQuickItem* dot = nullptr;
    // Rows have a dot whether or not it is shown. The title is the one field changed at this
    // point, so the visible dot is its own.
    for (QQuickItem* each : view->items(QStringLiteral("editChangeDot")))
        if (each->isVisible()) dot = each;
    ASSERT_NE(dot, nullptr);
    view->click(view->centreOf(dot));
    EXPECT_EQ(model->textOf(QStringLiteral("title")), QStringLiteral("One"));
    EXPECT_FALSE(model->changedOf(QStringLiteral("title")));
}

TEST_F(MetadataEditorScreenTest, theReleaseTypeIsChosenFromItsMenuAndNoneEmptiesIt) {
    addMusic({{QStringLiteral("Cove/1.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Cove"}}, {"albumartist", {"Ann"}}, {"title", {"One"}}})}});
    scanned();
    const ks::Album album = albumTitled(QStringLiteral("Cove"));
    openOn(ItemKind::album, EditTarget::ofAlbum(album), tracksOf(album));
    auto* model = qvariant_cast<app::MetadataEditorModel*>(view->item(QStringLiteral("metadataEditor"))->property("model"));
    ASSERT_NE(model, nullptr);
    // The label and checked state of the lines now shown. Hidden lines and lines without a label
    // are left out, so an empty result means that the menu is closed.
    const auto menuLines = [&] {
        std::vector<std::pair<QString, bool>> lines;
        for (QQuickItem* line : view->items(QStringLiteral("menuLine")))
            if (line->isVisible() && !line->property("label").toString().isEmpty())
                lines.emplace_back(line->property("label").toString(), line->property("entry").toMap().value("checked").toBool());
        return lines;
    };
    // Opens the menu, clicks a line and waits for the menu to close. If no line has the label
    // nothing is clicked, and the last wait fails. The assertions inside leave the lambda only, so
    // the test's own checks still run.
    const auto choose = [&](const QString& label) {
        press(QStringLiteral("editOption_releaseType"));
        ASSERT_TRUE(runUntil([&] { return menuLines().size() == 11; }));
        // Once the menu has opened fully, so that its lines are where they are drawn.
        runUntil([] { return false; }, std::chrono::milliseconds(400));
        for (QQuickItem* line : view->items(QStringLiteral("menuLine")))
            if (line->isVisible() && line->property("label").toString() == label) {
                view->click(view->centreOf(line));
                break;
            }
        ASSERT_TRUE(runUntil([&] { return menuLines().empty(); }));
    };
    // The same empty value has two names: the button says "Not set", and the menu shows it as a
    // checked "None".
    EXPECT_EQ(textOf(QStringLiteral("editOption_releaseType")), QStringLiteral("Not set"));
    press(QStringLiteral("editOption_releaseType"));
    ASSERT_TRUE(runUntil([&] { return menuLines().size() == 11; }));
    const auto shown = menuLines();
    EXPECT_EQ(shown.front(), (std::pair<QString, bool>{QStringLiteral("None"), true}));
    EXPECT_EQ(shown.back().first, QStringLiteral("Other"));
    // Escape closes the menu but not the editor behind it, which the choices below still use.
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return menuLines().empty(); }));

    choose(QStringLiteral("EP"));
    EXPECT_EQ(model->textOf(QStringLiteral("releaseType")), QStringLiteral("EP"));
    EXPECT_EQ(textOf(QStringLiteral("editOption_releaseType")), QStringLiteral("EP"));
    EXPECT_TRUE(model->changedOf(QStringLiteral("releaseType")));
    choose(QStringLiteral("None"));
    EXPECT_EQ(model->textOf(QStringLiteral("releaseType")), QString());
    // The file had no release type to begin with, so choosing None after EP returns to the
    // starting value and the field no longer counts as changed.
    EXPECT_FALSE(model->changedOf(QStringLiteral("releaseType")));
}

TEST_F(MetadataEditorScreenTest, hostileTextsStayPlainOneLineAndInsideTheWindow) {
    // The repeated word gives 8 × 38 = 304 characters, cut to 300. The cut falls inside the last
    // word, so the title doesn't end in a space that trimming could remove.
    const QString longTitle = QString(QStringLiteral("Endless ")).repeated(38).left(300);
    const QString rtl = QStringLiteral("\u05e9\u05d9\u05e8 \u05dc\u05d9\u05dc\u05d4 \u0623\u063a\u0646\u064a\u0629");
    // Holds both tags and an entity, so any reading of it as markup would change the text seen.
    const QString html = QStringLiteral("<b>Bold</b> &amp; <a href=\"x\">link</a>");
    addMusic({{QStringLiteral("Odd/01.flac"),
               soundOf(AudioFormat::Flac, {{"album", {html}}, {"artist", {rtl}}, {"title", {longTitle}}})}});
    scanned();
    const QList<ks::Track> all = runTask(combined->tracks(std::nullopt));
    ASSERT_EQ(all.size(), 1);
    openOn(ItemKind::track, EditTarget::ofTrack(all.first()));
    QQuickItem* title = view->item(QStringLiteral("editHeaderTitle"));
    QQuickItem* meta = view->item(QStringLiteral("editHeaderMeta"));
    ASSERT_TRUE(title && meta);
    EXPECT_EQ(title->property("text").toString(), longTitle);
    // The property keeps the full title while the drawn line is cut short, which is what truncated
    // reports.
    EXPECT_TRUE(title->property("truncated").toBool());
    // This line shows the album's name, here the one with markup in it, so its format must be
    // plain text for the tags to appear as typed.
    EXPECT_EQ(meta->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(input(MetadataField::album)->property("text").toString(), html);
    QQuickItem* frame = view->item(QStringLiteral("metadataEditor"));
    // Mapped to scene coordinates, since the editor's own position is relative to its parent and
    // could not be compared with the window's edges.
    const QRectF shown = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), 1000);
    EXPECT_LE(shown.bottom(), 760);
    saveScreen(QStringLiteral("metadata_editor_hostile"));
}

TEST_F(MetadataEditorScreenTest, theGridShowsEachKindsSectionsAndTheKeyboardSkipsRowsThatAreNotTexts) {
    addMusic({{QStringLiteral("Cove/1.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Cove"}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}}, {"title", {"One"}}})}});
    scanned();
    const ks::Album album = albumTitled(QStringLiteral("Cove"));
    const QList<EditTarget> tracks = tracksOf(album);
    ASSERT_EQ(tracks.size(), 1);
    // The model nests its sections in groups; this flattens them to their titles, in the order
    // given.
    const auto sectionsOf = [](const app::MetadataEditorModel& model) {
        QStringList titles;
        for (const QVariant& group : model.groups())
            for (const QVariant& section : group.toList()) titles << section.toMap().value(QStringLiteral("title")).toString();
        return titles;
    };
    // The folder source takes no sort titles and no release type.
    struct Case {
        EditTarget target;
        QStringList sections;
        QString order;
    };
    const std::vector<Case> cases{
        {tracks.first(), {QStringLiteral("Song"), QStringLiteral("Album"), QStringLiteral("Style"), QStringLiteral("Library")},
         QStringLiteral("title,artist,composer,lyricist,conductor,album,trackNumber,discNumber,discSubtitle,year,"
                        "originalYear,genres,moods,bpm,grouping,comment")},
        {EditTarget::ofAlbum(album), {QStringLiteral("Album"), QStringLiteral("Release")}, QStringLiteral("title,albumArtist,genres,label,year,originalYear,summary")},
    };
    for (const Case& c : cases) {
        app::MetadataEditSession::Services services;
        services.library = combined.get();
        // The model is built straight from a session, with no dialog opened, because the sections
        // and the keyboard order can be read from it alone. It takes ownership of the session.
        const app::MetadataEditorModel model(std::make_unique<app::MetadataEditSession>(services, c.target), QString());
        EXPECT_EQ(sectionsOf(model), c.sections) << ks::toString(c.target.kind).toStdString();
        const QStringList order = model.order();
        EXPECT_EQ(order.join(QLatin1Char(',')), c.order);
        // None of these is a row of text to type in, so Tab must not stop at them.
        for (const char* never : {"releaseType", "rating", "compilation"})
            EXPECT_FALSE(order.contains(QString::fromLatin1(never))) << never;
    }
    // Splitting at semicolons, trimming, and dropping blank parts: "A; ;B" gives A, a blank and B,
    // hence "A & B", while " ; " has nothing but blanks and gives an empty credit.
    const std::vector<std::pair<QString, QString>> credits{{QStringLiteral("A; ;B"), QStringLiteral("A & B")},
                                                           {QStringLiteral("A;B;C"), QStringLiteral("A, B & C")},
                                                           {QStringLiteral(" A "), QStringLiteral("A")},
                                                           {QStringLiteral(" ; "), QString()}};
    for (const auto& [text, shown] : credits) EXPECT_EQ(app::MetadataEditorModel::credit(text), shown) << text.toStdString();
}

TEST_F(MetadataEditorScreenTest, anArtistShowsItsNameRowsAcrossTheWholeWidthAndARatingChangeCounts) {
    addMusic({{QStringLiteral("Ann/01.flac"), soundOf(AudioFormat::Flac, {{"artist", {"Ann"}}, {"title", {"One"}}})}});
    scanned();
    const QList<ks::Artist> artists = runTask(combined->artists(std::nullopt));
    ASSERT_EQ(artists.size(), 1);
    const auto answer = openOn(ItemKind::artist, EditTarget::ofArtist(artists.first()));
    EXPECT_EQ(view->property(QStringLiteral("editFrame"), "title").toString(), QStringLiteral("Artist info"));
    QStringList labels;
    for (QQuickItem* label : view->items(QStringLiteral("editLabel"))) labels << label->property("text").toString();
    // Without a store of kept tags the folder source takes an artist's name and summary.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Name"), QStringLiteral("Rating"), QStringLiteral("Summary")}));
    QQuickItem* name = input(MetadataField::title);
    QQuickItem* body = view->item(QStringLiteral("editBody"));
    ASSERT_TRUE(name && body);
    // Past the label column of the rows.
    EXPECT_GT(name->width(), body->width() * 0.8);
    saveScreen(QStringLiteral("metadata_editor_artist"));

    QQuickItem* stars = view->item(QStringLiteral("editRating"));
    ASSERT_NE(stars, nullptr);
    // The fourth star's right half: four stars.
    view->click(view->pointOf(stars, QPointF(stars->property("rowWidth").toDouble() * 0.78, stars->height() / 2)));
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("editCount")) == QStringLiteral("1 change"); }));
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    // The rating counted as a change but was not saved, so Escape drops it like any typed text.
    EXPECT_EQ(answer->values, std::nullopt);
}

TEST_F(MetadataEditorScreenTest, aCoverChosenOnTheArtworkPageIsWrittenIntoEveryFileOfTheAlbum) {
    const QStringList paths = addMusic(
        {{QStringLiteral("Cove/1.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Cove"}}, {"albumartist", {"Ann"}}, {"title", {"One"}}, {"tracknumber", {"1"}}})},
         {QStringLiteral("Cove/2.mp3"),
          soundOf(AudioFormat::Mp3, {{"album", {"Cove"}}, {"albumartist", {"Ann"}}, {"title", {"Two"}}, {"tracknumber", {"2"}}})}});
    scanned();
    const ks::Album album = albumTitled(QStringLiteral("Cove"));
    const auto answer = openOn(ItemKind::album, EditTarget::ofAlbum(album), tracksOf(album));
    press(QStringLiteral("editTab_Artwork"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("artworkPage"))->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("artTitle")), QStringLiteral("Front cover"));
    EXPECT_FALSE(view->item(QStringLiteral("artRevert"))->isVisible());

    // What the file chooser hands over: a PNG kept byte for byte.
    const QByteArray png = kstest::AudioFixtures::pngPicture(48, 48, 0xcc6633);
    const QString picked = dir.filePath(QStringLiteral("cover.png"));
    QFile out(picked);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png);
    // Closed before the model is given the path, so that buffered bytes are on disk when the file
    // is read.
    out.close();
    auto* model = qobject_cast<app::MetadataEditorModel*>(
        view->item(QStringLiteral("artworkPage"))->property("model").value<QObject*>());
    ASSERT_NE(model, nullptr);
    model->useArtFile(QUrl::fromLocalFile(picked));
    // The size and format appear once the picture has been read, which happens after the call
    // returns, so they are waited for.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("artDetail")) == QStringLiteral("48 × 48  ·  PNG"); }));
    EXPECT_EQ(textOf(QStringLiteral("artNote")), QStringLiteral("New, saved with your changes"));
    EXPECT_EQ(textOf(QStringLiteral("editCount")), QStringLiteral("1 change"));
    EXPECT_TRUE(view->item(QStringLiteral("artRevert"))->isVisible());
    saveScreen(QStringLiteral("metadata_editor_artwork_pending"));

    press(QStringLiteral("editSave"));
    // Both conditions together mean that the save is over: no change is left to count and the
    // model is no longer writing.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("editCount")).isEmpty() && !model->saving(); },
                         std::chrono::seconds(30)));
    // The album's title was not touched, and this save leaves the dialog open for the Files page
    // below.
    EXPECT_FALSE(answer->done);
    for (const QString& path : paths) {
        const nlohmann::json tags = kstest::readTagsIndependently(path);
        // One picture exactly, so the cover was neither left out nor added twice.
        ASSERT_EQ(tags["pictures"].size(), 1u) << path.toStdString() << tags.dump();
        EXPECT_EQ(tags["pictures"][0]["size"].get<int>(), png.size()) << path.toStdString();
    }

    press(QStringLiteral("editTab_Files"));
    QStringList names;
    ASSERT_TRUE(runUntil([&] {
        // The condition runs repeatedly until it holds, so the list starts afresh each time;
        // otherwise names from earlier rounds would pile up past two.
        names.clear();
        for (QQuickItem* name : view->items(QStringLiteral("fileListName")))
            if (name->isVisible()) names << name->property("text").toString();
        return names.size() == 2;
    }));
    EXPECT_EQ(names, (QStringList{QStringLiteral("1.flac"), QStringLiteral("2.mp3")}));
    saveScreen(QStringLiteral("metadata_editor_album_files"));
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
}

TEST_F(MetadataEditorScreenTest, aTracksFilePageTellsWhereItLiesAndWhatItIs) {
    addMusic({{QStringLiteral("Ann/Night/One.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}}})}});
    scanned();
    const QList<ks::Track> all = runTask(combined->tracks(std::nullopt));
    ASSERT_EQ(all.size(), 1);
    const auto answer = openOn(ItemKind::track, EditTarget::ofTrack(all.first()));
    press(QStringLiteral("editTab_File"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("filePage"))->isVisible(); }));
    QStringList lines;
    for (QQuickItem* line : view->items(QStringLiteral("locationLine"))) lines << line->property("text").toString();
    // The file's name comes first, then its folder under the music root.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("One.flac"), music + QStringLiteral("/Ann/Night")}));
    // "Show in Explorer" stands under the folder, the file being here.
    const QList<QQuickItem*> reveals = view->items(QStringLiteral("locationReveal"));
    // There can be several such links, one of them hidden where it does not apply; a single
    // visible one is enough.
    EXPECT_TRUE(std::any_of(reveals.begin(), reveals.end(), [](QQuickItem* link) { return link->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("fileFact_Format")), QStringLiteral("FLAC"));
    saveScreen(QStringLiteral("metadata_editor_track_file"));
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
}

} // namespace

TEST_F(MetadataEditorScreenTest, theTagRowsSuggestTheLibrarysGenresArtistsAndMoods) {
    addMusic({{QStringLiteral("Ann/Night/One.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}},
                                           {"genre", {"Jazz"}}, {"mood", {"Calm"}}})},
              {QStringLiteral("Bo/Day/Two.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Day"}}, {"artist", {"Bo Lind"}}, {"title", {"Two"}}, {"genre", {"Post-Punk"}}})}});
    scanned();
    ks::Track one;
    // There are two tracks here and their order is not relied on, so the wanted one is found by
    // title. An id left empty means that it was not found.
    for (const ks::Track& track : runTask(combined->tracks(std::nullopt)))
        if (track.title == QStringLiteral("One")) one = track;
    ASSERT_FALSE(one.id.isEmpty());
    const auto answer = openOn(ItemKind::track, EditTarget::ofTrack(one));
    auto* model = qvariant_cast<app::MetadataEditorModel*>(view->item(QStringLiteral("metadataEditor"))->property("model"));
    ASSERT_NE(model, nullptr);
    // The lists are filled after the editor has opened. The moods get a wait of their own below,
    // as they need not arrive together with the others.
    ASSERT_TRUE(runUntil([&] { return !model->knownGenres().isEmpty() && !model->knownArtists().isEmpty(); }));
    // Post-Punk and Bo Lind belong to the other file, so finding them shows that the suggestions
    // come from the library and not from the track being edited.
    EXPECT_EQ(model->knownGenres(), (QStringList{QStringLiteral("Jazz"), QStringLiteral("Post-Punk")}));
    EXPECT_TRUE(model->knownArtists().contains(QStringLiteral("Bo Lind")));
    ASSERT_TRUE(runUntil([&] { return model->knownMoods().contains(QStringLiteral("Calm")); }));

    // The genre row's chip field offers the genres; an artist row offers the names.
    view->waitForFrame();
    QQuickItem* genres = input(MetadataField::genres);
    ASSERT_NE(genres, nullptr);
    // The input sits inside the chip field, so this climbs the parents to the first item that has
    // suggestions. property() gives a null value for a name an item doesn't know, and running out
    // of parents leaves a null pointer for the assertion to catch.
    QQuickItem* genreField = genres->parentItem();
    while (genreField && genreField->property("suggestions").isNull()) genreField = genreField->parentItem();
    ASSERT_NE(genreField, nullptr);
    EXPECT_EQ(genreField->property("suggestions").toStringList(), model->knownGenres());

    // The editor stands at the window's top centre, 96 below its top edge and clear of the bottom.
    QQuickItem* frame = view->items(QStringLiteral("dialogContent")).last();
    const QRectF placed = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    EXPECT_EQ(placed.top(), 96);
    // Half of the window's width of 1000, with one pixel allowed for rounding when the editor's
    // width is odd.
    EXPECT_NEAR(placed.center().x(), 500, 1);
    // The lower edge may reach 736 at most, which leaves 24 free at the bottom of the window.
    EXPECT_LE(placed.bottom(), 760 - 24);
    // The header's first chip is the track's format badge.
    QQuickItem* badge = view->item(QStringLiteral("editHeaderFormat"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->property("codec").toString().toLower(), QStringLiteral("flac"));
    // The item could exist with the right codec and still take no room; a positive width shows
    // that the badge has content to draw.
    EXPECT_GT(badge->width(), 0);
    saveScreen(QStringLiteral("metadata_editor_top_centre"));
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
}
