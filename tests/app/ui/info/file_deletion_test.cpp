// Deleting track files through their sources: the confirmation in a real window, the real folder
// source sending a file to the freedesktop trash under a temporary XDG_DATA_HOME and putting it
// back on undo, and scripted servers for partial, failed, late and unrestorable deletes. The
// toast host runs on the test's clock, so the 8 s undo window passes without sleeping.
#include "app/core/combined/combined_backend.h"
#include "app/core/deletes_files.h"
#include "app/ui/info/file_deletion.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/shell/frame/toast_host.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/support/app_qml_plugin.h"
#include "tests/support/fake_backend.h"
#include "tests/support/qml_scene.h"

#include <QFileInfo>
#include <QQuickItem>

namespace {

using app::FileDeletion;
using kstest::AudioFormat;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;

// `anchor` is the item the dialogs are opened on, and the toast area takes its host from the root
// property. That property is null until the fixture sets it, because the host is a C++ object made
// after the scene.
const QString deletionScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 900; height: 620
    color: Fx.base
    property var host: null
    Item { objectName: "anchor"; anchors.fill: parent }
    ShellToastArea { anchors.fill: parent; host: root.host }
}
)");

// Leaving out `file` gives a track as a server may list it, with no path; the confirmation then
// has only the title to show.
ks::Track trackOf(const QString& id, const QString& title, const std::optional<QString>& file = std::nullopt) {
    ks::Track track;
    track.id = id;
    track.title = title;
    track.file = file;
    return track;
}

// A gate a test opens with the text a late failure brings.
struct LateAnswer {
    // `text` is read after the latch opens, so a test has to set it first and open second.
    app::Latch open;
    std::optional<QString> text;
};

// The shared pointer is taken by value and so lives in the coroutine's frame. The latch therefore
// survives the wait even if the test has already replaced its own `late` with a new one.
QCoro::Task<std::optional<QString>> lateAnswerOf(std::shared_ptr<LateAnswer> answer) {
    auto waiting = answer->open.wait(); // named: GCC 12 destroys awaited temporaries twice
    co_await waiting;
    co_return answer->text;
}

// A server whose deletes go as the test says: the raw ids in `refused` fail with `failure`, those
// in `notPutBack` do not come back on undo, and `late` (when set) answers later.
class ScriptedDeleter final : public kstest::FakeBackend, public app::DeletesFiles {
public:
    using FakeBackend::FakeBackend;

    // The lists in this class hold raw ids, while the track arrives with its tagged one, so the
    // tag is taken off before the lookup.
    bool canDeleteFile(const ks::Track& track) const override {
        return !undeletable.contains(app::CombinedBackend::raw(track.id));
    }
    // Deletes what it can and reports the rest: with `refused` = {b} and a request for a and b,
    // the answer has ids {a} and the failure text. When all are refused, the ids stay empty. The
    // request is recorded first, so `asked` also shows calls that deleted nothing.
    QCoro::Task<app::FilesDeleted> deleteFiles(QStringList raw, qint64 undoMs) override {
        asked.append(raw);
        askedUndoMs = undoMs;
        app::FilesDeleted answer;
        for (const QString& id : raw) {
            if (refused.contains(id)) {
                if (!answer.error) answer.error = failure;
                continue;
            }
            answer.ids.append(id);
        }
        // The immediate answer still lists the files as deleted; the late part is a separate task
        // that may bring a failure after the caller has already reported success.
        if (late) answer.later = std::make_shared<app::SharedTask<std::optional<QString>>>(lateAnswerOf(late));
        co_return answer;
    }
    // Returns how many files did not come back, with a text only when that number is above zero.
    // For a and b with `notPutBack` = {b} the result is 1 and `failure`.
    QCoro::Task<std::pair<qint64, std::optional<QString>>> restoreFiles(QStringList raw) override {
        restored.append(raw);
        qint64 missing = 0;
        for (const QString& id : raw)
            if (notPutBack.contains(id)) ++missing;
        co_return std::pair<qint64, std::optional<QString>>{missing, missing ? std::optional<QString>(failure) : std::nullopt};
    }
    // A fragment, not a sentence: the confirmation sets it after "They go", joined with "or" to
    // the places of other sources.
    QString deletedFilesGo() const override { return QStringLiteral("from the server, for every device"); }

