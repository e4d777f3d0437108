// The settings dialog in a real window, opened as the program opens it, over real settings on a
// temporary file and the fixture registry: where it opens and what it remembers, the go-to and
// its flash, the switch and the search, the two-press page reset, the scroll spy, sub-pages,
// the search key, and that nothing it started runs on once it has closed.
#include "app/start/store_tree.h"
#include "app/ui/settings_dialog/settings_dialog_model.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

const char* const hostQml = R"(
import QtQuick
import Kestrand

Item {
    id: root
    property var route: null
    function open(page, row) { route = SettingsDialogHost.showSettingsDialog(root, page, row) }
    function close() { if (route) route.close(undefined) }
}
)";

class SettingsDialogScreen : public ::testing::Test {
protected:
    SettingsDialogScreen() {
        SettingsDialogModel::setClock(clock);
        SettingsPlace::last() = SettingsPlace{};
        tree.give(QStringLiteral("AppSettings"), &world.settings);
    }
    ~SettingsDialogScreen() override {
        scene.reset();
        SettingsDialogModel::setClock(ks::Clock::system());
    }

    kstest::QmlScene& show(QSize size = QSize(1260, 900)) {
        scene = std::make_unique<kstest::QmlScene>(QString::fromLatin1(hostQml), size, [this](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
        });
        return *scene;
    }
    // Opens the dialog and waits until it has drawn and done what waited for its first frames.
    void open(const QString& page = {}, const QString& row = {}) {
        if (!scene) show();
        QMetaObject::invokeMethod(scene->root(), "open", Q_ARG(QVariant, page), Q_ARG(QVariant, row));
        ASSERT_TRUE(runUntil([this] { return dialog() != nullptr; }));
        // Faded in, so that pictures show it as the user sees it.
        ASSERT_TRUE(runUntil([this] { return scene->property(QStringLiteral("dialogContent"), "opacity").toDouble() == 1; }));
        settle();
    }
    void close() {
        QMetaObject::invokeMethod(scene->root(), "close");
        ASSERT_TRUE(runUntil([this] { return dialog() == nullptr; }));
    }
    void settle() {
        for (int i = 0; i < 4; ++i) scene->waitForFrame();
        QCoreApplication::processEvents();
    }
    QQuickItem* dialog() const { return scene->item(QStringLiteral("settingsDialog")); }
    SettingsDialogModel* model() const {
        return qobject_cast<SettingsDialogModel*>(dialog()->property("model").value<QObject*>());
    }
    QQuickItem* content() const { return scene->item(QStringLiteral("settingsContent")); }
    double contentY() const { return content()->property("contentY").toDouble(); }
    QQuickItem* item(const QString& name) const { return scene->item(name); }
    void press(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        scene->click(scene->centreOf(target));
        settle();
    }
    QString textOf(const QString& name) const { return scene->property(name, "text").toString(); }
    void type(const QString& text) {
        model()->setQuery(text);
        settle();
    }

    kstest::SettingsWorld world;
    kstest::FixtureRegistry registry;
    kstest::FakeClock clock;
    StoreTree tree;
    std::unique_ptr<kstest::QmlScene> scene;
};

TEST_F(SettingsDialogScreen, opensAtSourcesFirstThenWhereItWasAndAtAnAskedPage) {
    open();
    EXPECT_EQ(model()->currentPage(), "sources");
    EXPECT_FALSE(model()->modifiedOnly());
    EXPECT_EQ(model()->query(), "");
    EXPECT_EQ(contentY(), 0);
    EXPECT_EQ(textOf(QStringLiteral("kitPageTitle")), "Sources");
    EXPECT_EQ(scene->property(QStringLiteral("settingsModifiedSwitch"), "value").toBool(), false);
    scene->save(QStringLiteral("settings_dialog_1260x900"));

    press(QStringLiteral("settingsPage:library"));
    EXPECT_EQ(model()->currentPage(), "library");
    content()->setProperty("contentY", content()->property("maxY"));
    settle();
    const double bottom = contentY();
    EXPECT_GT(bottom, 0);
    close();

    // A reopen comes back to the page and its scroll, clamped to what the page has now.
    open();
    EXPECT_EQ(model()->currentPage(), "library");
    EXPECT_DOUBLE_EQ(contentY(), bottom);
    close();

    // An asked page wins over the remembered place.
    open(QStringLiteral("audio"));
    EXPECT_EQ(model()->currentPage(), "audio");
    EXPECT_EQ(contentY(), 0);
}

