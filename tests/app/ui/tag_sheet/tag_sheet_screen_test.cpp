// The tag sheet in a real window over the real folder source, opened as the library opens it for
// several tracks: keys from the window, typing into a range, undo and redo, Esc, the status line,
// the primary button and a save to the files, with hostile texts kept plain. Each screen is saved
// under build/screenshots/.
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/state/app_settings.h"
#include "app/ui/info/artwork_picker_model.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/tag_sheet/tag_sheet_menus.h"
#include "app/ui/tag_sheet/tag_sheet_view_model.h"

#include "tests/app/artwork/artwork_services_fixture.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/qml_scene.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

namespace {

using app::EditTarget;
using app::FxMenuEntry;
using app::TagSheetMenus;
using app::SheetColumn;
using kstest::AudioFormat;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using ks::ItemKind;

// The window holds one empty item, anchor, and the dialogs are built on it. The size matches the
// QSize that SetUp gives to QmlScene, so the scene fills the window and item centres can be used
// directly as points to click.
const QString sheetScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1240; height: 780
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// The outcome of one sheet, shared between the test and the coroutine that waits for the sheet.
// done is needed beside values because nullopt stands both for a sheet that is still open and for
// one that was closed without saving.
struct Answer {
    bool done = false;
    std::optional<ks::MetadataValues> values;
};

// Runs beside the test: openSheet drops the returned task, and the coroutine goes on by itself
// until the sheet closes. That is why targets and answer are taken by value. They live in the
// coroutine's own frame, and the shared pointer keeps the answer alive even if the test has
// already returned. The editors are a plain pointer and must outlast the sheet.
QCoro::Task<void> editIn(app::ItemEditors* editors, QList<EditTarget> targets, std::shared_ptr<Answer> answer) {
    QCoro::Task<std::optional<ks::MetadataValues>> editing =
        editors->showEditMetadata(QStringLiteral("Ann \u00b7 Night"), ItemKind::track, std::move(targets), {});
    // The values are stored before done is set, so a test that has seen done can read values at
    // once.
    answer->values = co_await std::move(editing);
    answer->done = true;
}

// A menu's lines as "label" (a divider "-"), with "!" after a line that cannot be chosen and ">"
// after one that opens a flyout.
QStringList linesOf(const QList<FxMenuEntry>& entries) {
    QStringList lines;
    for (const FxMenuEntry& entry : entries) {
        if (entry.divider) {
            lines.append(QStringLiteral("-"));
            continue;
        }
        // A flyout line gets ">" whether or not it can be chosen, since submenu is looked at
        // first. So "Save" that cannot be chosen gives "Save!", while "Change case" gives "Change
        // case>" even where all the lines inside it are off.
        lines.append(entry.label + (entry.submenu ? QStringLiteral(">") : entry.enabled() ? QString() : QStringLiteral("!")));
    }
    return lines;
}

// Returns a reference into the given list, so the list must live as long as the result is used. A
// temporary list is fine within one expression, as in lineOf(tracksMenu(*vm), ...).submenu(), but
// the reference must not be kept past it. A label that is not found adds a failure without
// stopping the test and yields an empty entry.
const FxMenuEntry& lineOf(const QList<FxMenuEntry>& entries, const QString& label) {
    static const FxMenuEntry none;
    for (const FxMenuEntry& entry : entries)
        if (entry.label == label) return entry;
    ADD_FAILURE() << "no line " << label.toStdString();
    return none;
}

// The lines of the menu open now in the window, as it shows them.
QList<FxMenuEntry> openMenuEntries() {
    // With no menu open the list is empty, and the tests use that in both directions: they poll
    // for a filled list after a press and for an empty one after closing.
    QQuickItem* menu = app::FxMenuHost::instance().openMenu();
    if (!menu) return {};
    return app::FxMenuHost::entriesOf(menu->property("currentEntries").value<QJSValue>());
}

// Puts the whole chain together for each test: files on disk, the source over them that the base
// class provides, the combined library, the editors, the dialogs and the window. Tests act through
// the window or the view model, then check what the cells show, what the services recorded and
// what the files hold. SetUp leaves the library without music, so a test has to add files or a
// server before it calls openSheet.
class TagSheetScreenTest : public kstest::LocalWritesTest {
protected:
    // The callbacks given to the editors capture this and read the members when they are called,
    // not now. A test can therefore change discard or columns after SetUp and the next call sees
    // the new value.
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        auto edits = std::make_unique<app::KeptEdits>(*combined, nullptr);
        // The raw pointer is taken before the edits move into the combined library, because
        // installing the artist lists needs it afterwards. The library owns the object, so the
        // pointer stays good as long as that part is in place.
        app::KeptEdits* kept = edits.get();
        combined->setEditsPart(std::move(edits));
        app::CombinedArtistLists::install(*combined, nullptr, nullptr, nullptr, kept);
        view = std::make_unique<QmlScene>(sheetScene, QSize(1240, 780));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        app::MetadataEditors::Services services;
        services.library = [this] { return combined.get(); };
        services.announce = [this](const QSet<QString>& ids) { announced.append(ids); };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        // Stands in for the question dialog: it records the title and text, joined by a space, and
        // answers with discard. It finishes without suspending, so it does not use its captured
        // pointer after the call that started it has returned.
        services.askWith = [this](QString title, QString text, QString, QString) -> QCoro::Task<bool> {
            asked.append(title + QStringLiteral(" ") + text);
            co_return discard;
        };
        // This pair plays the stored column choice. nullopt means that nothing was chosen, which
        // is also what "Reset columns" must store again.
        services.sheetColumns = [this] { return columns; };
        services.saveSheetColumns = [this](std::optional<QStringList> chosen) { columns = std::move(chosen); };
        // Has to come before the services move into the editors. As a virtual call from SetUp, and
        // not from a constructor, it reaches the override of a derived fixture, whose members are
        // complete by then.
        addServices(services);
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    // Takes the chain down from the outside in: the window, then the dialogs, then the editors,
    // whose callbacks reach both the dialogs and the library. The library lets go of its sources
    // before it is destroyed, and the base class, which provides the local source, is torn down
    // last.
    void TearDown() override {
        view.reset();
        dialogs.reset();
        editors.reset();
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::LocalWritesTest::TearDown();
    }

    // What a fixture adds to the editors' services before they are made.
    virtual void addServices(app::MetadataEditors::Services&) {}

