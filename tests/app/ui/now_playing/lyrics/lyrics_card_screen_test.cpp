// The lyrics card drawn by its real QML over the real lyrics service and a player service on the
// libmpv bridge: synced lyrics following the song and walked by the keys, the message when there
// are none, the paste dialog (its limit, leaving it, a declined replace) and a refused file.
#include "app/start/store_tree.h"
#include "app/ui/now_playing/lyrics/lyrics_card_model.h"
#include "app/ui/now_playing/lyrics/lyrics_dialogs.h"
#include "app/ui/now_playing/lyrics/paste_lyrics_model.h"
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"
#include "app/ui/shell/frame/toast_host.h"
#include "tests/app/ui/now_playing/lyrics/lyrics_card_fixture.h"
#include "tests/support/qml_scene.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QWheelEvent>
#include "tests/support/app_qml_plugin.h"

#include <sys/stat.h>

using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The smallest window that can host the card. The alias lets the tests reach the card from the
// root item, and settingsRow records which settings row the card asked to open. takeFocus puts the
// card in the state of having been opened from the keyboard.
const char* cardScene = R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property alias card: card
    property string settingsRow: ""
    ShellCard {
        anchors.fill: parent
        anchors.margins: 8
        LyricsCard {
            id: card
            anchors.fill: parent
            takeFocus: true
            onPin: (on) => {}
            openSettings: (row) => settingsRow = row
        }
    }
}
)";

// Tests call open() first, then start playback, and look items up by name in the drawn scene.
// model() is the way to what the card holds behind the drawing.
class LyricsCardScreen : public kstest::LyricsCardTest {
protected:
    // Builds the scene and connects the card. The player service goes into the store tree before
    // the QML loads, and the library callback is set before the lyrics service. It returns void
    // because gtest's ASSERT macros need that.
    void open(QSize size = QSize(416, 720)) {
        tree.give(QStringLiteral("PlayerService"), &service());
        scene = std::make_unique<QmlScene>(QString::fromUtf8(cardScene), size, [this](QQmlEngine& engine) {
            // The QML finds its services under the name "stores", so the name is set on the
            // engine's root context.
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
        });
        card = scene->root()->property("card").value<QQuickItem*>();
        ASSERT_NE(card, nullptr);
        model().setLibrary([this] { return combined(); });
        // Both objects are handed over as plain QObject pointers and still belong to the fixture.
        card->setProperty("toasts", QVariant::fromValue<QObject*>(&toasts));
        card->setProperty("lyrics", QVariant::fromValue<QObject*>(&lyrics));
    }
    // The scene goes first, because its QML holds pointers to the lyrics and player services that
    // the base fixture is about to take down.
    void TearDown() override {
        scene.reset();
        LyricsCardTest::TearDown();
    }
    // Goes through the card item, so it can be used only after open() and until the scene is
    // reset.
    app::LyricsCardModel& model() const { return *card->property("model").value<app::LyricsCardModel*>(); }
    // Several items can carry the same name, some of them hidden, so this gives the first visible
    // one, or null when none is visible.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    bool showsUp(const QString& name) {
        return runUntil([&] { return shown(name) != nullptr; });
    }
    bool goesAway(const QString& name) {
        return runUntil([&] { return shown(name) == nullptr; });
    }
    // Lets two frames pass so that a saved picture shows the scene after its latest changes.
    void settle() {
        scene->waitForFrame();
        scene->waitForFrame();
    }
    // Clicks the centre of the visible item, through the window, so the click takes the same way
    // as one of a real pointer.
    void clickOn(const QString& name) {
        QQuickItem* item = shown(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        scene->click(scene->centreOf(item));
    }
    // A missing item gives an empty string, so a comparison with an expected text fails instead of
    // crashing the test.
    QString textOf(const QString& name) const {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QString();
    }

    app::StoreTree tree;
    app::ToastHost toasts;
    // Null until open() makes it. It is declared after the tree and the toasts, so it is also
    // destroyed before them.
    std::unique_ptr<QmlScene> scene;
    // Owned by the scene, not by the fixture.
    QQuickItem* card = nullptr;
};

