// The program's settings pages in the real dialog, in a real window, over real settings on a
// temporary file: each page as it draws, the narrow window, the changed rows alone, a search, the
// sidebar's way in at its pages row, and a switch pressed on a page stores its key.
#include "app/start/store_tree.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"
#include "app/ui/settings_dialog/settings_dialog_model.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "app/windows/placement.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QQmlContext>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

const char* const pagesHostQml = R"(
import QtQuick
import Kestrand

Item {
    id: root
    property var route: null
    function open(page, row) { route = SettingsDialogHost.showSettingsDialog(root, page, row) }
    function close() { if (route) route.close(undefined) }
}
)";

class SettingsPagesScreen : public ::testing::Test {
protected:
    SettingsPagesScreen() {
        SettingsDialogModel::setClock(clock);
        SettingsPlace::last() = SettingsPlace{};
        tree.give(QStringLiteral("AppSettings"), &world.settings);
        SettingsRunFacts::setReader([](const SettingsContext&) {
            SettingsRunFacts facts;
            facts.secondWindows = true;
            facts.displays = {DisplayInfo{QStringLiteral("Studio"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1, true},
                              DisplayInfo{QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024), 1,
                                          false}};
            facts.labels = Placement::labels(facts.displays);
            facts.installedCopy = true;
            facts.exclusiveOutput = true;
            return facts;
        });
        SettingsRegistry::setBuilder(settingsPages);
    }
    ~SettingsPagesScreen() override {
        scene.reset();
        SettingsRegistry::setBuilder({});
        SettingsRunFacts::setReader({});
        SettingsDialogModel::setClock(ks::Clock::system());
    }

    void open(const QString& page = {}, const QString& row = {}, QSize size = QSize(1260, 900)) {
        if (!scene)
            scene = std::make_unique<kstest::QmlScene>(QString::fromLatin1(pagesHostQml), size, [this](QQmlEngine& engine) {
                engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
            });
        QMetaObject::invokeMethod(scene->root(), "open", Q_ARG(QVariant, page), Q_ARG(QVariant, row));
        ASSERT_TRUE(runUntil([this] { return dialog() != nullptr; }));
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
    QQuickItem* item(const QString& name) const { return scene->item(name); }
    void press(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        scene->click(scene->centreOf(target));
        settle();
    }

    kstest::SettingsWorld world;
    kstest::FakeClock clock;
    StoreTree tree;
    std::unique_ptr<kstest::QmlScene> scene;
};

} // namespace

TEST_F(SettingsPagesScreen, everyPageDrawsItsRowsAndEachIsPictured) {
    open(QStringLiteral("playback"));
    const struct {
        const char* page;
        const char* row; // one row the page draws
    } pages[] = {{"playback", "queue.clearOnPlay"}, {"audio", "output.exclusive"},   {"library", "format.show"},
                 {"window", "startup.view"},        {"commands", "remote.on"},       {"updates", "updates.auto"},
                 {"about", "telemetry.crashReports"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        press(QStringLiteral("settingsPage:") + QString::fromLatin1(p.page));
        EXPECT_EQ(model()->currentPage(), QString::fromLatin1(p.page));
        EXPECT_NE(item(QStringLiteral("settingRow:") + QString::fromLatin1(p.row)), nullptr);
        scene->save(QStringLiteral("settings_page_%1_1260x900").arg(QString::fromLatin1(p.page)));
    }
    // A row with nothing to show yet is not drawn: no scrobbler is connected, nothing waits.
    press(QStringLiteral("settingsPage:playback"));
    EXPECT_EQ(item(QStringLiteral("settingRow:listenbrainz.send")), nullptr);
    EXPECT_EQ(item(QStringLiteral("settingRow:lastfm.waiting")), nullptr);
}

TEST_F(SettingsPagesScreen, aSwitchPressedOnAPageStoresItsKey) {
    open(QStringLiteral("playback"));
    ASSERT_FALSE(world.settings.clearQueueOnPlay());
    QQuickItem* row = item(QStringLiteral("settingRow:queue.clearOnPlay"));
    ASSERT_NE(row, nullptr);
    QQuickItem* control = nullptr;
    for (QQuickItem* child : row->findChildren<QQuickItem*>())
        if (child->objectName() == QStringLiteral("settingSwitch")) control = child;
    ASSERT_NE(control, nullptr);
    scene->click(scene->centreOf(control));
    ASSERT_TRUE(runUntil([this] { return world.settings.clearQueueOnPlay(); }));
    world.flush();
    Preferences reopened(world.support.filePath(QStringLiteral("preferences.json")));
    AppSettings again;
    again.load(reopened);
    EXPECT_TRUE(again.clearQueueOnPlay());
}

TEST_F(SettingsPagesScreen, theSidebarsWayInOpensTheWindowPageAtItsPagesRow) {
    open(QString(), QStringLiteral("nav.sections"));
    EXPECT_EQ(model()->currentPage(), QStringLiteral("window"));
    EXPECT_NE(item(QStringLiteral("settingRow:nav.sections")), nullptr);
}

TEST_F(SettingsPagesScreen, theNarrowWindowTheChangedRowsAloneAndASearch) {
    open(QStringLiteral("window"), {}, QSize(700, 600));
    scene->save(QStringLiteral("settings_page_window_700x600"));
    close();

    runTask(world.settings.setStartView(StartView::albums));
    runTask(world.settings.setNavShown(NavSection::genres, false));
    runTask(world.settings.setAnalyzerBands(48));
    open(QStringLiteral("window"));
    model()->chooseModifiedOnly(true);
    settle();
    EXPECT_NE(item(QStringLiteral("settingRow:startup.view")), nullptr);
    EXPECT_NE(item(QStringLiteral("settingRow:analyzer.bands")), nullptr);
    EXPECT_EQ(item(QStringLiteral("settingRow:playbar.stars")), nullptr);
    scene->save(QStringLiteral("settings_page_window_three_changed"));
    model()->chooseModifiedOnly(false);
    settle();

    model()->setQuery(QStringLiteral("loud"));
    settle();
    EXPECT_NE(item(QStringLiteral("settingsHit:loudness.on")), nullptr);
    scene->save(QStringLiteral("settings_search_loud"));
}
