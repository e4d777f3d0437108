// The correction menu in the real panel over the real controller, with files in a temporary
// folder, the file dialogs injected and drops sent to the window as drag events: opening and its
// tab, the in-use card, saving and naming, a delete that Undo puts back, imports (messages, a
// too-large file, two dropped files, the profile an import lands on, and only the newest
// import), exports (read back, and a refused write in the menu's note) and the site link.

#include "app/eq/ui/correction/eq_correction_menu_state.h"

#include "app/eq/eq_correction_file.h"
#include "platform/url_opener.h"
#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/pending_actions.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QDir>

namespace {

using app::EqCorrection;
using app::EqCorrectionMenuState;
using kstest::EqPanelWorld;
using kstest::QmlScene;

// These two outputs are reported to the world's watcher by the import-target test. Their ids are
// what editOutput and profileFor take there to tell one output's profile from the other's.
const app::EqOutput speakersOut{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"), app::EqOutputKind::speakers};
const app::EqOutput budsOut{QStringLiteral("bt.buds"), QStringLiteral("Pocket Buds"), app::EqOutputKind::bluetooth};

// Takes every address it is given, or refuses them all.
class CapturedBrowser final : public platform::UrlOpener {
public:
    // The address is recorded before the answer is given, so a refused address is in the list as
    // well as an accepted one.
    bool open(const QUrl& address) override {
        opened << address;
        return takes;
    }
    QList<QUrl> opened;
    // Set to false by a test that needs the browser to refuse; the address still reaches open() in
    // that case.
    bool takes = true;
};

// The bands go in twice, as the working list and as the list they are compared with, so a
// correction made here starts out unmodified. A later updateBand is then what makes the two
// differ.
EqCorrection fromDatabase(const QString& model, QList<app::EqBand> bands) {
    return EqCorrection{model, QStringLiteral("AutoEq \u00B7 Bench Lab"), bands, true, bands};
}

class EqCorrectionMenu : public ::testing::Test {
protected:
    // Anything a test sets in the world before this call is already there for the first frame. The
    // frame is waited for because later clicks are aimed at item centres, which need a finished
    // layout. The checks here are EXPECT because a gtest ASSERT can only be used in a function
    // that returns void.
    QmlScene& show() {
        QmlScene& scene = world.show(kstest::panelQml, QSize(1000, 1000), true);
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    // Opens the menu from its slot; its state, with the dialogs of this test.
    EqCorrectionMenuState* open(QmlScene& scene) {
        scene.click(scene.centreOf(scene.item(QStringLiteral("eqCorrectionSlot"))));
        // The menu item is looked up again and again until it exists, because it is not taken for
        // granted that the click has built it by the time it returns. The frame after that gives
        // it its place and size.
        EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqCorrectionMenu")) != nullptr; }));
        EXPECT_TRUE(scene.waitForFrame());
        QQuickItem* menu = scene.item(QStringLiteral("eqCorrectionMenu"));
        // If the menu never came, this gives null and the injections below are skipped. A test
        // that goes on to use the state relies on the menu having opened.
        auto* state = menu ? menu->property("menuState").value<EqCorrectionMenuState*>() : nullptr;
        if (state) {
            // Each ask of the picker takes the next number, from 1, and then waits until the test
            // calls picks.finish with that number. This lets a test hold several pickers open and
            // end them in whatever order it likes. The answer is looked up only after the wait; a
            // number with no entry in chosen gives an empty optional, which stands for a cancelled
            // dialog.
            state->pickFile = [this]() -> QCoro::Task<std::optional<QString>> {
                const int ask = ++asked;
                co_await picks.run(ask);
                co_return chosen.value(ask);
            };
            // Unlike the file picker, this one answers without waiting, so savePath must be set
            // before the export starts. The suggested name is kept for the test to check, and an
            // empty savePath stands for a cancelled dialog.
            state->pickSavePath = [this](QString suggested) -> QCoro::Task<std::optional<QString>> {
                suggestions << suggested;
                std::optional<QString> path = savePath; // a member in co_return would be moved from
                co_return path;
            };
            // With this in place a click on the site link ends up in the fixture's list instead of
            // starting a real browser.
            state->opener = &opener;
        }
        return state;
    }
    // A file of that text in the temporary folder.
    QString file(const QString& name, const QByteArray& text) {
        // The bytes are written as given, with no text conversion, which the cases with invalid
        // bytes and with an exact size depend on. The file is closed when the QFile goes out of
        // scope at the return, so the text is on disk before the caller uses the path.
        const QString path = world.folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return path;
    }
    // Drags the files over the item and drops them there, as the window's system would.
    static void dropOn(QmlScene& scene, QQuickItem* target, const QStringList& paths) {
        // The mime data lives on this stack frame. That is enough because sendEvent delivers each
        // event before it returns, so nothing here is read after the function ends.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at = scene.centreOf(target).toPoint();
        // The order enter, move, drop matters: Qt Quick decides at the enter event which items
        // take part in a drag, and a drop without it would reach none of them. All three use the
        // centre of the target in window coordinates.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene.window(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene.window(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene.window(), &drop);
    }
    // The tab is set through the state, not by a click, and the frame lets the tab's items be
    // built before a test looks them up. A failed ASSERT here only leaves this helper; the calling
    // test goes on.
    void chooseTab(QmlScene& scene, EqCorrectionMenuState* state, const char* tab) {
        state->chooseTab(QString::fromLatin1(tab));
        ASSERT_TRUE(scene.waitForFrame());
    }

    // gtest makes a new fixture for each test, so every test starts with a fresh world, no asks
    // counted and no files chosen.
    EqPanelWorld world;
    kstest::PendingActions picks;
    // How many times the file picker was asked. It is raised before use, so the first ask is
    // number 1 and matches chosen[1] and picks.finish(1).
    int asked = 0;
    // The file each numbered ask answers with. Leaving a number out is how a test cancels that
    // ask.
    QHash<int, std::optional<QString>> chosen;
    std::optional<QString> savePath;
    QStringList suggestions;
    CapturedBrowser opener;
};

TEST_F(EqCorrectionMenu, WithoutACorrectionOnlyTheTabsAct) {
    QmlScene& scene = show();
    app::EqPanelState* panel = kstest::panelStateOf(scene);
    EqCorrectionMenuState* state = open(scene);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(panel->menu(), QStringLiteral("correction"));
    QQuickItem* menu = scene.item(QStringLiteral("eqCorrectionMenu"));
    // The corner is mapped into the panel's own coordinates, so the check does not depend on where
    // the panel sits in the window. The x value follows the panel's width while y is fixed: a
    // panel 900 wide would give (900 - 288) / 2 = 306.
    EXPECT_EQ(menu->mapToItem(scene.item(QStringLiteral("eqPanel")), QPointF(0, 0)),
              QPointF((panel->panelWidth() - 288) / 2, 138));
    EXPECT_EQ(menu->width(), 400);
    EXPECT_EQ(state->tab(), QStringLiteral("all"));
    EXPECT_FALSE(scene.property(QStringLiteral("eqCorrectionOnSwitch"), "visible").toBool());
    EXPECT_FALSE(scene.property(QStringLiteral("eqInUseCard"), "visible").toBool());
    // With no correction there is nothing to revert or save, so none of the three takes a press.
    // The button's name is added to the message because a failure inside the loop would not tell
    // which one it was.
    for (const char* button : {"eqRevertCorrection", "eqSaveCorrection", "eqSaveCorrectionAsNew"})
        EXPECT_FALSE(scene.property(QString::fromLatin1(button), "hasPress").toBool()) << button;
    EXPECT_EQ(scene.property(QStringLiteral("eqCorrectionTabBox"), "height").toDouble(), 300);
    ASSERT_NE(scene.item(QStringLiteral("eqHeadphoneSearch")), nullptr) << "All is the headphone search";

    chooseTab(scene, state, "yours");
    EXPECT_TRUE(scene.property(QStringLiteral("eqCorrectionsEmpty"), "visible").toBool());
    chooseTab(scene, state, "import");
    ASSERT_NE(scene.item(QStringLiteral("eqDropZone")), nullptr);
    scene.save(QStringLiteral("eq_correction_menu_import_empty"));

    // Importing sets a correction, and the card shows it at once.
    const QString path = file(QStringLiteral("Desk ParametricEQ.txt"), "Filter 1: ON PK Fc 1000 Hz Gain -2 dB Q 1\n");
    // runTask drives the coroutine to its end, so the result can be checked on the next line
    // without waiting. Passing a path straight to importFile also leaves the picker out of it.
    kstest::runTask(state->importFile(path));
    // This has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(world.eq.editedProfile().correction());
    // The model is the file name without its " ParametricEQ.txt" ending: "Desk ParametricEQ.txt"
    // becomes "Desk".
    EXPECT_EQ(world.eq.editedProfile().correction()->model, QStringLiteral("Desk"));
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_TRUE(scene.property(QStringLiteral("eqInUseCard"), "visible").toBool());
    EXPECT_EQ(scene.property(QStringLiteral("eqInUseModel"), "text").toString(), QStringLiteral("Desk"));
    EXPECT_EQ(panel->menu(), QStringLiteral("correction")) << "an import leaves the menu open";
}

// The tab is chosen at each opening from the correction in use: one from the database opens on
// "all", one the user saved opens on "yours". The menu is closed between the checks because a menu
// that is already open would not decide again.
TEST_F(EqCorrectionMenu, TheTabOnOpeningFollowsWhereTheCorrectionCameFrom) {
    QmlScene& scene = show();
    app::EqPanelState* panel = kstest::panelStateOf(scene);
    world.eq.setCorrection(fromDatabase(QStringLiteral("Tarsen 61"), {EqPanelWorld::bell(1000, -2)}));
    EXPECT_EQ(open(scene)->tab(), QStringLiteral("all"));
    panel->closeMenu();
    // Saving under a name also turns the correction in use into the user's own, which is what
    // changes the tab at the next opening.
    world.eq.saveCorrectionAs(QStringLiteral("Mine"));
    EqCorrectionMenuState* state = open(scene);
    EXPECT_EQ(state->tab(), QStringLiteral("yours"));
    // A tab chosen before is not kept: the next opening decides again.
    state->chooseTab(QStringLiteral("import"));
    panel->closeMenu();
    EXPECT_EQ(open(scene)->tab(), QStringLiteral("yours"));
}

TEST_F(EqCorrectionMenu, TheCardSwitchesExportsAndRemovesTheCorrection) {
    world.eq.setCorrection(fromDatabase(QStringLiteral("Tarsen 61"), {EqPanelWorld::bell(1000, -2)}));
    // The correction layer is selected first so that the end of the test can show that removing
    // the correction goes back to the preset layer. Starting on the preset layer would prove
    // nothing.
    world.eq.setLayer(app::EqLayer::correction);
    QmlScene& scene = show();
    app::EqPanelState* panel = kstest::panelStateOf(scene);
    EqCorrectionMenuState* state = open(scene);
    EXPECT_EQ(scene.property(QStringLiteral("eqInUseStatus"), "text").toString(), QStringLiteral("In use"));
    EXPECT_TRUE(scene.property(QStringLiteral("eqCorrectionOnSwitch"), "value").toBool());
    EXPECT_EQ(state->cardLabel(), QStringLiteral("Tarsen 61, In use, AutoEq \u00B7 Bench Lab"));
    EXPECT_EQ(state->saveTip(), QStringLiteral("Corrections that came with the app can't be saved over. Save as new keeps your changes."));

    // The click goes through the real switch, so it covers the whole way from the QML to the
    // profile. The correction stays in the profile and only its on flag changes.
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqCorrectionOnSwitch"))));
    EXPECT_FALSE(world.eq.editedProfile().correction()->on);
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_EQ(scene.property(QStringLiteral("eqInUseStatus"), "text").toString(), QStringLiteral("Off"));
    scene.save(QStringLiteral("eq_correction_menu_off"));
    world.clock.advance(1000);
    // One undo brings back the flag alone. Had the switch been merged with the setCorrection
    // before it, the correction itself would be gone here and the next line would have nothing to
    // read.
    world.eq.undo();
    EXPECT_TRUE(world.eq.editedProfile().correction()->on) << "switching is one undoable step";

    // "No correction": gone from the profile, back on the preset layer, and the menu closes.
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqNoCorrection"))));
    EXPECT_FALSE(world.eq.editedProfile().correction());
    EXPECT_EQ(world.eq.layer(), app::EqLayer::preset);
    EXPECT_EQ(panel->menu(), QString());
}

// The proposed name is the model with " (edited)" for a database correction, then the first number
// from 2 that makes it free. Each save below takes one more name, so the proposals run "Tarsen 61
// (edited)", then with " 2", then with " 3". Calling it does not save or reserve anything.
TEST_F(EqCorrectionMenu, NewNamesAreFreeNamesOfTheUsersCorrections) {
    const EqCorrection hd = fromDatabase(QStringLiteral("Tarsen 61"), {EqPanelWorld::bell(1000, -2)});
    world.eq.setCorrection(hd);
    EXPECT_EQ(EqCorrectionMenuState::newCorrectionName(world.eq, hd), QStringLiteral("Tarsen 61 (edited)"));
    world.eq.saveCorrectionAs(QStringLiteral("Tarsen 61 (edited)"));
    // saveCorrectionAs left the saved copy in use, so the database correction is put back before
    // the next name is asked for.
    world.eq.setCorrection(hd);
    EXPECT_EQ(EqCorrectionMenuState::newCorrectionName(world.eq, hd), QStringLiteral("Tarsen 61 (edited) 2"));
    world.eq.saveCorrectionAs(QStringLiteral("Tarsen 61 (edited) 2"));
    EXPECT_EQ(EqCorrectionMenuState::newCorrectionName(world.eq, hd), QStringLiteral("Tarsen 61 (edited) 3"));
    // The user's own correction is offered its own name, which it holds itself, so " 2".
    world.eq.pickCorrection(QStringLiteral("Tarsen 61 (edited)"));
    // A name that already ends in "(edited)" does not get a second one here. Its own name is taken
    // by itself and " 2" by the other saved correction, so the first free one is " 3".
    EXPECT_EQ(EqCorrectionMenuState::newCorrectionName(world.eq, *world.eq.editedProfile().correction()),
              QStringLiteral("Tarsen 61 (edited) 3")) << "its own name and 2 are taken";
    // This one is not in the saved list and its source is "Yours", so its name is offered as it
    // stands, with neither "(edited)" nor a number.
    const EqCorrection loose{QStringLiteral("Loose"), QStringLiteral("Yours"), {}, true, {}};
    EXPECT_EQ(EqCorrectionMenuState::newCorrectionName(world.eq, loose), QStringLiteral("Loose"));
}

TEST_F(EqCorrectionMenu, SavesAndNamesShowInYoursWithAFreshMark) {
    world.eq.setCorrection(fromDatabase(QStringLiteral("Tarsen 61"), {EqPanelWorld::bell(1000, -2), EqPanelWorld::bell(3000, 1)}));
    world.eq.setLayer(app::EqLayer::correction);
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);

    scene.click(scene.centreOf(scene.item(QStringLiteral("eqSaveCorrectionAsNew"))));
    EXPECT_EQ(state->tab(), QStringLiteral("yours"));
    QQuickItem* input = nullptr;
    // The name field appears some time after the click, so it is looked up until found, and the
    // predicate stores it in input for the lines below.
    ASSERT_TRUE(kstest::runUntil([&] { return (input = scene.item(QStringLiteral("eqInlineNameInput"))) != nullptr; }));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("Tarsen 61 (edited)"));
    // The field must have the focus before Return is pressed, because the key goes to whichever
    // item has it. Setting the text property would work without focus, and the name would then
    // never be confirmed.
    ASSERT_TRUE(kstest::runUntil([&] { return input->hasActiveFocus(); }));
    // The spaces around the name are there to be trimmed: "  Desk cans  " is stored as "Desk
    // cans".
    input->setProperty("text", QStringLiteral("  Desk cans  "));
    scene.keyClick(Qt::Key_Return);
    // Naming leaves one saved correction, not one under the proposed name and another under the
    // typed one.
    ASSERT_EQ(world.eq.userCorrections().size(), 1);
    EXPECT_EQ(world.eq.userCorrections()[0].model, QStringLiteral("Desk cans"));
    EXPECT_TRUE(world.eq.isUserCorrection(world.eq.editedProfile().correction()));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqSavedMark")) != nullptr; }));
    // yours() gives the rows the list shows, as maps. The only row must be the correction in use
    // and count the two bells set at the start.
    const QVariantMap row = state->yours().value(0).toMap();
    EXPECT_EQ(row.value(QStringLiteral("count")).toString(), QStringLiteral("2 filters"));
    EXPECT_TRUE(row.value(QStringLiteral("current")).toBool());

    // The mark holds 10 seconds, then fades.
    EXPECT_TRUE(state->savedFresh());
    // This checks both sides of the limit on the world's clock, so no real time passes. With 10
    // seconds the mark is still fresh at 9999 ms and gone at 10000 ms.
    world.clock.advance(EqCorrectionMenuState::savedMarkMs - 1);
    EXPECT_TRUE(state->savedFresh());
    world.clock.advance(1);
    EXPECT_FALSE(state->savedFresh());

    // An edit, then Save over the user's own correction: the mark again, for another 10 seconds.
    world.eq.updateBand(0, EqPanelWorld::bell(1000, -4));
    EXPECT_TRUE(state->canSave());
    EXPECT_EQ(state->saveTip(), QString());
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqSaveCorrection"))));
    EXPECT_FALSE(world.eq.correctionModified());
    EXPECT_EQ(world.eq.userCorrections()[0].bands[0].gain, -4);
    EXPECT_TRUE(state->savedFresh());
    // The two saves are the one as new and this one over it. The count lets a second save be told
    // from the first even though both leave the same mark.
    EXPECT_EQ(state->saveCount(), 2);
    // Half the time passes, an empty save is made, and then the other half passes. The mark must
    // be gone, as 5 + 5 seconds have passed since the real save. If the empty save had restarted
    // it, only 5 would have passed and it would still be fresh.
    world.clock.advance(EqCorrectionMenuState::savedMarkMs / 2);
    state->save(); // nothing to save: the mark keeps its time
    world.clock.advance(EqCorrectionMenuState::savedMarkMs / 2);
    EXPECT_FALSE(state->savedFresh());
    // A real change makes the next save count, so the mark that has just run out is shown again at
    // full opacity.
    world.eq.updateBand(0, EqPanelWorld::bell(1000, -5));
    state->save();
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_TRUE(scene.property(QStringLiteral("eqSavedMark"), "visible").toBool());
    EXPECT_EQ(scene.property(QStringLiteral("eqSavedMark"), "opacity").toDouble(), 1);
    scene.save(QStringLiteral("eq_correction_menu_yours_saved"));

    // One band reads "filter".
    world.eq.removeBand(1);
    world.eq.saveCorrection();
    EXPECT_EQ(state->yours().value(0).toMap().value(QStringLiteral("count")).toString(), QStringLiteral("1 filter"));
}

TEST_F(EqCorrectionMenu, ADeletedCorrectionComesBackInItsPlace) {
    // The three are saved in this order, so "Two" sits in the middle. Putting it back at the end
    // would give One, Three, Two, and that is how the test tells the right place from a mere
    // return.
    for (const char* name : {"One", "Two", "Three"}) {
        world.eq.setCorrection(fromDatabase(QString::fromLatin1(name), {EqPanelWorld::bell(500, 1)}));
        world.eq.saveCorrectionAs(QString::fromLatin1(name));
    }
    world.eq.pickCorrection(QStringLiteral("Two"));
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    ASSERT_EQ(state->tab(), QStringLiteral("yours"));
    QQuickItem* deleteTwo = nullptr;
    // Every row has a delete button with the same object name, so the right one is found by its
    // label and not by its position among the items.
    for (QQuickItem* button : scene.items(QStringLiteral("eqDeleteCorrectionButton")))
        if (button->property("label").toString() == QStringLiteral("Delete Two")) deleteTwo = button;
    ASSERT_NE(deleteTwo, nullptr);
    scene.click(scene.centreOf(deleteTwo));
    ASSERT_EQ(world.eq.userCorrections().size(), 2);
    // In use it stays, no longer the user's saved one.
    EXPECT_EQ(world.eq.editedProfile().correction()->model, QStringLiteral("Two"));
    EXPECT_FALSE(world.eq.isUserCorrection(world.eq.editedProfile().correction()));
    EXPECT_EQ(state->deletedNote(), QStringLiteral("Deleted \u201CTwo\u201D"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_correction_menu_deleted"));

    scene.click(scene.centreOf(scene.item(QStringLiteral("eqUndoDeleteCorrection"))));
    QStringList names;
    for (const EqCorrection& kept : world.eq.userCorrections()) names << kept.model;
    EXPECT_EQ(names, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    // The restored entry is again recognised as the one in use, without the test picking it a
    // second time.
    EXPECT_TRUE(world.eq.isUserCorrection(world.eq.editedProfile().correction()));
    EXPECT_EQ(state->deleted(), QString());
    EXPECT_EQ(kstest::panelStateOf(scene)->menu(), QStringLiteral("correction"));
}

TEST_F(EqCorrectionMenu, ImportsTellWhatTheyReadAndKeepTheCorrectionOnFailure) {
    struct Case {
        // The name the text is saved under. It is also part of the expected note when the file
        // could be read.
        const char* file;
        QByteArray text;
        const char* note;
        // Whether the import replaces the correction in use. Lines left out do not prevent that,
        // but a file without a single filter does.
        bool sets;
    };
    // The preamp line is neither counted as a filter nor reported as unreadable: five lines give
    // "Read 4 filters" and no remark about lines left out.
    const QByteArray four = "Preamp: -6 dB\nFilter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\nFilter 2: ON PK Fc 200 Hz Gain 2 dB Q 1\n"
                            "Filter 3: ON LSC Fc 105 Hz Gain 3 dB Q 0.7\nFilter 4: ON HSC Fc 9000 Hz Gain -2 dB Q 0.7\n";
    // The cases cover the wording for one and for several filters and bad lines, then three
    // refusals. latin.txt has a good filter line, but the bytes after it are not valid UTF-8, so
    // the whole file is refused. huge.txt is a single byte over the limit, which checks the limit
    // exactly.
    const Case cases[] = {
        {"Four ParametricEQ.txt", four, "Read 4 filters from Four ParametricEQ.txt.", true},
        {"one.txt", "Filter: ON PK Fc 100 Hz Gain 2 dB Q 1\nwhat\n", "Read 1 filter from one.txt. 1 line could not be read and was left out.", true},
        {"config.txt", "Filter: ON PK Fc 100 Hz Gain 2 dB Q 1\nx\ny\n",
         "Read 1 filter from config.txt. 2 lines could not be read and were left out.", true},
        {"none.txt", "# nothing here\nPreamp: -3 dB\n", "No filters could be read from none.txt.", false},
        {"latin.txt", "Filter 1: ON PK Fc 1000 Hz Gain 1 dB Q 1 \xe9\xff\n", "That file could not be read.", false},
        {"huge.txt", QByteArray(app::correctionFileLimit + 1, '\n'),
         "That file could not be read. It is larger than 1 MiB, and a correction file is a few KB.", false},
    };
    const EqCorrection before = fromDatabase(QStringLiteral("Tarsen 61"), {EqPanelWorld::bell(1000, -2)});
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    for (const Case& c : cases) {
        // The known correction is put back before each case, so an import that worked in one case
        // can't pass for a result of the next.
        world.eq.setCorrection(before);
        const QString path = file(QString::fromUtf8(c.file), c.text);
        kstest::runTask(state->importFile(path));
        EXPECT_EQ(state->importNote(), QString::fromUtf8(c.note)) << c.file;
        const EqCorrection now = *world.eq.editedProfile().correction();
        // No file here is named after the first correction, so a changed model means that the
        // import was applied, and the same model means that the old correction was kept.
        EXPECT_EQ(now.model != before.model, c.sets) << c.file;
    }
    // The source names the kind of file, and what was read counts as saved.
    world.eq.setCorrection(before);
    // The file is still in the folder from the loop. It is read again because the later cases have
    // replaced or refused what it set.
    kstest::runTask(state->importFile(world.folder.filePath(QStringLiteral("Four ParametricEQ.txt"))));
    const EqCorrection four4 = *world.eq.editedProfile().correction();
    // The file name is split in two: "Four ParametricEQ.txt" gives the model "Four" and the source
    // "ParametricEQ.txt".
    EXPECT_EQ(four4.model, QStringLiteral("Four"));
    EXPECT_EQ(four4.source, QStringLiteral("ParametricEQ.txt"));
    EXPECT_EQ(four4.bands.size(), 4);
    EXPECT_FALSE(four4.modified());
    // A missing file is unreadable too.
    kstest::runTask(state->importFile(world.folder.filePath(QStringLiteral("gone.txt"))));
    EXPECT_EQ(state->importNote(), QStringLiteral("That file could not be read."));
    // A named pipe, or a device, is refused unopened and named as what it is.
    const kstest::NamedPipe pipe(world.folder.filePath(QStringLiteral("pipe.txt")));
    kstest::runTask(state->importFile(pipe.path()));
    EXPECT_EQ(state->importNote(), QStringLiteral("That file could not be read. It is a named pipe, not a file."));
    // Reading /dev/zero would never come to an end, so refusing it by its kind matters more than a
    // size limit met while reading.
    kstest::runTask(state->importFile(QStringLiteral("/dev/zero")));
    EXPECT_EQ(state->importNote(), QStringLiteral("That file could not be read. It is a device, not a file."));
    EXPECT_FALSE(pipe.wasOpened());
    // None of the three failures above touched the correction of the last import that worked.
    EXPECT_EQ(world.eq.editedProfile().correction()->model, QStringLiteral("Four"));
    chooseTab(scene, state, "import");
    scene.save(QStringLiteral("eq_correction_menu_import_failed"));
}

TEST_F(EqCorrectionMenu, OfTwoDroppedFilesOnlyTheFirstIsRead) {
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    chooseTab(scene, state, "import");
    // Whatever its name, a dropped file is read.
    const QString first = file(QStringLiteral("first.cfg"), "Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\n");
    // The second file has two filters where the first has one, so both the note and the model
    // would show it if it were read.
    const QString second = file(QStringLiteral("second.txt"), "Filter 1: ON PK Fc 200 Hz Gain 2 dB Q 1\nFilter 2: ON PK Fc 300 Hz Gain 2 dB Q 1\n");
    dropOn(scene, scene.item(QStringLiteral("eqDropZone")), {first, second});
    // A drop only starts the import, so the note is waited for.
    ASSERT_TRUE(kstest::runUntil([&] { return !state->importNote().isEmpty(); }));
    EXPECT_EQ(state->importNote(), QStringLiteral("Read 1 filter from first.cfg."));
    EXPECT_EQ(world.eq.editedProfile().correction()->model, QStringLiteral("first"));
    EXPECT_FALSE(state->dropHover());
    // The condition is never true, so this just runs the event loop for 100 ms. A second import,
    // had one been started, would have time to show itself before the next check.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(world.eq.editedProfile().correction()->model, QStringLiteral("first")) << "the second is never read";

    // Hovering marks the zone, and leaving clears it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(first)});
    const QPoint at = scene.centreOf(scene.item(QStringLiteral("eqDropZone"))).toPoint();
    // An enter event with no drop after it leaves the drag hanging over the zone. The hover flag
    // can be read at once because sendEvent returns only after delivery.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&scene.window(), &enter);
    EXPECT_TRUE(state->dropHover());
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("eq_correction_menu_drop_hover"));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&scene.window(), &leave);
    EXPECT_FALSE(state->dropHover());
}

TEST_F(EqCorrectionMenu, AnImportLandsOnItsProfileAndOnlyTheNewestCounts) {
    // The output reported last is the one being edited, so after these two lines an import started
    // from the menu belongs to the speakers.
    world.watcher.report(budsOut);
    world.watcher.report(speakersOut);
    chosen[1] = file(QStringLiteral("Old ParametricEQ.txt"), "Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\n");
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    chooseTab(scene, state, "import");

    // The first import is started on the speakersOut; while its picker is open the buds are edited.
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqDropZone"))));
    // The import must be waiting in its picker before the output is switched. Otherwise the switch
    // could come first and the import would rightly belong to the buds.
    ASSERT_TRUE(kstest::runUntil([&] { return picks.isWaiting(1); }));
    world.eq.editOutput(budsOut.id);
    picks.finish(1);
    // The speakers' profile is asked for by id, because the edited profile is now that of the buds
    // and would not show the import.
    ASSERT_TRUE(kstest::runUntil([&] { return world.eq.profileFor(speakersOut.id).correction().has_value(); }));
    EXPECT_EQ(world.eq.profileFor(speakersOut.id).correction()->model, QStringLiteral("Old"));
    EXPECT_FALSE(world.eq.profileFor(budsOut.id).correction()) << "the profile edited now is left alone";
    // It is one undoable step of the speakersOut.
    world.eq.editOutput(speakersOut.id);
    world.eq.undo();
    EXPECT_FALSE(world.eq.profileFor(speakersOut.id).correction());

    // Two imports under way: the older one, ending last, changes nothing.
    chosen.insert(2, chosen.value(1));
    chosen[3] = file(QStringLiteral("New ParametricEQ.txt"), "Filter 1: ON PK Fc 200 Hz Gain 2 dB Q 1\n");
    // An empty path makes importPath ask the picker. The two calls wait side by side as asks 2 and
    // 3, and the second is the newer import.
    state->importPath(QString());
    state->importPath(QString());
    ASSERT_TRUE(kstest::runUntil([&] { return picks.isWaiting(2) && picks.isWaiting(3); }));
    // The profile has no correction after the undo above, so the empty optional is turned into an
    // empty name instead of being dereferenced.
    const auto model = [&] {
        const std::optional<EqCorrection> now = world.eq.editedProfile().correction();
        return now ? now->model : QString();
    };
    picks.finish(3);
    ASSERT_TRUE(kstest::runUntil([&] { return model() == QStringLiteral("New"); }));
    // The older import now gets its file after the newer one has been applied. If the last to
    // finish won, the model would go back to "Old".
    picks.finish(2);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(model(), QStringLiteral("New"));
    EXPECT_EQ(state->importNote(), QStringLiteral("Read 1 filter from New ParametricEQ.txt."));

    // A cancelled picker changes nothing and tells nothing new.
    state->importPath(QString());
    // Ask 4 has no entry in chosen, so finishing it returns an empty optional, as a cancelled
    // dialog would.
    ASSERT_TRUE(kstest::runUntil([&] { return picks.isWaiting(4); }));
    picks.finish(4);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(model(), QStringLiteral("New"));
    EXPECT_EQ(state->importNote(), QStringLiteral("Read 1 filter from New ParametricEQ.txt."));
}

TEST_F(EqCorrectionMenu, AnImportThatEndsAfterThePanelClosedChangesNothing) {
    chosen[1] = file(QStringLiteral("Late ParametricEQ.txt"), "Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\n");
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    state->importPath(QString());
    ASSERT_TRUE(kstest::runUntil([&] { return picks.isWaiting(1); }));
    // The panel is closed while the picker is still waiting, and only then does the picker answer.
    // A readable file arriving this late must not reach the profile.
    kstest::panelStateOf(scene)->closed();
    picks.finish(1);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(world.eq.editedProfile().correction());
}

TEST_F(EqCorrectionMenu, ExportsReadBackAndARefusedWriteIsShown) {
    // A model's name with a slash is suggested without it.
    world.eq.setCorrection(fromDatabase(QStringLiteral("Belvane K37 / K36"),
                                    {EqPanelWorld::bell(1000, -2.5, 1.41), EqPanelWorld::bell(6000, 3, 4)}));
    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    // Set before the click, because the injected save dialog answers as soon as it is asked.
    savePath = world.folder.filePath(QStringLiteral("out ParametricEQ.txt"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqExportCorrection"))));
    ASSERT_TRUE(kstest::runUntil([&] { return QFile::exists(*savePath); }));
    // Only the slash is taken out, so the spaces on both sides of it remain and the suggested name
    // has two in a row.
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("Belvane K37  K36 ParametricEQ.txt")});
    // The export is read with the app's own reader and compared band by band, so values such as
    // -2.5 and 1.41 must survive being written as text.
    const app::EqFileRead back = app::readCorrectionFile(*savePath);
    EXPECT_EQ(back.read.bands, world.eq.editedProfile().correction()->bands);
    EXPECT_EQ(state->exportNote(), QString());
    EXPECT_EQ(kstest::panelStateOf(scene)->menu(), QStringLiteral("correction"));

    // A folder that is not there: the write fails, and the menu says so.
    kstest::LogCapture log;
    savePath = world.folder.filePath(QStringLiteral("missing/out.txt"));
    kstest::runTask(state->exportCorrection());
    // Only the start is compared, since the reason after it comes from the failed write and can
    // differ between systems. The log line has the same wording with a small first letter.
    EXPECT_TRUE(state->exportNote().startsWith(QStringLiteral("The correction could not be written: "))) << state->exportNote().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("the correction could not be written: ")));
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_TRUE(scene.property(QStringLiteral("eqExportNote"), "visible").toBool());
    scene.save(QStringLiteral("eq_correction_menu_export_failed"));