// Writes LRC text with line i at i * everySeconds + 1 seconds. With 3 the stamps are 01, 04, 07,
// 10, 13, 16, 19 and so on. The minutes are fixed at 00, so the last stamp has to stay below 60;
// ten lines end at 28.
QString timedLines(const QStringList& lines, int everySeconds) {
    QString text;
    for (int i = 0; i < lines.size(); ++i)
        text += QStringLiteral("[00:%1.00] %2\n").arg(i * everySeconds + 1, 2, 10, QLatin1Char('0')).arg(lines[i]);
    return text;
}

TEST_F(LyricsCardScreen, syncedLyricsFollowTheSongAndTheKeysSeekToALine) {
    // The lines cover markup that must not be interpreted, a right-to-left script, and at index 4
    // one long enough to wrap over several rows, which is the one measured below.
    const QStringList lines = {
        QStringLiteral("First light on the water"), QStringLiteral("Second wave comes in"),
        QStringLiteral("<b>The harbour sleeps</b> &amp; dreams"), QStringLiteral("קו ראשון של אור על המים"),
        QStringLiteral("Gulls over the breakwater, calling "
                       "out the names of boats that never came back, over and over, until the tide turns and the "
                       "lamps along the quay go out one by one and the long night settles in over the slipway "
                       "and the nets and the sleeping town that waits for the morning ferry to come home"),
        QStringLiteral("Morning bells"), QStringLiteral("Ropes and rigging"), QStringLiteral("The tide goes out"),
        QStringLiteral("Salt on the window"), QStringLiteral("Home again")};
    server.lyricsByTrackId.insert(QStringLiteral("1"), lyricsOf(timedLines(lines, 3)));
    open();
    playTracks({serverTrack(QStringLiteral("1"))});
    // The fifth line has index 4 and runs from 13 s to 16 s, so half a second into it leaves 2.5 s
    // before the next one begins.
    run(service().seek(std::chrono::milliseconds(13'500))); // in the fifth line, from 13 s
    ASSERT_TRUE(showsUp(QStringLiteral("syncedLyrics")));
    app::SyncedLyricsModel* follower = model().follower();
    ASSERT_NE(follower, nullptr);
    // The ticker has to stop as well, because the position of the line is measured next and must
    // not still be moving.
    ASSERT_TRUE(runUntil([&] { return follower->shown() && follower->first() == 4 && !follower->tickerRunning(); }));
    // The current line sits about 40 % down the list.
    QQuickItem* list = shown(QStringLiteral("syncedList"));
    QQuickItem* current = nullptr;
    for (QQuickItem* line : scene->items(QStringLiteral("syncedLine")))
        if (line->property("mode").toString() == QStringLiteral("current")) current = line;
    ASSERT_NE(current, nullptr);
    // Both points are in scene coordinates, so their difference is the middle of the line measured
    // from the top of the list. In a list 500 high it should be 200, give or take 2.
    const double middle = scene->pointOf(current, {0, current->height() / 2}).y() - scene->pointOf(list, {0, 0}).y();
    EXPECT_NEAR(middle, 0.4 * list->height(), 2);
    EXPECT_EQ(textOf(QStringLiteral("lyricsAttribution")), QStringLiteral("From Living room"));
    EXPECT_FALSE(shown(QStringLiteral("backToCurrentLine")));
    // Outside texts are plain text.
    for (QQuickItem* text : scene->items(QStringLiteral("lineText")))
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    settle();
    scene->save(QStringLiteral("lyrics_card_synced"));

    // The card was opened from the keyboard: the list has the focus. Down puts the ring on the
    // current line, Down again on the next, Return seeks there.
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("lyricsFocus"))->hasActiveFocus(); }));
    // The first press starts at the current line, index 4, and does not skip to the one after it.
    scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(follower->ring(), 4);
    EXPECT_TRUE(showsUp(QStringLiteral("backToCurrentLine"))); // a ring move pauses following
    scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(follower->ring(), 5);
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return follower->first() == 5; }));
    const auto at = service().positionNow();
    EXPECT_GE(at, std::chrono::seconds(16));
    EXPECT_LT(at, std::chrono::seconds(18));
    // Seeking from the ring also ends the pause in following that the ring move began.
    EXPECT_TRUE(follower->following());

    // The wheel over the list scrolls it by hand: following pauses until "Back to current line".
    const QPointF over = scene->centreOf(list);
    // An angle of 120 is one notch of an ordinary wheel, and positive means away from the user.
    // The event is sent straight to the window, at the centre of the list.
    QWheelEvent wheel(over, scene->window().mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scene->window(), &wheel);
    ASSERT_TRUE(showsUp(QStringLiteral("backToCurrentLine")));
    EXPECT_FALSE(follower->following());
    clickOn(QStringLiteral("backToCurrentLine"));
    EXPECT_TRUE(follower->following());

    // The line under the pointer brightens; a click on it seeks to its start.
    QQuickItem* ropes = nullptr;
    // Looks the line up by its text, since the items need not come in the order of the lines.
    for (QQuickItem* line : scene->items(QStringLiteral("syncedLine")))
        if (line->property("text").toString() == lines[6]) ropes = line;
    ASSERT_NE(ropes, nullptr);
    // The list scrolls back to the current line after the button. Until that stops, the centre of
    // the line would move away from under the pointer.
    ASSERT_TRUE(runUntil([&] { return !follower->tickerRunning(); }));
    scene->mouseMove(scene->centreOf(ropes));
    EXPECT_TRUE(runUntil([&] { return ropes->property("hovered").toBool(); }));
    scene->click(scene->centreOf(ropes));
    ASSERT_TRUE(runUntil([&] { return follower->first() == 6; }));
    EXPECT_GE(service().positionNow(), std::chrono::seconds(19));
}