    // Writes one FLAC file per title into the folder Night and puts the library over them. {"One",
    // "Two"} gives Night/1.flac with title One and track number 1, then Night/2.flac with title
    // Two and number 2. The additional MYSTERY tag is one the sheet has no part in, so a test can
    // see whether a save leaves it alone. The paths come back for reading the files after a save.
    QStringList album(const std::vector<std::string>& titles, const QStringList& albumArtists = {QStringLiteral("Ann")}) {
        std::vector<std::pair<QString, kstest::FixtureSound>> files;
        for (size_t i = 0; i < titles.size(); ++i)
            files.push_back({QStringLiteral("Night/%1.flac").arg(i + 1),
                             soundOf(AudioFormat::Flac,
                                     {{"album", {"Night"}}, {"albumartist", albumArtists}, {"artist", {"Ann"}},
                                      {"title", {QString::fromStdString(titles[i])}}, {"tracknumber", {QString::number(i + 1)}}},
                                     {{"MYSTERY", {"kept"}}})});
        const QStringList paths = addMusic(files);
        // The source is connected once the files are there, so a test can ask the library for its
        // tracks straight after this call.
        combined->setSources(source.get(), {});
        return paths;
    }
    // Sorting by track number makes row i of the sheet the file with number i + 1, which the tests
    // rely on when they compare cells and files by position. Tracks with equal numbers have no
    // fixed order, so a test with untagged numbers must not count on rows.
    QList<EditTarget> targets() {
        QList<ks::Track> tracks = runTask(combined->tracks(std::nullopt));
        std::sort(tracks.begin(), tracks.end(),
                  [](const ks::Track& a, const ks::Track& b) { return a.index < b.index; });
        QList<EditTarget> all;
        for (const ks::Track& track : tracks) all.append(EditTarget::ofTrack(track));
        return all;
    }
    // Without a choice the sheet opens over the whole library. The result is returned while the
    // sheet is still open; its done flag turns true when the sheet closes.
    std::shared_ptr<Answer> openSheet(std::optional<QList<EditTarget>> chosen = std::nullopt) {
        auto answer = std::make_shared<Answer>();
        editIn(editors.get(), chosen ? *chosen : targets(), answer);
        // Waits for the dialog to be fully opaque and the grid to exist, so that clicks and
        // screenshots do not meet a half-opened sheet. The last dialogContent is the newest
        // dialog. It is an EXPECT because ASSERT macros need a function that returns void.
        EXPECT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(QStringLiteral("tagSheetGrid"));
        }));
        return answer;
    }
    // Fetched through the window's own item, so this is the very view model the screen shows. It
    // is null when no sheet is open. The pointer is not owned here and should not be used after
    // the sheet has closed.
    app::TagSheetViewModel* sheet() {
        QQuickItem* root = view->item(QStringLiteral("tagSheet"));
        return root ? root->property("sheet").value<app::TagSheetViewModel*>() : nullptr;
    }
    void rightPress(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        view->mousePress(view->centreOf(item), Qt::RightButton);
        view->mouseRelease(view->centreOf(item), Qt::RightButton);
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    QString cellText(int row, const char* column) {
        QQuickItem* cell = view->item(QStringLiteral("tagSheetCell_%1_%2").arg(row).arg(QString::fromLatin1(column)));
        if (!cell) return QStringLiteral("<none>");
        for (QQuickItem* child : cell->childItems())
            if (child->objectName() == QStringLiteral("tagSheetCellText")) return child->property("text").toString();
        return QStringLiteral("<no text>");
    }
    // Sends a key with its code, modifiers and text set apart from one another, which is what the
    // AltGr case needs: Ctrl and Alt held, yet with the text "D". The events go straight to the
    // window and are handled before the call returns, so no frame passes between two keys.
    void type(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&view->window(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&view->window(), &release);
    }
    void clickCell(int row, const char* column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QQuickItem* cell = view->item(QStringLiteral("tagSheetCell_%1_%2").arg(row).arg(QString::fromLatin1(column)));
        ASSERT_NE(cell, nullptr) << row << column;
        if (modifiers == Qt::NoModifier) {
            view->click(view->centreOf(cell));
            return;
        }
        QMouseEvent press(QEvent::MouseButtonPress, view->centreOf(cell), view->centreOf(cell), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(&view->window(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, view->centreOf(cell), view->centreOf(cell), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(&view->window(), &release);
    }
    // The cell editor has the keyboard once the frame after the edit began.
    bool editorFocused() {
        // The focus arrives later than the start of the edit, so it is polled for. Tests that type
        // the rest of a word into the editor wait here first;
        // everyKeyTypedIntoACellReachesItAtAnyPace leaves the wait out on purpose.
        return runUntil([&] {
            QQuickItem* focused = view->window().activeFocusItem();
            return focused && focused->objectName() == QStringLiteral("tagSheetEditor");
        });
    }
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->waitForFrame();
        view->save(name);
    }
    // The chip editor of the caret cell has the keyboard.
    bool chipsFocused() {
        // The focused input is found by the tag field's own item name, and the second condition
        // makes sure that the sheet's chip editor is there as well.
        return runUntil([&] {
            QQuickItem* focused = view->window().activeFocusItem();
            return focused && focused->objectName() == QStringLiteral("tagFieldInput") && view->item(QStringLiteral("tagSheetChipEditor"));
        });
    }
    QObject* chipModel() {
        QQuickItem* field = view->item(QStringLiteral("tagSheetChipEditor"));
        return field ? field->property("model").value<QObject*>() : nullptr;
    }
    // Tells an editor without chips, an empty list, from no editor at all, which gives a marker
    // entry. A check for an empty list therefore cannot pass just because the editor failed to
    // open.
    QStringList chips() {
        QObject* model = chipModel();
        return model ? model->property("chips").toStringList() : QStringList{QStringLiteral("<no chip editor>")};
    }
    // The top line of the suggestion list, or an empty string when there is no chip editor or
    // nothing is suggested.
    QString firstSuggestion() {
        QObject* model = chipModel();
        const QVariantList lines = model ? model->property("lines").toList() : QVariantList();
        return lines.isEmpty() ? QString() : lines.first().toMap().value(QStringLiteral("text")).toString();
    }
    // Sends just the characters, with no real key code, which is enough once an editor has the
    // keyboard. pressKey is the variant for tests where the code and Shift matter too.
    void typeText(const QString& text) {
        for (QChar c : text) type(Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    // One key as a keyboard sends it: its code, Shift for a capital, its text ("\b" is Backspace).
    void pressKey(QChar c) {
        if (c == QLatin1Char('\b')) {
            type(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            return;
        }
        // Qt numbers the letter keys from A in alphabetical order, so "m" becomes Key_A + 12,
        // which is Key_M. Other printable ASCII characters have their own character code as key
        // code. Letters outside A to Z would give a meaningless code, so this is for plain English
        // text.
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
        type(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }

    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    // One set of ids per announcement, so the size says how often the library was told of a change
    // and the last entry says what the latest one covered.
    QList<QSet<QString>> announced;
    QStringList asked;
    // The answer to the question about unsaved work: false keeps the sheet open. A test that
    // closes a changed sheet has to set it to true first, or done stays false.
    bool discard = false;
    // Set before openSheet, this is the column choice the sheet opens with. Afterwards it holds
    // what the sheet stored last.
    std::optional<QStringList> columns;
};

TEST_F(TagSheetScreenTest, keysEditARangeUndoAndRedoAndEscClosesOnlyWithoutWork) {
    const QStringList paths = album({"One", "Two", "Three", "Four", "Five", "Six"});
    const auto answer = openSheet();
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")),
              QStringLiteral("Click a cell and type. Drag down a column to fill a run of tracks at once."));
    EXPECT_EQ(view->property(QStringLiteral("tagSheetPrimary"), "label").toString(), QStringLiteral("No changes"));
    EXPECT_EQ(cellText(2, "title"), QStringLiteral("Three"));
    EXPECT_EQ(cellText(2, "file"), QStringLiteral("3.flac"));
    saveScreen(QStringLiteral("tag_sheet"));

    // A run of five album cells: Shift+Down from the first.
    clickCell(0, "album");
    // The click selects one cell and each Shift+Down adds one, so four presses make five and leave
    // the sixth row as the control.
    for (int i = 0; i < 4; ++i) view->keyClick(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(vm->model().selectedCount(), 5);
    // Alt with a letter does not edit; Ctrl+Alt (AltGr) with a letter types.
    type(Qt::Key_D, Qt::AltModifier, QStringLiteral("d"));
    EXPECT_FALSE(vm->editing());
    // The key that begins an edit is also its first character. "D" here and "ay" below make "Day",
    // and the old value "Night" is replaced, not extended.
    type(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("D"));
    ASSERT_TRUE(vm->editing());
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")),
              QStringLiteral("Enter gives all 5 selected cells this value \u00b7 Esc cancels"));
    ASSERT_TRUE(editorFocused());
    for (QChar c : QStringLiteral("ay")) type(Qt::Key_unknown, Qt::NoModifier, QString(c));
    saveScreen(QStringLiteral("tag_sheet_editing"));
    view->keyClick(Qt::Key_Return);
    EXPECT_FALSE(vm->editing()) << "the caret did not move, so no new edit begins";
    EXPECT_EQ(vm->model().selectedCount(), 5) << "the range stays selected";
    for (int row = 0; row < 5; ++row) EXPECT_EQ(cellText(row, "album"), QStringLiteral("Day")) << row;
    EXPECT_EQ(cellText(5, "album"), QStringLiteral("Night"));
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")), QStringLiteral("5 changes in 5 tracks"));
    EXPECT_EQ(view->property(QStringLiteral("tagSheetPrimary"), "label").toString(), QStringLiteral("Save 5 changes"));

    // The five cells were filled by one Enter and count as one step, so a single Ctrl+Z takes them
    // all back. The checks look at the first row after the undo and at the last filled row after
    // the redo.
    view->keyClick(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cellText(0, "album"), QStringLiteral("Night"));
    view->keyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cellText(0, "album"), QStringLiteral("Day")) << "Ctrl+Shift+Z redoes";
    view->keyClick(Qt::Key_Z, Qt::ControlModifier);
    view->keyClick(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cellText(4, "album"), QStringLiteral("Day")) << "Ctrl+Y redoes";

    // A year typed as text is a problem: the primary button asks to fix it.
    clickCell(1, "year");
    type(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_FALSE(vm->editing()) << "a number cell starts no edit with a letter";
    type(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    ASSERT_TRUE(vm->editing());
    ASSERT_TRUE(editorFocused());
    // Together with the "1" that began the edit, this makes 10000. The cell takes the text but is
    // marked as a problem, and the value stays in the sheet until it is undone or corrected.
    for (QChar c : QStringLiteral("0000")) type(Qt::Key_0, Qt::NoModifier, QString(c));
    view->keyClick(Qt::Key_Return);
    EXPECT_TRUE(vm->editing()) << "Enter on one cell goes on editing the next";
    EXPECT_EQ(vm->model().caretRow(), 2);
    // Cancels just the edit that Enter opened on row 2. The 10000 in row 1 was committed before
    // and stays, which is why the status line can report it now.
    view->keyClick(Qt::Key_Escape);
    EXPECT_TRUE(asked.isEmpty()) << "Esc in the editor only cancels the edit";
    EXPECT_FALSE(vm->editing());
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")), QStringLiteral("Year must be a whole number"));
    EXPECT_EQ(view->property(QStringLiteral("tagSheetPrimary"), "label").toString(), QStringLiteral("Fix 1 cell"));
    EXPECT_FALSE(view->property(QStringLiteral("tagSheetPrimary"), "actionable").toBool());
    saveScreen(QStringLiteral("tag_sheet_problem"));
    // Takes the bad year back. What remains are the five album changes, the number that the
    // question below must name.
    view->keyClick(Qt::Key_Z, Qt::ControlModifier);

    // Esc with a range collapses it; on one cell with work it asks, and keeping edits keeps the sheet.
    clickCell(0, "title");
    view->keyClick(Qt::Key_Down, Qt::ShiftModifier);
    view->keyClick(Qt::Key_Escape);
    EXPECT_EQ(vm->model().selectedCount(), 1);
    // Now a single cell is selected and no edit is open, so Esc asks to close the sheet. discard
    // is still false, so the answer keeps the sheet and its changes.
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked.first(), QStringLiteral("Discard your changes? Not saved yet: 5 changes in 5 tracks."));
    EXPECT_FALSE(answer->done);

    // Saving writes the files and closes the sheet with an empty map.
    QQuickItem* primary = view->item(QStringLiteral("tagSheetPrimary"));
    view->click(view->centreOf(primary));
    // The save works on real files, so it gets a longer limit than the default wait.
    ASSERT_TRUE(runUntil([&] { return answer->done; }, std::chrono::seconds(60)));
    ASSERT_TRUE(answer->values.has_value());
    // An empty map that is present differs from nullopt: the sheet has done the writing itself and
    // hands no values back, while nullopt reports that it was closed without a save.
    EXPECT_TRUE(answer->values->empty());
    EXPECT_EQ(announced.size(), 1);
    // Reads the tags by another route than the app's own reader, so an error shared by its reading
    // and writing cannot hide. The sixth file must still say Night, and the additional tag must
    // have survived in all six.
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tags[i]["tags"]["ALBUM"][0], i < 5 ? "Day" : "Night") << i;
        EXPECT_EQ(tags[i]["tags"]["MYSTERY"][0], "kept") << i;
    }
}

TEST_F(TagSheetScreenTest, aSheetWithoutWorkClosesOnEscAndHostileTextsStayPlain) {
    // Three awkward titles, one for each row: one far wider than its cell, one in a right-to-left
    // script, and one with markup that must appear letter by letter instead of being rendered.
    const std::string longTitle(300, 'W');
    album({longTitle, "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", "<b>bold</b> &amp; <i>x</i>"});
    const auto answer = openSheet();
    EXPECT_EQ(cellText(2, "title"), QStringLiteral("<b>bold</b> &amp; <i>x</i>"));
    QQuickItem* cell = view->item(QStringLiteral("tagSheetCell_0_title"));
    ASSERT_NE(cell, nullptr);
    for (QQuickItem* child : cell->childItems()) {
        if (child->objectName() == QStringLiteral("tagSheetCellText"))
            EXPECT_LE(child->width(), cell->width()) << "a long title is cut inside its cell";
    }
    saveScreen(QStringLiteral("tag_sheet_hostile"));

    // Find and replace over the titles: the bar, its hint and the message.
    clickCell(0, "title");
    view->keyClick(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("tagSheetFind"))->isVisible(); }));
    EXPECT_EQ(view->property(QStringLiteral("tagSheetFind"), "placeholderText").toString(), QStringLiteral("Find in Title"));
    sheet()->replaceAll(QStringLiteral("zzz"), QStringLiteral("y"));
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")), QStringLiteral("Nothing to replace in title."));
    // The capital letter still finds "<b>" in the third title, so the search ignores case. Only
    // that title holds it, which gives the count of one cell.
    sheet()->replaceAll(QStringLiteral("<B>"), QString());
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")), QStringLiteral("Replaced in 1 cell."));
    saveScreen(QStringLiteral("tag_sheet_find"));
    // Takes the replacement back, so the sheet is without work again. The end of the test depends
    // on it: with a change left, Esc would ask and the sheet would stay open.
    sheet()->model().undo();
    sheet()->closeFind();

    // Copy and paste go through the system clipboard as plain text.
    clickCell(0, "file");
    // From a file cell, Ctrl+A takes the whole file column, and the copy has one name per line.
    // The range it leaves is also what the first Esc at the end of the test collapses.
    view->keyClick(Qt::Key_A, Qt::ControlModifier);
    view->keyClick(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1.flac\n2.flac\n3.flac"));

    // The columns menu opens on a secondary press on a header.
    QQuickItem* albumHeader = view->item(QStringLiteral("tagSheetHeader_album"));
    ASSERT_NE(albumHeader, nullptr);
    view->mousePress(view->centreOf(albumHeader), Qt::RightButton);
    view->mouseRelease(view->centreOf(albumHeader), Qt::RightButton);
    ASSERT_TRUE(runUntil([&] { return !openMenuEntries().isEmpty(); }));
    EXPECT_EQ(openMenuEntries().first().label, QStringLiteral("Hide Album")) << "after the file cell was revealed";
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return openMenuEntries().isEmpty(); }));
    // The columns menu: hiding a column keeps the choice; "Reset columns" forgets it.
    const QList<app::FxMenuEntry> menu = sheet()->columnsMenuEntries(SheetColumn::album);
    QStringList labels;
    for (const app::FxMenuEntry& entry : menu) labels.append(entry.divider ? QStringLiteral("-") : entry.label);
    EXPECT_EQ(labels.first(), QStringLiteral("Hide Album"));
    EXPECT_FALSE(labels.contains(QStringLiteral("Title")));
    EXPECT_EQ(labels.last(), QStringLiteral("Reset columns"));
    menu.first().onTap();
    EXPECT_FALSE(sheet()->model().columns().contains(SheetColumn::album));
    ASSERT_TRUE(columns.has_value());
    EXPECT_FALSE(columns->contains(QStringLiteral("album")));
    EXPECT_TRUE(columns->contains(QStringLiteral("narrator"))) << "a book sheet's own columns stay chosen";
    EXPECT_EQ(view->item(QStringLiteral("tagSheetHeader_album")), nullptr);
    // Without a column the menu belongs to no header, and "Reset columns" is still its last line.
    // Afterwards the stored choice must be nullopt again and not a list that merely equals the
    // default.
    sheet()->columnsMenuEntries(std::nullopt).last().onTap();
    EXPECT_TRUE(sheet()->model().columns().contains(SheetColumn::album));
    EXPECT_FALSE(columns.has_value());

    view->keyClick(Qt::Key_Escape);
    EXPECT_FALSE(answer->done) << "the first Esc collapses the range";
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    EXPECT_FALSE(answer->values.has_value());
    EXPECT_TRUE(asked.isEmpty());
}