    // Nothing is saved over a named pipe, and the pipe stays.
    const kstest::NamedPipe pipe(world.folder.filePath(QStringLiteral("pipe.txt")));
    savePath = pipe.path();
    kstest::runTask(state->exportCorrection());
    EXPECT_EQ(state->exportNote(), QStringLiteral("The correction could not be written: \u201cpipe.txt\u201d is a named pipe, not a "
                                                  "file, so nothing was saved there."));
    EXPECT_FALSE(pipe.wasOpened());
    // The pipe must also not have been replaced: writing a new file and renaming it over the path
    // would never open the pipe, yet would leave a regular file there.
    EXPECT_FALSE(QFileInfo(pipe.path()).isFile());

    // A cancelled dialog writes nothing and keeps the note as it was.
    savePath.reset();
    kstest::runTask(state->exportCorrection());
    // Neither the failed write nor the cancelled dialog has created the folder that was not there.
    EXPECT_FALSE(QDir(world.folder.filePath(QStringLiteral("missing"))).exists());
}

TEST_F(EqCorrectionMenu, TheSiteLinkOpensTheBuildsHostAndLogsARefusalScrubbed) {
    // The host is passed in, so the results with and without one can be checked whatever the build
    // has set. Without a host both sources are still listed, but the first has no site.
    const QVariantList none = EqCorrectionMenuState::sourcesFor(QString());
    ASSERT_EQ(none.size(), 2);
    EXPECT_EQ(none[0].toMap().value(QStringLiteral("site")).toString(), QString());
    const QVariantMap autoEq = EqCorrectionMenuState::sourcesFor(QStringLiteral("eq.example")).value(0).toMap();
    EXPECT_EQ(autoEq.value(QStringLiteral("linkLabel")).toString(), QStringLiteral("AutoEq: get one for your headphones at eq.example"));
    EXPECT_EQ(autoEq.value(QStringLiteral("linkTip")).toString(), QStringLiteral("Get one for your headphones at eq.example"));
    EXPECT_EQ(autoEq.value(QStringLiteral("files")).toStringList(),
              (QStringList{QStringLiteral("ParametricEQ.txt"), QStringLiteral("FixedBandEQ.txt")}));

    QmlScene& scene = show();
    EqCorrectionMenuState* state = open(scene);
    chooseTab(scene, state, "import");
    // The link can be clicked only in a build that has a host, so this part is left out in the
    // others.
    if (!EqCorrectionMenuState::siteHost().isEmpty()) {
        scene.click(scene.centreOf(scene.item(QStringLiteral("eqSourceLink"))));
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("https://") + EqCorrectionMenuState::siteHost()));
    }
    // The capture starts after the click above, so the single line expected below can only come
    // from the refused opening.
    kstest::LogCapture log;
    opener.takes = false;
    // The address carries a password before the host and a token in the query. The log line must
    // still say that the site could not be opened, but contain neither of them.
    state->site = QStringLiteral("user:s3cret@eq.example/?token=abc123");
    state->openSite();
    // This is an ASSERT because the lines below read the first entry.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("the correction site could not be opened: ")));
    EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("s3cret"))) << log.lines()[0].toStdString();
    EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("abc123"))) << log.lines()[0].toStdString();
}

} // namespace