// How far the content stands from having the row's centre in the middle of its viewport, as near
// as the scroll goes.
double offMiddle(QQuickItem* content, QQuickItem* row) {
    auto* inner = content->property("contentItem").value<QQuickItem*>();
    const double centre = row->mapToItem(inner, QPointF(0, row->height() / 2)).y();
    const double maxY = content->property("maxY").toDouble();
    const double wanted = std::clamp(centre - content->height() / 2, 0.0, maxY);
    return content->property("contentY").toDouble() - wanted;
}

TEST_F(SettingsDialogScreen, aRowIdGoesToThatRowAndFlashesItOrItsCompoundRow) {
    struct Case {
        const char* asked;
        const char* page;
        const char* flashed;
    };
    const std::vector<Case> cases = {
        // A child row: the child itself, not its parent.
        {"artwork.spotify", "library", "artwork.spotify"},
        // A part of a compound row: the compound row.
        {"nav.home", "window", "nav.sections"},
        {"mini.corner", "window", "mini.position"},
    };
    show(QSize(1260, 600));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        open(QString(), QString::fromLatin1(c.asked));
        EXPECT_EQ(model()->currentPage(), c.page);
        EXPECT_EQ(model()->flashId(), c.flashed);
        QQuickItem* row = item(QStringLiteral("settingRow:") + QString::fromLatin1(c.flashed));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(runUntil([&] { return std::abs(offMiddle(content(), row)) < 2; }));
        EXPECT_TRUE(row->property("flash").toBool());
        clock.advance(1799);
        EXPECT_EQ(model()->flashId(), c.flashed);
        clock.advance(1);
        EXPECT_EQ(model()->flashId(), "");
        close();
    }
    // An unknown row opens at the asked page.
    open(QStringLiteral("audio"), QStringLiteral("no.such.row"));
    EXPECT_EQ(model()->currentPage(), "audio");
    EXPECT_EQ(model()->flashId(), "");
}

TEST_F(SettingsDialogScreen, theSwitchCountsChangesAndTheSearchSaysWhenNothingMatches) {
    open();
    EXPECT_EQ(model()->modifiedLabel(), "Modified");
    runTask(world.settings.setQueuePinned(true));
    runTask(world.settings.setFindLyricsOnline(false));
    runTask(world.settings.setStartView(StartView::albums));
    settle();
    EXPECT_EQ(model()->modifiedLabel(), "Modified · 3");

    // The changed rows only: none on Sources says so, and other pages without changes are dimmed.
    QQuickItem* both = item(QStringLiteral("settingsModifiedSwitch"));
    scene->click(scene->pointOf(both, QPointF(both->width() * 0.75, both->height() / 2)));
    settle();
    EXPECT_TRUE(model()->modifiedOnly());
    EXPECT_TRUE(item(QStringLiteral("settingsNothingChanged"))->isVisible());
    scene->save(QStringLiteral("settings_dialog_nothing_changed"));
    press(QStringLiteral("settingsShowAll"));
    EXPECT_FALSE(model()->modifiedOnly());

    // Search hits, then a query that matches nothing, in plain text; Enter then does nothing.
    type(QStringLiteral("lyr on"));
    ASSERT_EQ(model()->hits().size(), 1);
    EXPECT_NE(item(QStringLiteral("settingsHit:lyrics.online")), nullptr);
    scene->save(QStringLiteral("settings_dialog_hits"));
    type(QStringLiteral("<b>x</b>"));
    QQuickItem* none = item(QStringLiteral("settingsNoHits"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->property("text").toString(), QStringLiteral("No setting matches “<b>x</b>”"));
    EXPECT_EQ(none->property("textFormat").toInt(), int(Qt::PlainText));
    scene->save(QStringLiteral("settings_dialog_no_hits_markup"));
    type(QStringLiteral("zz"));
    EXPECT_EQ(textOf(QStringLiteral("settingsNoHits")), QStringLiteral("No setting matches “zz”"));
    item(QStringLiteral("settingsSearchField"))->forceActiveFocus();
    scene->keyClick(Qt::Key_Return);
    settle();
    EXPECT_EQ(model()->currentPage(), "sources");
    EXPECT_EQ(model()->query(), "zz");

    // A hit goes to its row: the page, an empty search, the flash.
    type(QStringLiteral("lyr on"));
    scene->keyClick(Qt::Key_Return);
    settle();
    EXPECT_EQ(model()->currentPage(), "library");
    EXPECT_EQ(model()->query(), "");
    EXPECT_EQ(model()->flashId(), "lyrics.online");
}

// Keys typed into the search field: after a go-to, a page change or the clear button the field
// shows the search the model has (none), so the next keys start a new search instead of going on
// with the old one.
TEST_F(SettingsDialogScreen, aSearchEndedElsewhereEmptiesTheFieldForTheNextKeys) {
    struct Case {
        const char* ending;
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"a go-to", [&] { scene->keyClick(Qt::Key_Return); }},
        // The page list is hidden while searching: a link of a page's rows changes the page.
        {"a page change", [&] { model()->openPage(QStringLiteral("audio")); }},
        {"the clear button", [&] { press(QStringLiteral("settingsSearchClear")); }},
    };
    open();
    QQuickItem* field = item(QStringLiteral("settingsSearchField"));
    ASSERT_NE(field, nullptr);
    const auto typeKeys = [&](const char* text) {
        scene->click(scene->centreOf(field));
        for (const char* c = text; *c; ++c) QTest::keyClick(&scene->window(), *c);
        settle();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        typeKeys("lyr on");
        ASSERT_EQ(model()->query(), "lyr on");
        ASSERT_EQ(model()->hits().size(), 1);
        c.end();
        settle();
        EXPECT_EQ(model()->query(), "");
        EXPECT_EQ(field->property("text").toString(), "");
        typeKeys("zz");
        EXPECT_EQ(model()->query(), "zz");
        EXPECT_EQ(field->property("text").toString(), "zz");
        EXPECT_EQ(textOf(QStringLiteral("settingsNoHits")), QStringLiteral("No setting matches \u201czz\u201d"));
        press(QStringLiteral("settingsSearchClear"));
        EXPECT_EQ(field->property("text").toString(), "");
    }
    // Set by the dialog from elsewhere (its place when it opens again), the text shows as well.
    model()->setQuery(QStringLiteral("queue"));
    settle();
    EXPECT_EQ(field->property("text").toString(), "queue");
}