TEST_F(LyricsCardScreen, withoutLyricsTheCardOffersTheWaysToAddThem) {
    open();
    EXPECT_EQ(model().body(), QStringLiteral("idle"));
    // Nothing is stored on the server for track 2, so the lookup ends without lyrics.
    playTracks({serverTrack(QStringLiteral("2"))});
    ASSERT_TRUE(showsUp(QStringLiteral("lyricsMessageTitle")));
    EXPECT_EQ(textOf(QStringLiteral("lyricsMessageTitle")), QStringLiteral("Synced lyrics show here, current line brightest."));
    EXPECT_EQ(textOf(QStringLiteral("lyricsMessageText")),
              QStringLiteral("None found for this track on Living room. Lyrics the server has for a track show here."));
    // The first three names are an action's id after "lyricsAction."; the last is the link to the
    // setting.
    for (const QString& action : {QStringLiteral("lyricsAction.addFile"), QStringLiteral("lyricsAction.paste"),
                                  QStringLiteral("lyricsAction.searchOnline"), QStringLiteral("lyricsSearchSetting")})
        EXPECT_NE(shown(action), nullptr) << action.toStdString();
    EXPECT_TRUE(shown(QStringLiteral("lyricsIllustration")));
    EXPECT_FALSE(shown(QStringLiteral("lyricsFooter")));
    settle();
    scene->save(QStringLiteral("lyrics_card_none"));
    clickOn(QStringLiteral("lyricsSearchSetting"));
    // The card does not open the settings itself. It calls openSettings with the row, which the
    // scene stores.
    EXPECT_EQ(scene->root()->property("settingsRow").toString(), QStringLiteral("lyrics.online"));
}

