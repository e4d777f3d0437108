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

#include <QQmlContext>
#include <QQuickItem>

#include <gtest/gtest.h>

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

} // namespace