TEST_F(SettingsDialogScreen, resetAllAsksOnceAndResetsOnlyTheDrawnChangedRowsOfThePage) {
    runTask(world.settings.setStartView(StartView::albums));
    // Changed, but hidden while the tray is off: neither counted nor reset.
    runTask(world.settings.setCloseToTray(true));
    runTask(world.settings.setQueuePinned(true)); // another page
    open(QStringLiteral("window"));
    EXPECT_EQ(model()->pageChangedCount(), 1);
    EXPECT_EQ(textOf(QStringLiteral("settingsChangedCount")), "1 changed");

    press(QStringLiteral("settings.resetAll"));
    EXPECT_EQ(scene->property(QStringLiteral("settings.resetAll"), "text").toString(), "Click again to reset");
    scene->save(QStringLiteral("settings_dialog_reset_armed"));
    // After 3 s it disarms, and a press only arms it again.
    clock.advance(3000);
    settle();
    EXPECT_FALSE(model()->armed());
    EXPECT_EQ(scene->property(QStringLiteral("settings.resetAll"), "text").toString(), "Reset all");
    press(QStringLiteral("settings.resetAll"));
    EXPECT_TRUE(model()->armed());
    EXPECT_EQ(world.settings.startView(), StartView::albums);

    clock.advance(2999);
    press(QStringLiteral("settings.resetAll"));
    ASSERT_TRUE(runUntil([&] { return world.settings.startView() == StartView::home; }));
    settle();
    EXPECT_FALSE(model()->armed());
    EXPECT_TRUE(world.settings.closeToTray());
    EXPECT_TRUE(world.settings.queuePinned());
    EXPECT_EQ(model()->pageChangedCount(), 0);
    EXPECT_EQ(item(QStringLiteral("settings.changed"))->isVisible(), false);
}

TEST_F(SettingsDialogScreen, theScrollSpyMarksTheSectionAtTheReadingLineAndTheLastAtTheBottom) {
    show(QSize(1260, 600));
    open(QStringLiteral("library"));
    const auto marked = [this] {
        for (const QVariant& entry : model()->navEntries()) {
            const QVariantMap page = entry.toMap();
            if (!page.value(QStringLiteral("current")).toBool()) continue;
            for (const QVariant& section : page.value(QStringLiteral("sections")).toList())
                if (section.toMap().value(QStringLiteral("current")).toBool())
                    return section.toMap().value(QStringLiteral("id")).toString();
        }
        return QString();
    };
    EXPECT_EQ(marked(), "lyrics");
    content()->setProperty("contentY", content()->property("maxY"));
    settle();
    EXPECT_EQ(marked(), "files");

    // A section entry scrolls its block to the top.
    press(QStringLiteral("settingsSection:artwork"));
    ASSERT_TRUE(runUntil([this] { return !model()->restoring(); }));
    settle();
    EXPECT_EQ(model()->section(), "artwork");
    QQuickItem* block = item(QStringLiteral("settingsGroup:artwork"));
    EXPECT_NEAR(block->mapToItem(content(), QPointF()).y(), 0, 1);
}