    // Checked before anything is asked, unlike `refused`, which lets the question appear and fails
    // afterwards.
    QStringList undeletable;
    QStringList refused;
    QStringList notPutBack;
    // Used for refused deletes and for failed restores alike, so a test that moves from one to the
    // other changes the text in between.
    QString failure = QStringLiteral("The server refused it.");
    std::shared_ptr<LateAnswer> late;
    // One entry per call, each with the raw ids of that call, so the tests can tell one request
    // for two files from two requests for one.
    QList<QStringList> asked;
    QList<QStringList> restored;
    qint64 askedUndoMs = 0;
};

TEST(DeleteConfirmation, namesTheFilesWhereTheyGoAndTheButton) {
    struct Case {
        const char* name;
        int count;
        QStringList places;
        QString title, firstLine, more, where, confirm;
        qsizetype lines;
    };
    // The list stops at eight lines. Twelve files give 8 lines and "and 4 more" (12 - 8), while
    // exactly eight give 8 lines and no remainder. One file also switches the wording to the
    // singular: "It goes" and "Delete file".
    const Case cases[] = {
        {"one local file", 1, {"to the Trash"}, "Delete this file?", "Track 1 · 1.flac", "", "It goes to the Trash.",
         "Delete file", 1},
        {"twelve over two sources", 12, {"to the Trash", "from the server, for every device"}, "Delete 12 files?",
         "Track 1 · 1.flac", "and 4 more", "They go to the Trash, or from the server, for every device.",
         "Delete 12 files", 8},
        {"exactly eight", 8, {"to the Trash"}, "Delete 8 files?", "Track 1 · 1.flac", "", "They go to the Trash.",
         "Delete 8 files", 8},
    };
    for (const Case& c : cases) {
        QList<ks::Track> tracks;
        for (int i = 1; i <= c.count; ++i)
            tracks.append(trackOf(QStringLiteral("f~t%1").arg(i), QStringLiteral("Track %1").arg(i),
                                  QStringLiteral("/music/a/%1.flac").arg(i)));
        // Built without a window or a backend, so the wording is tested apart from the dialog. The
        // path /music/a/1.flac appears only as its file name after the title.
        const FileDeletion::Confirmation shown = FileDeletion::confirmation(tracks, c.places);
        EXPECT_EQ(shown.title, c.title) << c.name;
        // Stops here on a wrong count, since an empty list would have no first line to compare.
        ASSERT_EQ(shown.lines.size(), c.lines) << c.name;
        EXPECT_EQ(shown.lines.first(), c.firstLine) << c.name;
        EXPECT_EQ(shown.more, c.more) << c.name;
        EXPECT_EQ(shown.where, c.where) << c.name;
        EXPECT_EQ(shown.confirm, c.confirm) << c.name;
    }
    // A track without a file path is named by its title alone.
    EXPECT_EQ(FileDeletion::confirmation({trackOf(QStringLiteral("s2~t1"), QStringLiteral("Tide"))}, {"x"}).lines,
              QStringList{QStringLiteral("Tide")});
}