// A file named in a right-to-left script reads left to right in its cell, so that its extension
// stays at its end; a left-to-right name shows as it is.
TEST_F(TagSheetScreenTest, aRightToLeftFileNameKeepsItsExtensionAtItsEnd) {
    addMusic({{QStringLiteral("Night/\u05e9\u05dc\u05d5\u05dd.flac"),
               soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"title", {"One"}}, {"tracknumber", {"1"}}})},
              {QStringLiteral("Night/2.flac"), soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"title", {"Two"}}, {"tracknumber", {"2"}}})}});
    combined->setSources(source.get(), {});
    openSheet();
    // U+200E is the left-to-right mark. A text's direction normally follows its first strong
    // letter, so a name that begins in Hebrew would be laid out from right to left, with ".flac"
    // at the left end. The mark in front settles the direction first. The second name needs none
    // and is expected without it.
    EXPECT_EQ(cellText(0, "file"), QStringLiteral("\u200e\u05e9\u05dc\u05d5\u05dd.flac"));
    EXPECT_EQ(cellText(1, "file"), QStringLiteral("2.flac"));
    saveScreen(QStringLiteral("tag_sheet_right_to_left_file"));
}

TEST_F(TagSheetScreenTest, theMenuBarsMenusFollowTheSheetAndFillColumnsTheyShowFirst) {
    album({"One", "Two", "Three"});
    const auto answer = openSheet();
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    app::TagSheetModel& model = vm->model();
    EXPECT_EQ(textOf(QStringLiteral("tagSheetSubtitle")), QStringLiteral("Ann \u00b7 Night \u00b7 3 tracks"));
    EXPECT_EQ(TagSheetMenus::titles(), (QStringList{"File", "Edit", "Tracks", "View"}));

    // File: nothing to save, then one change, then a problem cell.
    EXPECT_EQ(linesOf(TagSheetMenus::fileMenu(*vm)), (QStringList{"Save!", "Revert all changes!", "-", "Close"}));
    // These steps set values through the model and not by keys. The menus are built from the view
    // model's present state, so each call to fileMenu reflects what was just set.
    model.select(0, SheetColumn::title);
    model.set(QStringLiteral("Uno"));
    EXPECT_EQ(linesOf(TagSheetMenus::fileMenu(*vm)), (QStringList{"Save 1 change", "Revert all changes", "-", "Close"}));
    model.select(1, SheetColumn::year);
    model.set(QStringLiteral("x"));
    // Both changes are counted, but the "x" in the year cell blocks saving, so the line shows 2
    // and cannot be chosen.
    EXPECT_EQ(linesOf(TagSheetMenus::fileMenu(*vm)).first(), QStringLiteral("Save 2 changes!")) << "a problem cell";

    // Edit and Tracks on a number column: text commands are off, the rest follow the column.
    EXPECT_EQ(linesOf(TagSheetMenus::editMenu(*vm)),
              (QStringList{"Undo", "Redo!", "-", "Cut", "Copy", "Paste", "Clear", "-", "Fill down", "Select column", "-",
                           "Find and replace\u2026!"}));
    const QList<FxMenuEntry> tracks = TagSheetMenus::tracksMenu(*vm);
    EXPECT_EQ(linesOf(tracks), (QStringList{"Number tracks>", "From file names>", "Change case>", "Tidy spaces!", "-", "Cover>"}));
    EXPECT_EQ(linesOf(lineOf(tracks, QStringLiteral("Change case")).submenu()),
              (QStringList{"Title Case!", "Sentence case!", "UPPER CASE!", "lower case!"}));
    // Without an artwork picker no cover is looked for online; one album can take a chosen image.
    EXPECT_EQ(linesOf(lineOf(tracks, QStringLiteral("Cover")).submenu()),
              (QStringList{"Choose image\u2026", "Remove cover", "-", "Revert cover!"}));
    // The same flyout with a text column under the caret: the four case commands can now be
    // chosen, while the flyout line itself looks the same in both cases.
    model.select(0, SheetColumn::title);
    EXPECT_EQ(linesOf(lineOf(TagSheetMenus::tracksMenu(*vm), QStringLiteral("Change case")).submenu()),
              (QStringList{"Title Case", "Sentence case", "UPPER CASE", "lower case"}));
    vm->revertEverything();

    // Numbering per disc shows the hidden track and disc columns first (in the sheet's order).
    vm->toggleColumn(QStringLiteral("track"));
    // The track column is shown by default and can simply be toggled off. The disc column is
    // toggled only if it is shown, because toggling a hidden one would bring it up.
    if (model.columns().contains(SheetColumn::disc)) vm->toggleColumn(QStringLiteral("disc"));
    ASSERT_FALSE(model.columns().contains(SheetColumn::track));
    ASSERT_FALSE(model.columns().contains(SheetColumn::disc));
    const QList<SheetColumn> before = model.columns();
    // The entries are kept and run twice below. They act on the view model when chosen, so the
    // second run sees the columns that the first one revealed.
    const QList<FxMenuEntry> numbering = lineOf(TagSheetMenus::tracksMenu(*vm), QStringLiteral("Number tracks")).submenu();
    lineOf(numbering, QStringLiteral("Start again on each disc")).onTap();
    QList<SheetColumn> numbered = before + QList<SheetColumn>{SheetColumn::track, SheetColumn::disc};
    // The order of the SheetColumn values is the order of the columns in the sheet. Sorting
    // therefore gives the expected result wherever track and disc belong, not at the end where
    // they were appended.
    std::sort(numbered.begin(), numbered.end());
    EXPECT_EQ(model.columns(), numbered);
    ASSERT_TRUE(columns.has_value()) << "the shown columns are kept";
    EXPECT_TRUE(columns->contains(QStringLiteral("disc")));
    lineOf(numbering, QStringLiteral("1, 2, 3\u2026")).onTap();
    EXPECT_EQ(model.columns(), numbered) << "nothing hidden";

    // View: sorting, and no window lines while second windows are not available.
    EXPECT_EQ(linesOf(TagSheetMenus::viewMenu(*vm)), (QStringList{"Columns>", "Reset sort!"}));
    model.sortBy(SheetColumn::title);
    EXPECT_EQ(linesOf(TagSheetMenus::viewMenu(*vm)), (QStringList{"Columns>", "Reset sort"}));
    const QStringList columnLines = linesOf(lineOf(TagSheetMenus::viewMenu(*vm), QStringLiteral("Columns")).submenu());
    EXPECT_FALSE(columnLines.contains(QStringLiteral("Title")));
    EXPECT_EQ(columnLines.last(), QStringLiteral("Reset columns"));
    model.clearSort();
    vm->model().undo();
    vm->model().undo();

    // The bar in the window: a click opens File, hovering View switches without a click, and
    // Esc closes the menu and never the sheet.
    QQuickItem* file = view->item(QStringLiteral("sheetMenuTitle_File"));
    ASSERT_NE(file, nullptr);
    view->click(view->centreOf(file));
    // Waits for both signs, the view model's flag and the entries in the window, because they need
    // not change in the same moment.
    ASSERT_TRUE(runUntil([&] { return vm->menuOpen() && !openMenuEntries().isEmpty(); }));
    EXPECT_EQ(openMenuEntries().first().label, TagSheetMenus::fileMenu(*vm).first().label);
    QTest::qWait(200);
    saveScreen(QStringLiteral("tag_sheet_menu_file"));
    // The pointer crosses Edit on its way to View, as a real one would. The menu that ends up open
    // must be the last one reached.
    view->mouseMove(view->centreOf(view->item(QStringLiteral("sheetMenuTitle_Edit"))));
    view->mouseMove(view->centreOf(view->item(QStringLiteral("sheetMenuTitle_View"))));
    ASSERT_TRUE(runUntil([&] {
        const QList<FxMenuEntry> shown = openMenuEntries();
        return !shown.isEmpty() && shown.first().label == QStringLiteral("Columns");
    }));
    // Gives the old menu's closing time to arrive. If it came after View had opened and cleared
    // the state, menuOpen would be false here although a menu is still shown.
    QTest::qWait(200);
    EXPECT_TRUE(vm->menuOpen()) << "the File menu's closing came after View opened";
    EXPECT_EQ(view->property(QStringLiteral("sheetMenuBar"), "openTitle").toString(), QStringLiteral("View"));
    saveScreen(QStringLiteral("tag_sheet_menu_view"));
    view->mouseMove(view->centreOf(view->item(QStringLiteral("sheetMenuTitle_Tracks"))));
    ASSERT_TRUE(runUntil([&] {
        const QList<FxMenuEntry> shown = openMenuEntries();
        return !shown.isEmpty() && shown.first().label == QStringLiteral("Number tracks");
    }));
    QTest::qWait(200);
    saveScreen(QStringLiteral("tag_sheet_menu_tracks"));
    view->mouseMove(view->centreOf(view->item(QStringLiteral("sheetMenuTitle_Edit"))));
    ASSERT_TRUE(runUntil([&] {
        const QList<FxMenuEntry> shown = openMenuEntries();
        return !shown.isEmpty() && shown.first().label == QStringLiteral("Undo");
    }));
    QTest::qWait(200);
    saveScreen(QStringLiteral("tag_sheet_menu_edit"));
    view->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !vm->menuOpen(); }));
    EXPECT_TRUE(asked.isEmpty()) << "Esc closed only the menu";
    EXPECT_FALSE(answer->done);

    // A cell's secondary press selects it and opens its menu.
    rightPress(view->item(QStringLiteral("tagSheetCell_2_album")));
    ASSERT_TRUE(runUntil([&] { return !openMenuEntries().isEmpty(); }));
    EXPECT_EQ(model.caretRow(), 2);
    EXPECT_EQ(model.column(), SheetColumn::album);
    EXPECT_EQ(linesOf(openMenuEntries()), (QStringList{"Edit", "Copy", "Paste", "-", "Fill down", "Clear", "Revert"}));
    QTest::qWait(200);
    saveScreen(QStringLiteral("tag_sheet_cell_menu"));
    // The list is a temporary that lives until the end of this statement, so running the entry
    // within it is sound. The edit it opens is cancelled again before the sheet is closed.
    lineOf(openMenuEntries(), QStringLiteral("Edit")).onTap();
    EXPECT_TRUE(vm->editing());
    vm->cancelEdit();
    // Changes may be left in the sheet at this point, so the question is answered with yes. With
    // the default answer the wait for done would run out.
    discard = true;
    vm->requestClose();
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
}