TEST_F(SettingsDialogScreen, anOpenSubPageFreezesTheSpyAndTheRememberedScroll) {
    open();
    press(QStringLiteral("fixtureOpenSub"));
    ASSERT_TRUE(model()->subpageOpen());
    EXPECT_EQ(textOf(QStringLiteral("settingsSubpageTitle")), "People");
    EXPECT_NE(item(QStringLiteral("fixtureSubpage")), nullptr);
    scene->save(QStringLiteral("settings_dialog_subpage"));
    const QString section = model()->section();
    content()->setProperty("contentY", 40.0);
    settle();
    EXPECT_EQ(SettingsPlace::last().scroll, 0);
    EXPECT_EQ(model()->section(), section);

    // Pressing the shown page's entry closes it and brings the content to its top.
    press(QStringLiteral("settingsPage:sources"));
    EXPECT_FALSE(model()->subpageOpen());
    EXPECT_EQ(contentY(), 0);
}

TEST_F(SettingsDialogScreen, ctrlFPutsTheFocusInTheSearchFromAnywhere) {
    open(QStringLiteral("playback"));
    QQuickItem* field = item(QStringLiteral("settingsSearchField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus()) << "the dialog opens with the focus in its search";
    item(QStringLiteral("settingsContent"))->forceActiveFocus();
    EXPECT_FALSE(field->hasActiveFocus());
    scene->keyClick(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->hasActiveFocus());
    item(QStringLiteral("settingsContent"))->forceActiveFocus();
    scene->keyPress(Qt::Key_F, Qt::MetaModifier, true);
    scene->keyRelease(Qt::Key_F, Qt::MetaModifier);
    EXPECT_TRUE(field->hasActiveFocus());
}

TEST_F(SettingsDialogScreen, nothingItStartedRunsOnOnceItHasClosed) {
    // Closed before the go-to's frame and while the flash and the reset's arm still run.
    open(QString(), QStringLiteral("artwork.spotify"));
    QPointer<SettingsDialogModel> gone = model();
    model()->resetPage();
    EXPECT_TRUE(model()->armed());
    model()->goToRow(QStringLiteral("lyrics.online"));
    close();
    ASSERT_TRUE(runUntil([&] { return gone.isNull(); }));
    clock.advance(5000);
    for (int i = 0; i < 3; ++i) scene->waitForFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(SettingsDialogScreen, aDropDownRowOpensItsMenuOfOptionsAndStoresThePickedOne) {
    open(QStringLiteral("window"));
    QQuickItem* row = item(QStringLiteral("settingRow:startup.view"));
    ASSERT_NE(row, nullptr);
    QQuickItem* select = kstest::itemNamed(row, QStringLiteral("settingSelect"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->property("value").toString(), "Home");
    scene->click(scene->centreOf(select));
    ASSERT_TRUE(runUntil([this] { return scene->items(QStringLiteral("menuLineLabel")).size() == 3; }));
    settle();
    QStringList labels;
    for (QQuickItem* label : scene->items(QStringLiteral("menuLineLabel"))) labels.append(label->property("text").toString());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Where you left off"), QStringLiteral("Home  · default"), QStringLiteral("Albums")}));
    const QList<QQuickItem*> radios = scene->items(QStringLiteral("menuLineRadio"));
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(std::count_if(radios.begin(), radios.end(), [](QQuickItem* r) { return r->property("on").toBool(); }), 1);
    EXPECT_TRUE(radios[1]->property("on").toBool());
    EXPECT_NE(item(QStringLiteral("fixtureSwatch")), nullptr);
    scene->save(QStringLiteral("settings_dialog_drop_menu"));

    scene->click(scene->centreOf(scene->items(QStringLiteral("menuLineLabel")).at(2)));
    ASSERT_TRUE(runUntil([this] { return world.settings.startView() == StartView::albums; }));
    settle();
    EXPECT_EQ(select->property("value").toString(), "Albums");
    EXPECT_TRUE(row->property("kitRow").value<QQuickItem*>()->property("modified").toBool());
}

} // namespace