// The dialog is opened twice: once to leave it empty, which needs no question, and once with text,
// where both Escape and Cancel have to ask first.
TEST_F(LyricsCardScreen, thePasteDialogKeepsToItsLimitAndAsksBeforeThrowingAwayWhatWasPasted) {
    open(QSize(900, 720));
    playTracks({serverTrack(QStringLiteral("3"))});
    ASSERT_TRUE(showsUp(QStringLiteral("lyricsAction.paste")));
    clickOn(QStringLiteral("lyricsAction.paste"));
    ASSERT_TRUE(showsUp(QStringLiteral("pasteLyricsDialog")));
    EXPECT_EQ(textOf(QStringLiteral("paste.where")), QStringLiteral("Saved on this device. Living room won't see them."));
    EXPECT_FALSE(shown(QStringLiteral("paste.save"))->property("actionable").toBool()); // nothing typed
    QQuickItem* field = shown(QStringLiteral("paste.text"));
    // Key presses go to the item with the focus, so Escape is sent only after the field has it.
    ASSERT_TRUE(runUntil([&] { return field->hasActiveFocus(); }));

    // Escape with nothing typed closes at once.
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(goesAway(QStringLiteral("pasteLyricsDialog")));

    clickOn(QStringLiteral("lyricsAction.paste"));
    ASSERT_TRUE(showsUp(QStringLiteral("pasteLyricsDialog")));
    // The dialog was closed and opened again, so the field is looked up anew instead of using the
    // earlier pointer.
    field = shown(QStringLiteral("paste.text"));
    // Setting the text directly stands for the paste. It mixes timed lines with an empty one and
    // with markup.
    field->setProperty("text", QStringLiteral("[00:01.00] First light on the water\n[00:04.00] Second wave comes in\n\n"
                                              "[00:09.00] <i>The harbour sleeps</i>\n[00:12.00] Gulls\n[00:15.00] Bells\n"
                                              "[00:18.00] Ropes\n[00:21.00] Home"));
    EXPECT_TRUE(shown(QStringLiteral("paste.save"))->property("actionable").toBool());
    // The kind is worked out a little after the text changes, so it is waited for, while the save
    // button is ready at once.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("paste.kind")) == QStringLiteral("Synced"); }));
    EXPECT_EQ(textOf(QStringLiteral("pasteMore")), QStringLiteral("and 1 more"));
    EXPECT_FALSE(shown(QStringLiteral("paste.limit")));
    settle();
    scene->save(QStringLiteral("lyrics_paste_dialog"));

    // Escape with text asks first; "Keep editing" stays.
    ASSERT_TRUE(runUntil([&] { return field->hasActiveFocus(); }));
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(showsUp(QStringLiteral("paste.keep")));
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Discard these lyrics?"));
    EXPECT_EQ(textOf(QStringLiteral("alertMessage")), QStringLiteral("What you pasted has not been saved."));
    clickOn(QStringLiteral("paste.keep"));
    ASSERT_TRUE(goesAway(QStringLiteral("paste.keep")));
    // Only the question closes; the dialog beneath it stays open.
    EXPECT_TRUE(shown(QStringLiteral("pasteLyricsDialog")));

    // Text past the limit is cut at it, and the limit line shows.
    const int limit = app::PasteLyricsModel::defaultLimit;
    // The repeated line is 32 characters long with its line break. limit / 32 may round away up to
    // 31 characters and the ten extra lines add 320, so the text exceeds the limit by at least 289
    // whatever the limit is.
    field->setProperty("text", QStringLiteral("[00:01.00] Words and more words\n").repeated(limit / 32 + 10));
    EXPECT_EQ(field->property("length").toInt(), limit);
    EXPECT_TRUE(showsUp(QStringLiteral("paste.limit")));
    EXPECT_EQ(textOf(QStringLiteral("paste.limit")), QStringLiteral("This is as much as fits. Anything past it was left out."));

    clickOn(QStringLiteral("pasteCancel"));
    ASSERT_TRUE(showsUp(QStringLiteral("paste.discard")));
    // Discarding closes the dialog as well as the question.
    clickOn(QStringLiteral("paste.discard"));
    ASSERT_TRUE(goesAway(QStringLiteral("pasteLyricsDialog")));
}