TEST_F(TagSheetScreenTest, aHeadersSecondaryPressNamesItsOwnColumnWhenTheSheetIsScrolledSideways) {
    album({"One", "Two"});
    // Chosen before the sheet opens, so it starts with these twelve columns, enough to make it
    // wider than the window.
    columns = QStringList{"title", "artist", "album", "albumArtist", "year", "genre", "composer", "conductor",
                          "lyricist", "grouping", "comment", "file"};
    const auto answer = openSheet();
    QQuickItem* grid = view->item(QStringLiteral("tagSheetGrid"));
    ASSERT_NE(grid, nullptr);
    // Qt Quick puts the children of a Flickable under its content item, so the scrolling view is
    // two steps above the grid. Another item placed between them would break this lookup; the
    // check on contentWidth below would then fail.
    auto* sideways = qobject_cast<QQuickItem*>(grid->parentItem()->parentItem());
    ASSERT_NE(sideways, nullptr);
    ASSERT_GT(sideways->property("contentWidth").toDouble(), sideways->width()) << "the sheet is wider than its view";
    // The two offsets put different headers under the same window position. A menu that took its
    // column from the unscrolled position would name the wrong one at 400.
    for (const double offset : {0.0, 400.0}) {
        sideways->setProperty("contentX", offset);
        view->waitForFrame();
        for (const char* name : {"album", "genre", "conductor"}) {
            QQuickItem* header = view->item(QStringLiteral("tagSheetHeader_%1").arg(QString::fromLatin1(name)));
            ASSERT_NE(header, nullptr) << name;
            const QPointF at = view->centreOf(header);
            if (at.x() < 60 || at.x() > view->window().width() - 60) continue; // not in view at this offset
            rightPress(header);
            ASSERT_TRUE(runUntil([&] { return !openMenuEntries().isEmpty(); })) << name << " at " << offset;
            const QString label = app::columnLabel(*app::sheetColumnFromString(QString::fromLatin1(name)), false);
            EXPECT_EQ(openMenuEntries().first().label, QStringLiteral("Hide %1").arg(label)) << "at " << offset;
            if (offset > 0 && QByteArray(name) == "conductor") {
                QTest::qWait(200);
                saveScreen(QStringLiteral("tag_sheet_columns_menu"));
            }
            // Closes the menu through its host, so that no Esc reaches the sheet. The wait that
            // follows matters: with the old menu still up, the next header's wait for entries
            // would be met at once by the wrong lines.
            app::FxMenuHost::instance().closeCurrent();
            ASSERT_TRUE(runUntil([&] { return openMenuEntries().isEmpty(); }));
        }
    }
    // Opening the menus changed nothing, so this has to close without a question. discard is
    // false, so a question would leave the sheet open and fail the wait.
    sheet()->requestClose();
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
}