// Joins the real local source of its base class to a real window, so a press on a button runs the
// whole way to the file on disk. Only the servers and the clock are played by the test.
class FileDeletionTest : public kstest::LocalWritesTest {
protected:
    // The data folder is redirected before the local source opens, so whatever it puts in the
    // trash lands in the temporary directory and not in the user's own. The scene and the toast
    // host come before the dialogs and editors that use them.
    void SetUp() override {
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        open();
        combined = std::make_unique<app::CombinedBackend>();
        view = std::make_unique<QmlScene>(deletionScene, QSize(900, 620));
        toasts = std::make_unique<app::ToastHost>(clock);
        view->root()->setProperty("host", QVariant::fromValue<QObject*>(toasts.get()));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        app::MetadataEditors::Services services;
        services.library = [this] { return combined.get(); };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        // Looked up on each call, so a test can take the toasts away between two deletions without
        // building the editors again.
        services.toasts = [this]() -> app::ToastHost* { return withToasts ? toasts.get() : nullptr; };
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    // Takes things apart from the user down to the used: the editors reach the dialogs, the toasts
    // and the combined backend through their callbacks, so they go first. The backend gives up its
    // sources before the local one is closed.
    void TearDown() override {
        editors.reset();
        dialogs.reset();
        view.reset();
        toasts.reset();
        combined->setSources(nullptr, {});
        combined.reset();
        close();
        // If the variable was not set before, this leaves it empty, which the XDG rules treat the
        // same as unset.
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    // The local source is always included; `servers` adds the scripted ones beside it under their
    // tags.
    void useSources(const QList<app::CombinedBackend::TaggedSource>& servers = {}) {
        combined->setSources(source.get(), servers);
    }
    QList<ks::Track> localTracks() { return runTask(combined->tracks(std::nullopt)); }
    // Starts the deletion and returns only when the dialog is fully opaque, so that the next click
    // meets a dialog that is ready for it. The callback counts reloads in `edited`. An assertion
    // that fails in here ends this helper, not the test that called it.
    void deleteAsked(const QList<ks::Track>& tracks) {
        editors->deleteFiles(tracks, [this] { ++edited; });
        ASSERT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(QStringLiteral("deleteFilesDialog"));
        }));
    }
    // Sends a real click to the middle of the item, so the item has to be visible and in reach,
    // not merely present.
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    // Once the undo toast has slid into place.
    void pressUndo() {
        ASSERT_TRUE(runUntil([&] {
            QQuickItem* card = view->item(QStringLiteral("toastCard"));
            return view->item(QStringLiteral("undoButton")) && card && card->opacity() == 1;
        }));
        press(QStringLiteral("undoButton"));
    }
    QString toastText() { return toasts->current() ? toasts->current()->text() : QString(); }
    // Waits without moving the test's clock, so the undo window does not run down meanwhile. Use
    // it for the toast that should come up next, and `toastComesUp` when an earlier one has to
    // expire first.
    bool toastReads(const QString& text) {
        return runUntil([&] { return toastText() == text; });
    }
    // Lets the toasts before it run out on the test's clock.
    bool toastComesUp(const QString& text) {
        return advanceUntil([&] { return toastText() == text; }, 500);
    }
    QStringList shownLines() {
        QStringList lines;
        for (QQuickItem* line : view->items(QStringLiteral("deleteLine"))) lines.append(line->property("text").toString());
        return lines;
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    // Waits for a frame first, so the picture shows the state the test has just reached.
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->save(name);
    }

    QByteArray oldDataHome;
    // `dir` belongs to the base class and so exists before this initialiser uses it.
    QString dataHome = dir.filePath(QStringLiteral("data"));
    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::ToastHost> toasts;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    bool withToasts = true;
    // Counts the reloads the deletion asks for. A successful delete adds one and an undo adds
    // another, so the expected totals in the tests run on from step to step.
    int edited = 0;
};