// A folder track with a .lrc file beside it, so saving has a file to replace. The first save is
// declined and the second allowed, in the same open dialog.
TEST_F(LyricsCardScreen, aDeclinedReplaceLeavesThePastedTextAndTheFileAsTheyWere) {
    const ks::Track folderTrack = track(QStringLiteral("p1"), QStringLiteral("a1"), QStringLiteral("r1"), 40);
    // The file goes into the folder of the audio file and carries the name under which the lookup
    // finds it.
    const QString sidecar = QFileInfo(folderTrack.mediaKey).path() + QStringLiteral("/p1-40.lrc");
    const QByteArray old = "[00:01.00] Old words\n";
    // The file has to be there before playback starts, since that is when the track is looked up.
    kstest::putFile(sidecar, old);
    open(QSize(900, 720));
    playTracks({folderTrack});
    ASSERT_TRUE(runUntil([&] { return model().body() == QStringLiteral("synced"); }));
    EXPECT_EQ(textOf(QStringLiteral("lyricsAttribution")), QStringLiteral("From a .lrc file"));

    model().paste(); // the footer's "Replace…", "Paste lyrics"
    ASSERT_TRUE(showsUp(QStringLiteral("pasteLyricsDialog")));
    EXPECT_EQ(textOf(QStringLiteral("paste.where")),
              QStringLiteral("Saved as p1-40.lrc next to the track. If that folder can't be written to, they are saved "
                             "on this device instead."));
    const QString typed = QStringLiteral("[00:01.00] New words\n");
    shown(QStringLiteral("paste.text"))->setProperty("text", typed);
    clickOn(QStringLiteral("paste.save"));
    ASSERT_TRUE(showsUp(QStringLiteral("lyrics.replace")));
    EXPECT_EQ(textOf(QStringLiteral("alertTitle")), QStringLiteral("Replace p1-40.lrc?"));
    clickOn(QStringLiteral("confirmCancel"));
    ASSERT_TRUE(goesAway(QStringLiteral("lyrics.replace")));
    // The save button works again once the declined save has ended, so waiting for it makes sure
    // the checks below see the final state.
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("paste.save"))->property("actionable").toBool(); }));
    EXPECT_TRUE(shown(QStringLiteral("pasteLyricsDialog")));
    EXPECT_EQ(shown(QStringLiteral("paste.text"))->property("text").toString(), typed);
    // Declining is a choice and not a failure: there is no error line, no toast, and the file
    // keeps its bytes.
    EXPECT_FALSE(shown(QStringLiteral("paste.error")));
    EXPECT_EQ(kstest::fileBytes(sidecar), old);
    EXPECT_EQ(toasts.current(), nullptr);

    // Saving with the replace allowed writes the file and says so.
    clickOn(QStringLiteral("paste.save"));
    ASSERT_TRUE(showsUp(QStringLiteral("lyrics.replace")));
    // The same name that showed the question was up belongs to the button that confirms it.
    clickOn(QStringLiteral("lyrics.replace"));
    ASSERT_TRUE(goesAway(QStringLiteral("pasteLyricsDialog")));
    ASSERT_TRUE(runUntil([&] { return toasts.current() != nullptr; }));
    EXPECT_EQ(toasts.current()->text(), QStringLiteral("Lyrics saved as p1-40.lrc next to the track"));
    // The file holds exactly what was typed, with the time stamp and the final line break.
    EXPECT_EQ(kstest::fileBytes(sidecar), typed.toUtf8());
}

TEST_F(LyricsCardScreen, aPickedFileThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    const QString pipe = QDir(support.supportDir()).filePath(QStringLiteral("pipe.lrc"));
    // Opening a named pipe for reading normally blocks until someone opens it for writing, and
    // nobody does here. A card that just opened the file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    open(QSize(900, 720));
    playTracks({serverTrack(QStringLiteral("4"))});
    ASSERT_TRUE(runUntil([&] { return model().body() == QStringLiteral("none"); }));
    // Takes the place of the file picker and answers at once with the pipe, so no system dialog
    // opens.
    model().dialogs()->pickFile = [pipe]() -> QCoro::Task<std::optional<QString>> { co_return pipe; };
    clickOn(QStringLiteral("lyricsAction.addFile"));
    ASSERT_TRUE(showsUp(QStringLiteral("lyrics.refused")));
    EXPECT_EQ(textOf(QStringLiteral("lyrics.refused")), QStringLiteral("Couldn't read pipe.lrc. It is a named pipe, not a file."));
    clickOn(QStringLiteral("lyricsRefusedOk"));
    ASSERT_TRUE(goesAway(QStringLiteral("lyrics.refused")));
    // The refusal leaves the card as it was before the pick.
    EXPECT_EQ(model().body(), QStringLiteral("none"));
}

} // namespace