TEST_F(TagSheetScreenTest, aChosenCoverIsReadOnlyFromAnImageFileAndWaitsForTheSave) {
    album({"One", "Two"});
    const auto answer = openSheet();
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(vm->session().canSetArt());
    // A small JPEG made in memory. Its exact bytes are kept for the comparison at the end, which
    // would fail if the sheet encoded the picture again.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // Opening a pipe for reading can block until something writes to it, so the sheet has to find
    // out what the path is before it opens it. The object stays alive for the whole test and
    // reports whether an open took place.
    const kstest::NamedPipe pipe(dir.filePath(QStringLiteral("pipe.png")));
    // message is compared as a beginning and not as the whole text, because a failed read goes on
    // with a reason from the system. held says whether the sheet has a new cover afterwards.
    struct Case {
        const char* what;
        QString path;
        QString message;
        bool held;
    };
    // Each case isolates one reason. The GIF name is on valid JPEG bytes, so only the extension
    // can refuse it; notes.png has a good extension, so only its content can. The accepted file
    // has to come last, because the checks after the loop read the cover it leaves behind.
    const std::vector<Case> cases{
        {"a GIF is refused unread", write(QStringLiteral("cover.gif"), jpeg),
         QStringLiteral("Use a JPG, PNG or WebP image for artwork."), false},
        {"not an image", write(QStringLiteral("notes.png"), QByteArray("plain words")),
         QStringLiteral("That file is not an image Kestrand can read."), false},
        {"a file that is not there", dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("Could not read the image: "),
         false},
        {"a named pipe is refused unopened", pipe.path(),
         QStringLiteral("Could not read the image: \u201cpipe.png\u201d is a named pipe, not a file, so it was not read."), false},
        {"capitals in the extension", write(QStringLiteral("COVER.JPEG"), jpeg),
         QStringLiteral("New cover, saved with your changes."), true},
    };
    for (const Case& c : cases) {
        // Clears the cover and message of the case before, so that what is checked below comes
        // from this file alone.
        vm->revertArt();
        runTask(vm->applyArtFile(c.path));
        ASSERT_TRUE(vm->model().message().has_value()) << c.what;
        EXPECT_TRUE(vm->model().message()->startsWith(c.message)) << c.what << ": " << vm->model().message()->toStdString();
        EXPECT_EQ(vm->session().newArt().has_value(), c.held) << c.what;
        // The busy flag has to be cleared on each way out, refusals included.
        EXPECT_FALSE(vm->artBusy()) << c.what;
    }
    EXPECT_FALSE(pipe.wasOpened());
    EXPECT_EQ(*vm->session().newArt(), jpeg) << "a JPEG is kept byte for byte";
    // The cover counts as one change of its own, beside any changed cells.
    EXPECT_EQ(view->property(QStringLiteral("tagSheetPrimary"), "label").toString(), QStringLiteral("Save 1 change"));
    EXPECT_EQ(linesOf(lineOf(TagSheetMenus::tracksMenu(*vm), QStringLiteral("Cover")).submenu()).last(),
              QStringLiteral("Revert cover"));
    vm->revertArt();
    EXPECT_FALSE(vm->session().artChanged());
    EXPECT_FALSE(vm->model().message().has_value());
    vm->requestClose();
    ASSERT_TRUE(runUntil([&] { return answer->done; })) << "nothing waits: it closes without asking";
    EXPECT_TRUE(asked.isEmpty());
}

// Takes the candidates by value, so they are held in the coroutine's frame and do not depend on
// the lambda that called it.
QCoro::Task<app::ArtworkCandidates> offering(app::ArtworkCandidates found) { co_return found; }

// A picture in one plain colour at the given size. The fixture uses 300 by 300 for the thumbnail
// and 600 by 600 for the full picture, so the two differ in their bytes and the test can tell
// which one became the cover.
QByteArray pngPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 200));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "PNG");
    return bytes;
}

// The sheet with the artwork picker over a real artwork finder: its search offers one picture of
// a picture server on 127.0.0.1, which the finder sizes and downloads.
class TagSheetFindOnlineTest : public TagSheetScreenTest {
protected:
    using ShowDialog = std::function<QCoro::Task<QVariant>(QString, QVariantMap)>;