// Takes the same files through both ends of the undo window. One is deleted and brought back, then
// both are deleted and left until the window has passed and they appear in the trash.
TEST_F(FileDeletionTest, aLocalFileGoesAsideUndoPutsItBackAndWithoutUndoItReachesTheTrash) {
    const QStringList paths = addMusic({{QStringLiteral("Ann/Night/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {QStringLiteral("Ann/Night/2.mp3"), soundOf(AudioFormat::Mp3, {{"title", {"Two"}}})}});
    useSources();
    QList<ks::Track> all = localTracks();
    ASSERT_EQ(all.size(), 2);
    // The order in which the source lists the tracks is not relied on. Sorted by title, `all[0]`
    // is "One", which is the file at `paths[0]`.
    std::sort(all.begin(), all.end(), [](const ks::Track& a, const ks::Track& b) { return a.title < b.title; });
    ASSERT_TRUE(FileDeletion::canDeleteAll(*combined, all));

    deleteAsked({all[0]});
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Delete this file?"));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("One · 1.flac")});
    EXPECT_EQ(textOf(QStringLiteral("deleteWhere")), QStringLiteral("It goes to the Trash."));
    EXPECT_EQ(view->property(QStringLiteral("deleteConfirm"), "label").toString(), QStringLiteral("Delete file"));
    saveScreen(QStringLiteral("delete_files_one_local"));
    press(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(toastReads(QStringLiteral("Deleted \"One\"")));
    EXPECT_EQ(edited, 1);
    // The file has left its folder as soon as the toast appears, before the undo window is over.
    EXPECT_FALSE(QFileInfo::exists(paths[0]));
    EXPECT_EQ(localTracks().size(), 1);
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("undoButton")) && view->item(QStringLiteral("toastCard"))->opacity() == 1; }));
    // The full window is still there because the test's clock has not moved since the delete.
    EXPECT_EQ(textOf(QStringLiteral("undoSeconds")), QStringLiteral("8"));
    saveScreen(QStringLiteral("delete_files_undo_toast"));

    press(QStringLiteral("undoButton"));
    // The second reload marks the end of the undo; only then are the file and the library checked
    // again.
    ASSERT_TRUE(runUntil([&] { return edited == 2; }));
    EXPECT_TRUE(QFileInfo::exists(paths[0]));
    EXPECT_EQ(localTracks().size(), 2);

    // Both files, left alone past the hold: they are in the trash with their entries.
    deleteAsked(all);
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Delete 2 files?"));
    EXPECT_EQ(shownLines(), (QStringList{QStringLiteral("One · 1.flac"), QStringLiteral("Two · 2.mp3")}));
    EXPECT_EQ(textOf(QStringLiteral("deleteWhere")), QStringLiteral("They go to the Trash."));
    press(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(toastReads(QStringLiteral("Deleted 2 files")));
    EXPECT_EQ(edited, 3);
    // Time has to pass on the test's clock for the files to move on to the trash. Once the first
    // is there, the wait for the other needs no more of it.
    ASSERT_TRUE(advanceUntil([&] { return QFileInfo::exists(dataHome + QStringLiteral("/Trash/files/2.mp3")); }, 1000));
    EXPECT_TRUE(runUntil([&] { return QFileInfo::exists(dataHome + QStringLiteral("/Trash/files/1.flac")); }));
    // The freedesktop trash keeps a .trashinfo entry beside each file, and a file manager needs it
    // to restore the file to its old place.
    EXPECT_TRUE(QFileInfo::exists(dataHome + QStringLiteral("/Trash/info/1.flac.trashinfo")));
    EXPECT_FALSE(QFileInfo::exists(paths[0]));
    EXPECT_TRUE(localTracks().isEmpty());
    EXPECT_EQ(edited, 3) << "a delete that went through brings nothing back";
}

// Escape and the cancel button have to come to the same thing: no reload, no toast, and the file
// still in its place.
TEST_F(FileDeletionTest, cancellingOrDismissingTheQuestionChangesNothing) {
    const QStringList paths = addMusic({{QStringLiteral("Ann/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"One"}}})}});
    useSources();
    const QList<ks::Track> all = localTracks();
    for (const bool dismissed : {false, true}) {
        deleteAsked(all);
        if (dismissed) view->keyClick(Qt::Key_Escape);
        else press(QStringLiteral("deleteCancel"));
        ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("deleteFilesDialog")) == nullptr; }));
        // The condition can never hold, so this is a pause of 50 ms in which events still run. A
        // deletion started by mistake gets time to show before the checks, and the result is
        // ignored on purpose.
        runUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(edited, 0) << dismissed;
        EXPECT_TRUE(QFileInfo::exists(paths[0])) << dismissed;
        EXPECT_EQ(toasts->current(), nullptr) << dismissed;
    }
}

// One local file and two server files go through partial success, complete failure and a partial
// undo. The steps share one fixture, so `edited`, the local file and the server's lists carry over
// from each to the next.
TEST_F(FileDeletionTest, partialFailedAndUnrestorableDeletesAcrossTwoSourcesSayWhatHappened) {
    addMusic({{QStringLiteral("Ann/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"One"}}})}});
    ScriptedDeleter server(QStringLiteral("ks:den"), QStringLiteral("Den"));
    useSources({{QStringLiteral("s2"), &server}});
    const ks::Track local = localTracks().first();
    const QList<ks::Track> remote{trackOf(QStringLiteral("s2~a"), QStringLiteral("Alpha")),
                                  trackOf(QStringLiteral("s2~b"), QStringLiteral("Beta"))};

    // One source cannot delete one of the files: no entry for the selection.
    server.undeletable = {QStringLiteral("b")};
    // A single file that cannot be deleted rules out the whole selection; the same selection
    // without Beta is accepted just below.
    EXPECT_FALSE(FileDeletion::canDeleteAll(*combined, {local, remote[0], remote[1]}));
    EXPECT_TRUE(FileDeletion::canDeleteAll(*combined, {local, remote[0]}));
    server.undeletable.clear();

    // Two of three deleted: the toast counts them and undo asks only for those two back.
    server.refused = {QStringLiteral("b")};
    deleteAsked({local, remote[0], remote[1]});
    EXPECT_EQ(textOf(QStringLiteral("deleteWhere")), QStringLiteral("They go to the Trash, or from the server, for every device."));
    saveScreen(QStringLiteral("delete_files_two_sources"));
    press(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(toastReads(QStringLiteral("Deleted 2 of 3 files. The server refused it.")));
    // The server gets one call with both of its files, under raw ids: "s2~a" has become "a", and
    // the local track is not among them.
    EXPECT_EQ(server.asked, QList<QStringList>{(QStringList{QStringLiteral("a"), QStringLiteral("b")})});
    // The server is told the length of the undo window, so it knows how long it may be asked to
    // bring the files back.
    EXPECT_EQ(server.askedUndoMs, FileDeletion::undoMs);
    EXPECT_TRUE(localTracks().isEmpty());
    pressUndo();
    ASSERT_TRUE(runUntil([&] { return edited == 2; }));
    // Beta was never deleted, so the undo does not mention it; the local file goes back through
    // its own source.
    EXPECT_EQ(server.restored, QList<QStringList>{QStringList{QStringLiteral("a")}});
    EXPECT_EQ(localTracks().size(), 1);
    // Everything came back: once the undo toast has left, nothing follows it.
    EXPECT_TRUE(advanceUntil([&] { return toasts->current() == nullptr; }, 100));

    // Nothing deleted: no undo, only what failed, and no reload.
    server.refused = {QStringLiteral("a"), QStringLiteral("b")};
    // Clears the toast area so the next text read belongs to the next deletion.
    toasts->removeCurrent();
    deleteAsked(remote);
    press(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(toastReads(QStringLiteral("Could not delete 2 files: The server refused it.")));
    // Still 2, one for the delete and one for the undo above: when nothing was deleted there is
    // nothing to reload.
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(toasts->current()->kind(), QStringLiteral("text")) << "nothing to undo";

    // Undo where one of two cannot come back.
    server.refused.clear();
    server.notPutBack = {QStringLiteral("b")};
    // The same text now explains a failed restore, since no delete is refused any more.
    server.failure = QStringLiteral("The server has emptied its bin.");
    toasts->removeCurrent();
    deleteAsked(remote);
    press(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(toastReads(QStringLiteral("Deleted 2 files")));
    pressUndo();
    // The clock has to move on here, because the undo toast may still be in front of this one.
    ASSERT_TRUE(toastComesUp(QStringLiteral("Could not put back a file: The server has emptied its bin.")));
    // From 2, the delete made it 3 and the undo 4. The reload happens although Beta did not come
    // back, because Alpha did.
    EXPECT_EQ(edited, 4);
}

// The delete first reports success and only later turns out to have failed. The list must be
// reloaded again in both cases; the toast is extra and needs a host.
TEST_F(FileDeletionTest, aLateFailureReloadsWithOrWithoutAToastHost) {
    addMusic({{QStringLiteral("Ann/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"One"}}})}});
    ScriptedDeleter server(QStringLiteral("ks:den"), QStringLiteral("Den"));
    useSources({{QStringLiteral("s2"), &server}});
    const QList<ks::Track> remote{trackOf(QStringLiteral("s2~a"), QStringLiteral("Alpha"))};

    for (const bool hosted : {true, false}) {
        withToasts = hosted;
        toasts->removeCurrent();
        // A new latch for each round, because the one from the round before is already open and
        // would answer at once.
        server.late = std::make_shared<LateAnswer>();
        // Counting from the current value keeps the two rounds independent: each adds one reload
        // for the delete and one for the late failure.
        const int before = edited;
        deleteAsked(remote);
        press(QStringLiteral("deleteConfirm"));
        ASSERT_TRUE(runUntil([&] { return edited == before + 1; })) << hosted;
        if (hosted) EXPECT_EQ(toastText(), QStringLiteral("Deleted \"Alpha\""));
        // Set before the latch opens on the next line, since the waiting coroutine reads it as
        // soon as it goes on.
        server.late->text = QStringLiteral("The file was in use.");
        server.late->open.open();
        // The file is back: the screen reloads whether or not the window has toasts.
        ASSERT_TRUE(runUntil([&] { return edited == before + 2; })) << hosted;
        // "Deleted" is still showing when the failure arrives, so its time has to run out before
        // this message gets its turn.
        if (hosted) EXPECT_TRUE(toastComesUp(QStringLiteral("A file couldn't be deleted, so it is back: The file was in use.")));
        else EXPECT_EQ(toasts->current(), nullptr) << "without a host no toast shows";
    }
}

// Titles come from files and servers and can hold anything: 300 wide letters without a break,
// right-to-left text with the same dot that separates title from file name, and markup.
TEST_F(FileDeletionTest, hostileTitlesStayPlainAndInsideTheQuestion) {
    addMusic({{QStringLiteral("Ann/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"One"}}})}});
    ScriptedDeleter server(QStringLiteral("ks:den"), QStringLiteral("Den"));
    useSources({{QStringLiteral("s2"), &server}});
    QList<ks::Track> tracks{
        trackOf(QStringLiteral("s2~a"), QString(300, QChar(u'W')), QStringLiteral("/m/") + QString(120, QChar(u'n')) + ".flac"),
        trackOf(QStringLiteral("s2~b"), QStringLiteral("שיר ערש ישן מאוד · מהדורה מיוחדת")),
        trackOf(QStringLiteral("s2~c"), QStringLiteral("<b>Bold</b> &amp; <i>tagged</i>"))};
    // Nine fillers on top of the three difficult titles make twelve, so the list is cut at eight
    // lines and four are left over. The difficult ones come first and so are among the lines
    // shown.
    for (int i = 0; i < 9; ++i) tracks.append(trackOf(QStringLiteral("s2~x%1").arg(i), QStringLiteral("Filler %1").arg(i)));
    deleteAsked(tracks);
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Delete 12 files?"));
    EXPECT_EQ(shownLines().size(), 8);
    EXPECT_EQ(textOf(QStringLiteral("deleteMore")), QStringLiteral("and 4 more"));
    const QQuickItem* dialog = view->item(QStringLiteral("deleteFilesDialog"));
    EXPECT_LE(dialog->width(), 460);
    for (QQuickItem* line : view->items(QStringLiteral("deleteLine"))) {
        // Plain text makes QML show the tags as typed; with automatic detection "<b>Bold</b>"
        // could be rendered as bold type.
        EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
        // Both right edges are converted to the view's coordinates before they are compared, as
        // each item's own x counts from its parent. A line that grew with its title would end
        // beyond the dialog.
        EXPECT_LE(view->pointOf(line, {line->width(), 0}).x(), view->pointOf(dialog, {dialog->width(), 0}).x());
    }
    saveScreen(QStringLiteral("delete_files_hostile"));
    // The question is closed without deleting, and the test waits until the dialog has gone so
    // that it is not still open when the scene is taken down.
    press(QStringLiteral("deleteCancel"));
    ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("deleteFilesDialog")) == nullptr; }));
}

} // namespace
