// The tag sheet's own window: its size and place on the displays, and the one sheet moving
// between the window and a dialog of the main window with its edits, a second opening swapping
// the tracks after the question, the bounds it keeps and the close at quit.
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/state/app_settings.h"
#include "app/ui/info/artwork_picker_model.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/tag_sheet/tag_sheet_host.h"
#include "app/ui/tag_sheet/tag_sheet_menus.h"
#include "app/ui/tag_sheet/tag_sheet_window.h"
#include "app/ui/tag_sheet/tag_sheet_windows.h"
#include "app/windows/native_panel.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/app/windows/second_window_fixture.h"

#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Named, since the tests of this folder are built as one unit.
namespace sheet_window {

using app::DisplayInfo;
using app::EditTarget;
using app::SheetColumn;
using app::TagSheetWindow;
using app::TagSheetWindows;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;

// Builds a display from its full area and its work area, which is what the full area leaves after
// bars such as a taskbar. The name is the same for all, so the cases tell displays apart by their
// rectangles and the primary flag alone.
DisplayInfo display(QRectF rect, QRectF work, bool primary = false) {
    DisplayInfo info;
    info.name = QStringLiteral("D");
    info.rect = rect;
    info.work = work;
    info.primary = primary;
    return info;
}

// Each case gives a wished size and checks what fitSize makes of it. The expected values show the
// order of the two limits: the work area caps the size first, then the smallest size of 760 by 420
// wins over that cap.
TEST(TagSheetWindowPlaceTest, theWindowFitsTheDisplayItOpensOnAndNeverShrinksBelowItsSmallest) {
    const DisplayInfo wide = display({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    const DisplayInfo tiny = display({0, 0, 700, 450}, {0, 0, 700, 450}, true);
    const DisplayInfo right = display({1920, 0, 2560, 1440}, {1920, 0, 2560, 1400});
    struct Case {
        const char* what;
        QSizeF size;
        QList<DisplayInfo> displays;
        // The main window's rectangle, which picks the display whose work area counts; empty
        // stands for no main window.
        std::optional<QRectF> near;
        QSizeF expected;
    };
    // The cap leaves 24 of the work area's width and 80 of its height free. On the wide display
    // 3000 becomes 1920 - 24 = 1896, while 700 is below 1040 - 80 = 960 and stays. On the tiny one
    // 700 - 24 = 676 and 450 - 80 = 370 are both under the smallest size, so 760 by 420 comes out
    // although it is larger than the display. Near the right display the result is 2560 - 24 =
    // 2536 by 1400 - 80 = 1320. With no displays there is nothing to fit to and the size passes
    // through.
    const std::vector<Case> cases{
        {"too wide for the work area", {3000, 700}, {wide}, std::nullopt, {1896, 700}},
        {"too short", {1000, 300}, {wide}, std::nullopt, {1000, 420}},
        {"a work area smaller than the smallest size", {1240, 780}, {tiny}, std::nullopt, {760, 420}},
        {"capped by the display near the main window", {3000, 3000}, {wide, right}, QRectF(2000, 100, 800, 600),
         {2536, 1320}},
        {"no displays", {1240, 780}, {}, std::nullopt, {1240, 780}},
    };
    for (const Case& c : cases) EXPECT_EQ(TagSheetWindow::fitSize(c.size, c.displays, c.near), c.expected) << c.what;
}

// A stored position wins over centring, but is pulled back so that the whole window stays in the
// work area. Centring uses the work area too, not the full display: the height in the first case
// is 1400, not 1440.
TEST(TagSheetWindowPlaceTest, theWindowGoesWhereItWasLeftElseCentredOnTheMainWindowsDisplay) {
    const DisplayInfo left = display({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    const DisplayInfo right = display({1920, 0, 2560, 1440}, {1920, 0, 2560, 1400});
    const QSizeF size(1240, 780);
    struct Case {
        const char* what;
        QList<DisplayInfo> displays;
        std::optional<QRectF> near;
        std::optional<QPointF> stored;
        QPointF expected;
    };
    // Centred on the right display the corner is 1920 + 660 = 2580 and 310. Left at (1000, 600), a
    // window of 1240 by 780 would end at 2240 and 1380, so it moves back to 1920 - 1240 = 680 and
    // 1040 - 780 = 260. Without displays a stored point is returned untouched, even a negative
    // one, and without a stored point the origin is.
    const std::vector<Case> cases{
        {"centred on the main window's display", {left, right}, QRectF(2200, 200, 900, 700), std::nullopt,
         {1920 + (2560 - 1240) / 2.0, (1400 - 780) / 2.0}},
        {"centred on the primary display without a main window", {left, right}, std::nullopt, std::nullopt,
         {(1920 - 1240) / 2.0, (1040 - 780) / 2.0}},
        {"where it was left", {left, right}, std::nullopt, QPointF(100, 50), {100, 50}},
        {"moved back onto its display", {left, right}, std::nullopt, QPointF(1000, 600), {680, 260}},
        {"no displays: as stored", {}, std::nullopt, QPointF(-5, 7), {-5, 7}},
        {"no displays and nothing stored", {}, std::nullopt, std::nullopt, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(TagSheetWindow::place(c.displays, c.near, size, c.stored), c.expected) << c.what;
}

// The outcome of one opening of the editor. Two fields are needed because empty values alone can't
// tell an editor that is still open from one that ended with nothing to save.
struct Answer {
    bool done = false;
    std::optional<ks::MetadataValues> values;
};

// Targets and answer are taken by value so that they live in the coroutine's frame, since the
// caller returns long before the edit ends. The editors are held by plain pointer and must outlive
// the wait.
QCoro::Task<void> editIn(app::ItemEditors* editors, QList<EditTarget> targets, std::shared_ptr<Answer> answer) {
    QCoro::Task<std::optional<ks::MetadataValues>> editing =
        editors->showEditMetadata(QStringLiteral("Night"), ks::ItemKind::track, std::move(targets), {});
    answer->values = co_await std::move(editing);
    // Set last, so that a test which sees done can read the values at once.
    answer->done = true;
}

// Searches the visual tree depth first and returns the first item with the name, the starting item
// included. It goes through childItems, not QObject children, because items created by QML may
// have another QObject parent than the item they are drawn in. A null start gives null, so callers
// can pass a window root that isn't there yet.
QQuickItem* findIn(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, name)) return found;
    return nullptr;
}

// Runs the real editors over a local library, with a main window scene and second windows. The
// tests start an edit without waiting for its end, drive the sheet in the window or the dialog,
// and then wait for the answer.
class TagSheetWindowTest : public kstest::LocalWritesTest {
protected:
    // The order follows the dependencies: second windows are enabled before they are handed to the
    // shared TagSheetWindows, the sheet's content is built on the scene's own engine, and the
    // dialogs hang on an item of that scene.
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        combined->setEditsPart(std::make_unique<app::KeptEdits>(*combined, nullptr));
        host = std::make_unique<kstest::SecondWindowsHostScene>();
        host->scene->window().resize(1240, 780);
        ASSERT_TRUE(runTask(host->windows->enable()));
        content.reset(TagSheetWindows::makeContent(host->scene->engine(), nullptr));
        TagSheetWindows::shared().setUp(host->windows.get(), content.get(), ks::Clock::system());
        dialogs = std::make_unique<app::QuickLibraryDialogs>(host->scene->item(QStringLiteral("mainContent")));
        app::MetadataEditors::Services services;
        services.library = [this] { return combined.get(); };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        // Stands in for the main window's question: it records the title and answers with the
        // discard flag. Questions shown inside the sheet's window don't come through here, which
        // is how the tests tell the two places apart.
        services.askWith = [this](QString title, QString, QString, QString) -> QCoro::Task<bool> {
            asked.append(title);
            co_return discard;
        };
        // The editors work on the same settings object that the tests read and write, so a test
        // can set where the sheet opens and see what was kept afterwards.
        services.settings = &settings;
        // The picker with online search off: it shows its notice and searches nothing.
        services.pickArtwork = [this](app::ArtworkPickRequest request,
                                      std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show) {
            return app::ArtworkPickerModel::show({}, settings, std::move(show), std::move(request));
        };
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    void TearDown() override {
        // The windows close first, while the editors, the dialogs and the library behind their
        // sheets still exist.
        runTask(TagSheetWindow::closeAll());
        // The shared object outlives each test, so it has to let go of the host's windows and the
        // content before both are destroyed below.
        TagSheetWindows::shared().setUp(nullptr, nullptr, ks::Clock::system());
        editors.reset();
        dialogs.reset();
        host.reset();
        content.reset();
        // The source belongs to the base fixture, so the backend drops its pointer to it before
        // the base tears down.
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::LocalWritesTest::TearDown();
    }

    // Writes the given number of FLAC files, numbered from 1, and returns them as edit targets.
    // For a count of 3 the titles are Song 1 to Song 3.
    QList<EditTarget> album(int count) {
        std::vector<std::pair<QString, kstest::FixtureSound>> files;
        for (int i = 1; i <= count; ++i)
            files.push_back({QStringLiteral("Night/%1.flac").arg(i),
                             soundOf(AudioFormat::Flac,
                                     {{"album", {"Night"}}, {"artist", {"Ann"}},
                                      {"title", {QStringLiteral("Song %1").arg(i)}}, {"tracknumber", {QString::number(i)}}})});
        addMusic(files);
        combined->setSources(source.get(), {});
        QList<ks::Track> tracks = runTask(combined->tracks(std::nullopt));
        // Sorted by track number so that row 0 is Song 1 whatever order the library returns; the
        // tests address rows by position.
        std::sort(tracks.begin(), tracks.end(), [](const ks::Track& a, const ks::Track& b) { return a.index < b.index; });
        QList<EditTarget> all;
        for (const ks::Track& track : tracks) all.append(EditTarget::ofTrack(track));
        return all;
    }
    // Starts an edit and returns at once. A QCoro task starts running when it is called and goes
    // on when the returned task is dropped, so the edit stays open and reports through the shared
    // answer.
    std::shared_ptr<Answer> edit(QList<EditTarget> targets) {
        auto answer = std::make_shared<Answer>();
        editIn(editors.get(), std::move(targets), answer);
        return answer;
    }
    // The sheet in its window, once the window shows it in its place.
    app::TagSheetViewModel* windowSheet() {
        const bool shown = runUntil([&] {
            TagSheetWindow* window = TagSheetWindow::current();
            return window && window->placed() && TagSheetWindows::shared().sheet() && window->contentItem() &&
                   window->contentItem()->window() && window->contentItem()->window()->isVisible() &&
                   findIn(window->contentItem(), QStringLiteral("tagSheetGrid"));
        });
        return shown ? TagSheetWindows::shared().sheet() : nullptr;
    }
    // The sheet in the main window's dialog.
    app::TagSheetViewModel* dialogSheet() {
        QQuickItem* found = nullptr;
        const bool shown = runUntil([&] {
            found = host->scene->item(QStringLiteral("tagSheet"));
            // The item can be there before its sheet is set, so the wait goes on until the
            // property holds one.
            return found && found->property("sheet").value<app::TagSheetViewModel*>();
        });
        return shown ? found->property("sheet").value<app::TagSheetViewModel*>() : nullptr;
    }
    // Starts at the root of the native window and not at the sheet's own content, since dialogs
    // shown in that window lie beside the content.
    QQuickItem* windowRoot() {
        TagSheetWindow* window = TagSheetWindow::current();
        return window && window->contentItem() ? window->contentItem()->window()->contentItem() : nullptr;
    }
    // An item of the sheet's window or of a dialog shown in it, once it shows.
    QQuickItem* waitInWindow(const QString& name) {
        QQuickItem* found = nullptr;
        runUntil([&] {
            found = findIn(windowRoot(), name);
            // isVisible already takes hidden parents into account, but an item fading in counts as
            // visible from the start; the opacity check waits for the end of the fade.
            return found && found->isVisible() && found->opacity() > 0.99;
        });
        return found;
    }
    void saveWindow(const QString& name) {
        TagSheetWindow* window = TagSheetWindow::current();
        // A failed assertion in a helper leaves only the helper; the test itself goes on.
        ASSERT_NE(window, nullptr);
        QQuickWindow* view = window->contentItem()->window();
        // Keeps the event loop running for a moment so that animations and pending frames settle
        // before the picture is taken. The picture is only saved, not compared.
        QTest::qWait(300);
        view->grabWindow().save(QDir(kstest::screenshotDir()).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<kstest::SecondWindowsHostScene> host;
    std::unique_ptr<QQmlComponent> content;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    app::AppSettings settings;
    QStringList asked;
    // The answer given to questions of the main window; false means the changes are not discarded.
    bool discard = false;
};

// Follows one opening through its whole life: window, dialog, window again, a refused and an
// accepted second opening, then quit. The steps build on each other, so the edit made at the start
// is still needed for the question near the end.
TEST_F(TagSheetWindowTest, oneSheetMovesBetweenItsWindowAndTheDialogAndASecondOpeningSwapsItsTracks) {
    runTask(settings.setTagSheetWindowed(true));
    const QList<EditTarget> tracks = album(3);
    const auto answer = edit(tracks);
    app::TagSheetViewModel* shown = windowSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->windowed());
    EXPECT_EQ(TagSheetWindow::current()->contentItem()->window()->title(), QStringLiteral("Edit tracks"));
    QQuickItem* closeButton = findIn(TagSheetWindow::current()->contentItem(), QStringLiteral("tagSheetClose"));
    EXPECT_TRUE(closeButton && !closeButton->isVisible()) << "the window has its own close button";
    shown->model().select(0, SheetColumn::title);
    shown->model().set(QStringLiteral("Uno"));
    // The window's keys reach its grid.
    QQuickWindow* native = TagSheetWindow::current()->contentItem()->window();
    // sendEvent delivers at once, so the model can be checked on the next line without waiting.
    // The events go to the native window, which passes them to the item with focus, so this also
    // tests that the grid holds the focus.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(native, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(native, &up);
    };
    EXPECT_TRUE(runUntil([&] { return native->isActive(); })) << "the window takes the keyboard";
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown->model().text(0, SheetColumn::title), QStringLiteral("Song 1"));
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(shown->model().text(0, SheetColumn::title), QStringLiteral("Uno"));
    saveWindow(QStringLiteral("tag_sheet_window"));

    // "Back into the app": the same rows, edits and undo history in the dialog; the setting ends off.
    const QList<app::FxMenuEntry> viewMenu = app::TagSheetMenus::viewMenu(*shown);
    // The label is asserted before the entry is run, because the last entry is a different one
    // when no second windows are available.
    ASSERT_EQ(viewMenu.last().label, QStringLiteral("Back into the app"));
    viewMenu.last().onTap();
    app::TagSheetViewModel* inDialog = dialogSheet();
    ASSERT_NE(inDialog, nullptr);
    EXPECT_FALSE(inDialog->windowed());
    EXPECT_EQ(inDialog->model().text(0, SheetColumn::title), QStringLiteral("Uno"));
    EXPECT_TRUE(inDialog->model().canUndo());
    // The dialog can show while the window is still closing. This wait has to come before the
    // check of the bounds, which are stored as the window closes.
    EXPECT_TRUE(runUntil([&] { return TagSheetWindow::current() == nullptr; }));
    EXPECT_FALSE(settings.tagSheetWindowed());
    EXPECT_TRUE(settings.tagSheetBounds().has_value()) << "the window's bounds were kept as it closed";
    EXPECT_NE(host->scene->item(QStringLiteral("tagSheetPopOut")), nullptr);

    // Out again: the window opens where it was left.
    const QRectF left = *settings.tagSheetBounds();
    inDialog->handOver();
    shown = windowSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(settings.tagSheetWindowed());
    EXPECT_EQ(shown->model().text(0, SheetColumn::title), QStringLiteral("Uno"));
    // A window that reports no place gives an empty rectangle, so the comparison fails instead of
    // reading an empty optional.
    EXPECT_EQ(TagSheetWindow::current()->where().value_or(QRectF()).size(), left.size());
    // A move that rests is kept within about a second.
    const QPointF movedTo = left.topLeft() + QPointF(-30, 20);
    app::NativePanel::moveTo(app::NativeWindow(TagSheetWindow::current()->contentItem()->window()), movedTo);
    // The bounds are stored with a delay after the move, so the test polls for up to three
    // seconds. Were the window left at (100, 50), the stored corner would have to become (70, 70).
    EXPECT_TRUE(runUntil([&] { return settings.tagSheetBounds() && settings.tagSheetBounds()->topLeft() == movedTo; },
                         std::chrono::seconds(3)));

    // Opening the sheet again while it has work asks inside the window; keeping the edits keeps
    // its tracks, discarding them shows the new ones.
    const auto kept = edit(tracks.mid(0, 2));
    QQuickItem* keep = waitInWindow(QStringLiteral("confirmCancel"));
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(findIn(windowRoot(), QStringLiteral("alertTitle"))->property("text").toString(),
              QStringLiteral("Discard your changes?"));
    EXPECT_EQ(keep->property("label").toString(), QStringLiteral("Keep editing"));
    saveWindow(QStringLiteral("tag_sheet_window_discard"));
    QMetaObject::invokeMethod(keep, "activate");
    // Refusing ends the second opening with no values, while the first one keeps the sheet, the
    // same object as before.
    ASSERT_TRUE(runUntil([&] { return kept->done; }));
    EXPECT_FALSE(kept->values.has_value());
    EXPECT_TRUE(asked.isEmpty()) << "the main window was not asked";
    EXPECT_EQ(TagSheetWindows::shared().sheet(), shown);
    EXPECT_EQ(shown->rowCount(), 3);
    // The old question must be gone before the next one opens, or the search by name could find a
    // button of the dialog that is closing.
    ASSERT_TRUE(runUntil([&] { return findIn(windowRoot(), QStringLiteral("confirmDialog")) == nullptr; }));
    const auto swapped = edit(tracks.mid(0, 2));
    QQuickItem* drop = waitInWindow(QStringLiteral("confirmPrimary"));
    ASSERT_NE(drop, nullptr);
    QMetaObject::invokeMethod(drop, "activate");
    // The second opening ends as soon as its tracks are handed to the open window; it doesn't wait
    // for them to be edited. The window still belongs to the first opening, whose answer stays
    // pending.
    ASSERT_TRUE(runUntil([&] { return swapped->done; }));
    // The swap may put another sheet object in place, so the sheet is fetched anew here instead of
    // using the earlier pointer.
    ASSERT_TRUE(runUntil([&] { return TagSheetWindows::shared().sheet() && TagSheetWindows::shared().sheet()->rowCount() == 2; }));
    // The title is the one from the file again: the unsaved "Uno" went with the discarded edits.
    EXPECT_EQ(TagSheetWindows::shared().sheet()->model().text(0, SheetColumn::title), QStringLiteral("Song 1"));
    EXPECT_FALSE(answer->done) << "the first opening still shows its window";

    // Quitting closes the window without a question; the first opening ends with nothing saved.
    TagSheetWindows::shared().sheet()->model().set(QStringLiteral("Edited"));
    asked.clear();
    runTask(TagSheetWindow::closeAll());
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    EXPECT_FALSE(answer->values.has_value());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(TagSheetWindow::current(), nullptr);
    EXPECT_EQ(app::TagSheetHost::current(), nullptr);
}

TEST_F(TagSheetWindowTest, withoutSecondWindowsTheSheetOpensInTheDialogWhateverTheSettingSays) {
    // Takes back what SetUp registered, which leaves the sheet without second windows to open in.
    TagSheetWindows::shared().setUp(nullptr, nullptr, ks::Clock::system());
    runTask(settings.setTagSheetWindowed(true));
    const auto answer = edit(album(2));
    app::TagSheetViewModel* inDialog = dialogSheet();
    ASSERT_NE(inDialog, nullptr);
    EXPECT_FALSE(inDialog->windowed());
    EXPECT_FALSE(inDialog->windowsAvailable());
    EXPECT_FALSE(inDialog->model().message().has_value()) << "no message";
    // The entry for moving between window and dialog is left out here, so the menu ends with the
    // one before it.
    EXPECT_EQ(app::TagSheetMenus::viewMenu(*inDialog).last().label, QStringLiteral("Reset sort"));
    QQuickItem* popOut = host->scene->item(QStringLiteral("tagSheetPopOut"));
    EXPECT_TRUE(popOut && !popOut->isVisible());
    EXPECT_EQ(TagSheetWindow::current(), nullptr);
    // The cover's open-file dialog of this sheet loads.
    QQmlComponent chooser(&host->scene->engine(), QUrl(app::TagSheetHost::imageDialogFile()));
    EXPECT_TRUE(chooser.isReady()) << chooser.errorString().toStdString();
    inDialog->requestClose();
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    // The fallback to the dialog must not overwrite the user's choice, so that the sheet opens in
    // its window again once second windows are available.
    EXPECT_TRUE(settings.tagSheetWindowed()) << "the setting stays";
}

TEST_F(TagSheetWindowTest, escInTheWindowClosesASheetWithoutWorkAndAsksWithIt) {
    runTask(settings.setTagSheetWindowed(true));
    const auto answer = edit(album(2));
    app::TagSheetViewModel* shown = windowSheet();
    ASSERT_NE(shown, nullptr);
    QQuickWindow* native = TagSheetWindow::current()->contentItem()->window();
    // Keys are sent only once the window is active, since an inactive window may have no item with
    // focus to take them.
    ASSERT_TRUE(runUntil([&] { return native->isActive(); }));
    const auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(native, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(native, &up);
    };
    shown->model().select(0, SheetColumn::title);
    shown->model().set(QStringLiteral("Uno"));
    press(Qt::Key_Escape);
    QQuickItem* keep = waitInWindow(QStringLiteral("confirmCancel"));
    ASSERT_NE(keep, nullptr) << "with work, Esc asks";
    QMetaObject::invokeMethod(keep, "activate");
    // Waits for the question to leave, so that the second Esc reaches the sheet and not the
    // closing dialog.
    ASSERT_TRUE(runUntil([&] { return findIn(windowRoot(), QStringLiteral("confirmDialog")) == nullptr; }));
    EXPECT_FALSE(answer->done);
    // Undoing the only edit leaves the sheet without work, so the same key now closes it without
    // asking.
    shown->model().undo();
    press(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
    EXPECT_FALSE(answer->values.has_value());
    EXPECT_TRUE(runUntil([&] { return TagSheetWindow::current() == nullptr; }));
    // Only moving the sheet back into the app turns the setting off; closing the window is no such
    // choice.
    EXPECT_TRUE(settings.tagSheetWindowed()) << "closing keeps the window for next time";
}

// Checks that a dialog opened from the sheet follows it into its window, fits there, and changes
// nothing when it is closed without a pick.
TEST_F(TagSheetWindowTest, theArtworkPickerOfASheetInItsWindowOpensInThatWindow) {
    runTask(settings.setTagSheetWindowed(true));
    const auto answer = edit(album(2));
    app::TagSheetViewModel* shown = windowSheet();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->findsOnline());
    shown->findArt();
    QQuickItem* close = waitInWindow(QStringLiteral("pickerClose"));
    ASSERT_NE(close, nullptr) << "the picker opens in the sheet's window";
    EXPECT_EQ(host->scene->item(QStringLiteral("artworkPicker")), nullptr) << "not in the main window";
    // The sheet's window may be narrower than the picker would like: its buttons stay inside it.
    QQuickItem* frame = findIn(windowRoot(), QStringLiteral("artworkPicker"));
    QQuickItem* use = findIn(windowRoot(), QStringLiteral("pickerUse"));
    ASSERT_TRUE(frame && use);
    // Maps the button's right edge into the frame's coordinates and wants at least 20 left beside
    // it. In a frame 760 wide the edge may lie at 740 at most.
    EXPECT_LE(use->mapToItem(frame, QPointF(use->width(), 0)).x(), frame->width() - 20);
    saveWindow(QStringLiteral("tag_sheet_window_find_online"));
    QMetaObject::invokeMethod(close, "activate");
    ASSERT_TRUE(runUntil([&] { return findIn(windowRoot(), QStringLiteral("artworkPicker")) == nullptr; }));
    EXPECT_FALSE(shown->session().artChanged());
    // With the cover untouched the sheet has no work, so the request ends the edit without a
    // question to answer.
    shown->requestClose();
    ASSERT_TRUE(runUntil([&] { return answer->done; }));
}

} // namespace sheet_window