    // Runs before SetUp, so the routes and the setting are in place by the time the editors are
    // made. png can be served here although it is declared further down, because all members are
    // initialised before the constructor's body starts.
    TagSheetFindOnlineTest() {
        pictures.route("GET", "/thumb.png", kstest::TestHttpServer::Reply::text(pngPicture({300, 300}), "image/png"));
        pictures.route("GET", "/full.png", kstest::TestHttpServer::Reply::text(png, "image/png"));
        runTask(settings.setFindArtworkOnline(true));
    }
    // This service is what makes the cover menu offer "Find online…"; the base fixture does not
    // set it, and its menu has no such line. The request is recorded before it moves on to the
    // picker, so tests can check what the sheet asked for.
    void addServices(app::MetadataEditors::Services& services) override {
        services.pickArtwork = [this](app::ArtworkPickRequest request, ShowDialog show) {
            requests.append(request);
            return app::ArtworkPickerModel::show(finder(), settings, std::move(show), std::move(request));
        };
    }
    app::ArtworkPickerModel::Finder finder() {
        // Starts from the functions of the real finder and replaces the search alone. Sizing and
        // downloading the offered picture still run through the real code, against the local
        // picture server. The result refers to the finder in world, so it must not outlive the
        // fixture.
        app::ArtworkPickerModel::Finder made = app::ArtworkPickerModel::finderOf(*world.finder);
        ks::ArtworkCandidate offer;
        offer.provider = QStringLiteral("Apple Music");
        offer.thumbUri = pictures.url(QStringLiteral("/thumb.png"));
        offer.uri = pictures.url(QStringLiteral("/full.png"));
        offer.caption = QStringLiteral("Harbour Lights \u00b7 2019");
        made.search = [this, offer](std::optional<QString>, QString) {
            const QList<app::ArtworkPart> parts{
                app::ArtworkPart{.name = QStringLiteral("Apple Music"), .tier = 0, .run = [offer] { return offering({offer}); }}};
            return std::make_unique<app::ArtworkSearch>(parts, std::make_shared<app::ArtworkStop>(), world.clock);
        };
        return made;
    }
    // Built anew on each call, so it shows the state of the sheet at that moment. It needs an open
    // sheet.
    QList<FxMenuEntry> coverMenu() {
        return lineOf(TagSheetMenus::tracksMenu(*sheet()), QStringLiteral("Cover")).submenu();
    }
    bool pickerShown() {
        // The sheet stays open beneath the picker and has a dialogContent of its own. The last one
        // is therefore the picker's, and its opacity is the one to wait for.
        return runUntil([&] {
            const QList<QQuickItem*> content = view->items(QStringLiteral("dialogContent"));
            return !content.isEmpty() && content.last()->opacity() >= 1 && view->item(QStringLiteral("artworkPicker"));
        });
    }
    bool shows(const QString& name) {
        QQuickItem* item = view->item(name);
        return item && item->isVisible();
    }
    void press(const QString& name) {
        QQuickItem* item = view->item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        view->click(view->centreOf(item));
    }

    // The order matters: world is built from servers, so servers has to be declared first, and it
    // is destroyed after world.
    kstest::ArtworkServers servers;
    kstest::ArtworkFinderWorld world{servers};
    kstest::TestHttpServer pictures;
    QByteArray png = pngPicture({600, 600});
    app::AppSettings settings;
    QList<app::ArtworkPickRequest> requests;
};

TEST_F(TagSheetFindOnlineTest, findOnlineLooksForTheFirstTracksAlbumAndThePickedPictureWaitsForTheSave) {
    album({"One", "Two"}, {QStringLiteral("Ann"), QStringLiteral("Bo")});
    const auto answer = openSheet();
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(linesOf(coverMenu()), (QStringList{"Choose image\u2026", "Find online\u2026", "Remove cover", "-", "Revert cover!"}));
    // The album as it is being edited, by the first of the album artists.
    vm->model().select(0, SheetColumn::album);
    // The edit is not saved yet, but the search must already use it: the request below asks for
    // "Harbour Lights" and not for "Night", the album in the files. Of the two album artists, Ann
    // and Bo, it takes the first.
    vm->model().set(QStringLiteral("Harbour Lights"));

    // Closed without a pick: nothing changes.
    lineOf(coverMenu(), QStringLiteral("Find online\u2026")).onTap();
    ASSERT_TRUE(pickerShown());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().kind, ItemKind::album);
    EXPECT_EQ(requests.first().artist, QStringLiteral("Ann"));
    EXPECT_EQ(requests.first().album, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(view->property(QStringLiteral("pickerArtist"), "text").toString(), QStringLiteral("Ann"));
    press(QStringLiteral("pickerClose"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("artworkPicker")) == nullptr; }));
    EXPECT_FALSE(vm->session().artChanged());

    // A picked picture is the sheet's new cover, as a chosen file would be.
    lineOf(coverMenu(), QStringLiteral("Find online\u2026")).onTap();
    ASSERT_TRUE(pickerShown());
    ASSERT_TRUE(runUntil([&] { return shows(QStringLiteral("pickerTile_0")) && !shows(QStringLiteral("pickerSearching")); }));
    ASSERT_TRUE(runUntil([&] { return !pictures.requestsFor(QStringLiteral("/thumb.png")).isEmpty(); }));
    // The condition cannot be met, so this simply lets the window run for 300 ms. The wait before
    // it shows that the thumbnail was requested, not that it is drawn yet.
    runUntil([] { return false; }, std::chrono::milliseconds(300));
    saveScreen(QStringLiteral("tag_sheet_find_online"));
    press(QStringLiteral("pickerTile_0"));
    press(QStringLiteral("pickerUse"));
    // The full picture has to be downloaded after the choice, so the new cover appears some time
    // after the press.
    ASSERT_TRUE(runUntil([&] { return vm->session().newArt().has_value(); }));
    EXPECT_EQ(*vm->session().newArt(), png) << "a PNG is kept byte for byte";
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("artworkPicker")) == nullptr; }));
    EXPECT_FALSE(vm->artBusy());
    EXPECT_EQ(textOf(QStringLiteral("tagSheetStatus")), QStringLiteral("New cover, saved with your changes."));
    // The edited album cell is one change and the cover the other.
    EXPECT_EQ(view->property(QStringLiteral("tagSheetPrimary"), "label").toString(), QStringLiteral("Save 2 changes"));
    EXPECT_EQ(linesOf(coverMenu()).last(), QStringLiteral("Revert cover"));
    saveScreen(QStringLiteral("tag_sheet_found_cover"));

    // The save writes the cover with the tags and refreshes the album.
    const QString albumId = vm->session().artItems().first().albumId;
    // The album's id was read before this press, because the sheet closes when the save succeeds
    // and vm is not to be used after that.
    press(QStringLiteral("tagSheetPrimary"));
    ASSERT_TRUE(runUntil([&] { return answer->done; }, std::chrono::seconds(60)));
    ASSERT_TRUE(answer->values.has_value());
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_TRUE(announced.last().contains(albumId));
}

TEST_F(TagSheetFindOnlineTest, aSheetOverTwoAlbumsOrWithoutAPickerDoesNotLookOnline) {
    addMusic({{QStringLiteral("Night/1.flac"), soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"title", {"One"}}})},
              {QStringLiteral("Night/2.flac"), soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"title", {"Two"}}})},
              {QStringLiteral("Day/1.flac"), soundOf(AudioFormat::Flac, {{"album", {"Day"}}, {"title", {"Three"}}})}});
    combined->setSources(source.get(), {});
    const auto session = app::TagSheetSession::open(*combined, {}, targets(), QStringLiteral("Two albums"));
    ASSERT_EQ(session->artItems().size(), 2);
    app::TagSheetViewModel::Hooks hooks;
    // This sheet does have a way to look online, though it would find nothing. The missing menu
    // line can then come only from the sheet covering two albums.
    hooks.findArtwork = [](app::ArtworkPickRequest) -> QCoro::Task<std::optional<app::PickedArtwork>> { co_return std::nullopt; };
    app::TagSheetViewModel twoAlbums(session, false, hooks);
    EXPECT_EQ(linesOf(lineOf(TagSheetMenus::tracksMenu(twoAlbums), QStringLiteral("Cover")).submenu()),
              (QStringList{"Choose image\u2026", "Remove cover", "-", "Revert cover!"}));

    QList<EditTarget> night = targets();
    // Keeps the targets whose file lies in the folder Night. A target without a file counts as an
    // empty path and is dropped.
    night.removeIf([](const EditTarget& target) { return !target.file.value_or(QString()).contains(QStringLiteral("/Night/")); });
    const auto oneAlbum = app::TagSheetSession::open(*combined, {}, night, QStringLiteral("One album"));
    ASSERT_EQ(oneAlbum->artItems().size(), 1);
    // The opposite case: a single album but no hooks, so this time it is the missing picker that
    // leaves the line out.
    app::TagSheetViewModel withoutPicker(oneAlbum, false, {});
    EXPECT_EQ(linesOf(lineOf(TagSheetMenus::tracksMenu(withoutPicker), QStringLiteral("Cover")).submenu()),
              (QStringList{"Choose image\u2026", "Remove cover", "-", "Revert cover!"}));
}

// Every key typed into a cell reaches it, however fast the keys come: those that arrive before the
// cell's editor has the keyboard go into the edit too, in a text cell and in a chip cell, and an
// Enter right after the word saves the whole word.
TEST_F(TagSheetScreenTest, everyKeyTypedIntoACellReachesItAtAnyPace) {
    const QStringList paths = album({"One", "Two", "Three"});
    const auto answer = openSheet();
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    struct Case {
        int row;
        const char* column;
        int msPerKey;
    };
    // Each kind of editor, text and chips, is tried at both paces. At 0 ms the keys follow one
    // another without a frame between them, so most of them arrive before the editor has the
    // keyboard. At 250 ms the editor has time to take over, and the keys go to it directly.
    const Case cases[] = {{0, "title", 0}, {1, "title", 250}, {0, "genre", 0}, {1, "genre", 250}};
    for (const Case& c : cases) {
        clickCell(c.row, c.column);
        // With a slip and its Backspace on the way.
        for (QChar key : QStringLiteral("Ambx\bient")) {
            // The word passes through "Ambx" and loses the "x" again, ending as "Ambient". A
            // Backspace that was lost, or handled before the keys waiting ahead of it, would leave
            // other text.
            pressKey(key);
            if (c.msPerKey > 0) QTest::qWait(c.msPerKey);
        }
        view->keyClick(Qt::Key_Return);
        EXPECT_EQ(cellText(c.row, c.column), QStringLiteral("Ambient")) << c.column << " at " << c.msPerKey << " ms a key";
        // Enter on a single cell goes on to edit the next row. That edit is cancelled, so the
        // following case starts clean and row 2 keeps its title, as the last check confirms.
        if (vm->editing()) view->keyClick(Qt::Key_Escape);
        ASSERT_FALSE(vm->editing());
    }
    view->click(view->centreOf(view->item(QStringLiteral("tagSheetPrimary"))));
    ASSERT_TRUE(runUntil([&] { return answer->done; }, std::chrono::seconds(60)));
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tags[i]["tags"]["TITLE"], (nlohmann::json{"Ambient"})) << i;
        EXPECT_EQ(tags[i]["tags"]["GENRE"], (nlohmann::json{"Ambient"})) << i;
    }
    EXPECT_EQ(tags[2]["tags"]["TITLE"], (nlohmann::json{"Three"}));
}

// Genre and artist cells edit as chips over the toolkit's tag field: a cell's own entries, an edit
// begun by typing that replaces them, the library's names as suggestions, "," ending a genre but
// not a name, Enter and Tab passed on to the sheet once the pending entry is a chip, and a press
// outside that commits. The files then hold one value per chip.
TEST_F(TagSheetScreenTest, genreAndArtistCellsEditAsChipsOfTheLibrarysNames) {
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    for (int i = 1; i <= 3; ++i)
        files.push_back({QStringLiteral("Night/%1.flac").arg(i),
                         soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}},
                                                     {"title", {QStringLiteral("Song %1").arg(i)}},
                                                     {"tracknumber", {QString::number(i)}}, {"genre", {"Rock"}}})});
    files.push_back({QStringLiteral("Other/1.flac"),
                     soundOf(AudioFormat::Flac, {{"album", {"Other"}}, {"artist", {"Bo Diddley"}}, {"title", {"Elsewhere"}},
                                                 {"genre", {"Post-Punk"}}})});
    const QStringList paths = addMusic(files);
    combined->setSources(source.get(), {});
    QList<EditTarget> night = targets();
    // The sheet covers the three Night tracks, while the library also holds the one in Other. Its
    // artist and genre appear in none of the sheet's cells, so a suggestion of them must come from
    // the library.
    night.removeIf([](const EditTarget& target) { return !target.file.value_or(QString()).contains(QStringLiteral("/Night/")); });
    ASSERT_EQ(night.size(), 3);
    const auto answer = openSheet(night);
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    // The library's names are polled for, since they may not be there when the sheet opens. The
    // suggestions tested below depend on them.
    ASSERT_TRUE(runUntil([&] { return vm->knownArtists().contains(QStringLiteral("Bo Diddley")); }));
    EXPECT_TRUE(vm->knownGenres().contains(QStringLiteral("Post-Punk")));

    // Typed into a range of two genre cells: no chips to start with, and Enter gives both the value.
    clickCell(1, "genre");
    view->keyClick(Qt::Key_Down, Qt::ShiftModifier);
    type(Qt::Key_F, Qt::NoModifier, QStringLiteral("F"));
    ASSERT_TRUE(chipsFocused());
    EXPECT_EQ(chips(), QStringList());
    typeText(QStringLiteral("olk"));
    view->keyClick(Qt::Key_Return);
    EXPECT_FALSE(vm->editing());
    EXPECT_EQ(vm->model().selectedCount(), 2) << "the range stays selected";
    EXPECT_EQ(cellText(1, "genre"), QStringLiteral("Folk"));
    EXPECT_EQ(cellText(2, "genre"), QStringLiteral("Folk"));

    // F2 opens the cell's own entries; "," ends a genre; a suggestion taken by Enter, which then
    // moves the edit down a row.
    clickCell(0, "genre");
    view->keyClick(Qt::Key_F2);
    ASSERT_TRUE(chipsFocused());
    EXPECT_EQ(chips(), QStringList{QStringLiteral("Rock")});
    // The cell shows its first chip whole, the cursor after it.
    {
        view->waitForFrame();
        QQuickItem* cell = view->item(QStringLiteral("tagSheetCell_0_genre"));
        QQuickItem* chip = view->item(QStringLiteral("tagChip"));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(chip, nullptr);
        // Both boxes are mapped to scene coordinates, because the chip sits deeper in the item
        // tree and its own coordinates cannot be compared with the cell's.
        const QRectF cellBox = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
        const QRectF chipBox = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        EXPECT_TRUE(cellBox.contains(chipBox)) << "the chip at " << chipBox.left() << "-" << chipBox.right()
                                               << " in the cell at " << cellBox.left() << "-" << cellBox.right();
        EXPECT_GE(chipBox.left(), cellBox.left() + 7) << "the chip starts after the cell's margin";
        saveScreen(QStringLiteral("tag_sheet_chip_opened"));
    }
    // The comma turns "Jazz" into a chip beside the cell's own "Rock" and is not part of the
    // value. Opening with F2 keeps the old entries, unlike opening by typing.
    typeText(QStringLiteral("Jazz,"));
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("Rock"), QStringLiteral("Jazz")}));
    EXPECT_EQ(vm->editorText(), QStringLiteral("Rock, Jazz"));
    typeText(QStringLiteral("post"));
    EXPECT_EQ(firstSuggestion(), QStringLiteral("Post-Punk"));
    saveScreen(QStringLiteral("tag_sheet_chips"));
    // One Enter does three things: it takes the suggestion "Post-Punk" for the typed "post",
    // commits the three genres and moves the edit to row 1, which shows the "Folk" set earlier.
    view->keyClick(Qt::Key_Return);
    EXPECT_EQ(cellText(0, "genre"), QStringLiteral("Rock, Jazz, Post-Punk"));
    ASSERT_TRUE(vm->editing()) << "Enter went on to the next row's cell";
    EXPECT_EQ(vm->model().caretRow(), 1);
    ASSERT_TRUE(chipsFocused());
    EXPECT_EQ(chips(), QStringList{QStringLiteral("Folk")});
    view->keyClick(Qt::Key_Escape);
    EXPECT_FALSE(vm->editing());
    EXPECT_EQ(cellText(1, "genre"), QStringLiteral("Folk"));

    // Typing on an artist cell replaces its names; Tab takes the suggestion and moves on.
    clickCell(1, "artist");
    type(Qt::Key_B, Qt::NoModifier, QStringLiteral("B"));
    ASSERT_TRUE(chipsFocused());
    typeText(QStringLiteral("o"));
    // "Bo" is still pending text, and the old name Ann is gone because typing began the edit.
    // Without the suggestion, Tab would leave just "Bo" in the cell.
    EXPECT_EQ(chips(), QStringList());
    EXPECT_EQ(firstSuggestion(), QStringLiteral("Bo Diddley"));
    view->keyClick(Qt::Key_Tab);
    EXPECT_EQ(cellText(1, "artist"), QStringLiteral("Bo Diddley"));
    EXPECT_TRUE(vm->editing());
    EXPECT_NE(vm->model().column(), SheetColumn::artist) << "Tab moved the edit on";
    view->keyClick(Qt::Key_Escape);

    // A name keeps its commas; a press outside the field commits what is typed.
    clickCell(2, "artist");
    type(Qt::Key_E, Qt::NoModifier, QStringLiteral("E"));
    ASSERT_TRUE(chipsFocused());
    // For names the semicolon is the divider and the comma is not. After these keys the first
    // name, comma included, is a chip, and "Ann" is still pending. The press on the status line
    // must turn it into the second name, or it would be lost.
    typeText(QStringLiteral("arth, Wind & Fire; Ann"));
    EXPECT_EQ(chips(), QStringList{QStringLiteral("Earth, Wind & Fire")});
    saveScreen(QStringLiteral("tag_sheet_chips_names"));
    view->click(view->centreOf(view->item(QStringLiteral("tagSheetStatus"))));
    ASSERT_TRUE(runUntil([&] { return !vm->editing(); }));
    EXPECT_EQ(cellText(2, "artist"), QStringLiteral("Earth, Wind & Fire; Ann"));

    view->click(view->centreOf(view->item(QStringLiteral("tagSheetPrimary"))));
    ASSERT_TRUE(runUntil([&] { return answer->done; }, std::chrono::seconds(60)));
    ASSERT_TRUE(answer->values.has_value());
    // Leaves out the fourth path, the file in Other, which is not part of this sheet.
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths.mid(0, 3));
    EXPECT_EQ(tags[0]["tags"]["GENRE"], (nlohmann::json{"Rock", "Jazz", "Post-Punk"}));
    EXPECT_EQ(tags[1]["tags"]["GENRE"], (nlohmann::json{"Folk"}));
    EXPECT_EQ(tags[1]["tags"]["ARTIST"], (nlohmann::json{"Bo Diddley"}));
    // The track with two names is read from ARTISTS, one entry per name; the track above with a
    // single name is read from ARTIST.
    EXPECT_EQ(tags[2]["tags"]["ARTISTS"], (nlohmann::json{"Earth, Wind & Fire", "Ann"}));
}

// The sheet over a Jellyfin server played on 127.0.0.1. A year given to five tracks goes as one
// edit; the server refuses the second track's first write, which fails that edit, and every write
// of the fourth. The tracks are then written one at a time: the second one's retry goes through,
// and the status line names the fourth, whose edit waits for the next save, which writes only it.
class TagSheetServerSaveTest : public TagSheetScreenTest {
protected:
    void SetUp() override {
        // The base goes first because it makes the combined library, which is then given the
        // server as its single source, with no local one.
        TagSheetScreenTest::SetUp();
        server.administrator = true;
        for (int i = 0; i < 5; ++i) server.storedItems[itemId(i)] = jellyfintest::generatedTrack(QStringLiteral("m1"), i);
        jellyfin = server.backend();
        runTask(jellyfin->load());
        combined->setSources(nullptr, {{QStringLiteral("j"), jellyfin.get()}});
    }
    void TearDown() override {
        // The library lets go of the server's backend first. The backend is a member of this class
        // and is destroyed after TearDown, so it outlives its use by the library.
        combined->setSources(nullptr, {});
        TagSheetScreenTest::TearDown();
    }
    static QString itemId(int i) { return QStringLiteral("m1-t%1").arg(i); }
    qint64 yearOf(int i) { return server.storedItems[itemId(i)].value("ProductionYear", qint64(0)); }
    // Counts the write requests the server received for one item, refused ones included. That is
    // how the test can tell an edit made as a group from writes made one by one.
    qsizetype writesOf(int i) { return server.requestsUnder("POST", QStringLiteral("/Items/") + itemId(i)).size(); }

    jellyfintest::FakeJellyfinServer server{{{QStringLiteral("m1"), QStringLiteral("Music"), 5}}, false};
    std::unique_ptr<app::JellyfinBackend> jellyfin;
};

TEST_F(TagSheetServerSaveTest, aRefusedGroupIsWrittenTrackByTrackAndOnlyTheTrackThatStillFailsWaits) {
    const auto answer = openSheet();
    app::TagSheetViewModel* vm = sheet();
    ASSERT_NE(vm, nullptr);
    ASSERT_EQ(vm->rowCount(), 5);
    clickCell(0, "year");
    for (int i = 0; i < 4; ++i) view->keyClick(Qt::Key_Down, Qt::ShiftModifier);
    type(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    ASSERT_TRUE(editorFocused());
    for (QChar c : QStringLiteral("999")) type(Qt::Key_9, Qt::NoModifier, QString(c));
    view->keyClick(Qt::Key_Return);
    // The same year in five rows is planned as one edit with five ids, which is what makes the
    // later fallback to single tracks visible.
    ASSERT_EQ(vm->model().plan().size(), 1);
    ASSERT_EQ(vm->model().plan().first().ids.size(), 5);

    // The number is how many more writes of that item are refused. One lets the retry through; 100
    // is far more than the test sends, so that item keeps failing until the number is set to 0.
    server.editsRefused[itemId(1)] = 1;
    server.editsRefused[itemId(3)] = 100;
    view->click(view->centreOf(view->item(QStringLiteral("tagSheetPrimary"))));
    ASSERT_TRUE(runUntil([&] { return !vm->saving(); }, std::chrono::seconds(60)));
    const QString status = textOf(QStringLiteral("tagSheetStatus"));
    // Items are numbered from 0 here, so 3.flac is the fourth track. The text after the colon is
    // the reason for the failure and is not compared.
    EXPECT_TRUE(status.startsWith(QStringLiteral("1 of 5 tracks could not be written (the rest were saved). 3.flac: ")))
        << status.toStdString();
    EXPECT_EQ(vm->statusTone(), QStringLiteral("warning"));
    EXPECT_FALSE(answer->done) << "the sheet stays open";
    for (int i : {0, 1, 2, 4}) EXPECT_EQ(yearOf(i), 1999) << i;
    EXPECT_EQ(yearOf(3), 2003);
    // The counts show the path. The group edit writes track 0 and stops at the refusal of track 1,
    // so track 2 is not reached. Then each track is written on its own: 0 and 1 come to two
    // requests, track 2 to one.
    EXPECT_EQ(writesOf(0), 2) << "in the refused edit, then on its own";
    EXPECT_EQ(writesOf(1), 2) << "refused once, then written on its own";
    EXPECT_EQ(writesOf(2), 1);
    EXPECT_EQ(vm->model().changedRows(), 1);
    // The written rows no longer count as changed. The failed one keeps its new year in the sheet,
    // so it can be saved again without typing.
    EXPECT_TRUE(vm->model().row(3).changed(SheetColumn::year));
    EXPECT_EQ(view->property(QStringLiteral("tagSheetPrimary"), "label").toString(), QStringLiteral("Save 1 change"));
    saveScreen(QStringLiteral("tag_sheet_save_failed"));

    server.editsRefused[itemId(3)] = 0;
    view->click(view->centreOf(view->item(QStringLiteral("tagSheetPrimary"))));
    ASSERT_TRUE(runUntil([&] { return answer->done; }, std::chrono::seconds(60)));
    ASSERT_TRUE(answer->values.has_value());
    EXPECT_EQ(yearOf(3), 1999);
    EXPECT_EQ(writesOf(0), 2) << "the next save writes only what was still changed";
    // Refused once in the first save and accepted in the second. Track 3 was not reached by the
    // group edit, so that attempt is not part of the count.
    EXPECT_EQ(writesOf(3), 2);
}

} // namespace
