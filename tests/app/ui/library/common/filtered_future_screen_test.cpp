// The loader's display and the height-reporting wrapper in a real window, over a real app state.
#include "app/ui/library/common/filtered_future.h"

#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;

namespace {

// The query starts as null, so the scene can load before a loader exists. The test sets it on the
// root afterwards, and the binding hands it on to FilteredFuture.
const QString loaderScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 480; height: 320
    color: Fx.base
    property FilteredQuery query: null
    FilteredFuture {
        anchors.fill: parent
        query: parent.query
        content: Component {
            FxText { objectName: "pageContent"; text: "The albums"; style: Fx.body }
        }
    }
}
)");

// An item that does not exist counts as not shown, the same as a hidden one, so the checks hold
// whether the display destroys a part or only hides it.
bool shown(QmlScene& scene, const char* name) {
    QQuickItem* item = scene.item(QString::fromLatin1(name));
    return item && item->isVisible();
}

TEST(FilteredFutureScreen, showsLoadingThenContentKeptWhileARunIsPendingThenTheError) {
    kstest::ScopeState scope({{.tag = QStringLiteral("s1"), .label = QStringLiteral("Home"),
                               .libraries = {QStringLiteral("Music")}}});
    int run = 0;
    // The loader is declared before the scene that uses it, so it is destroyed after the scene and
    // the QML side never outlives the object it points to.
    FilteredFuture<QString> loader(
        [&](CombinedBackend&, ks::LibraryFilter) -> QCoro::Task<QString> {
            // Each run takes its number before it waits. Read after the sleep, the shared counter
            // could already belong to a later run.
            const int mine = ++run;
            co_await scope.clock.sleep(20);
            if (mine == 3) throw ks::Error(QStringLiteral("The server did not answer."));
            co_return QString::number(mine);
        },
        scope.state.get(), scope.filter.get());
    QmlScene scene(loaderScene, QSize(480, 320));
    scene.root()->setProperty("query", QVariant::fromValue(static_cast<QObject*>(&loader)));
    EXPECT_EQ(run, 1); // being shown starts the first run
    EXPECT_TRUE(shown(scene, "filteredLoading"));
    EXPECT_FALSE(shown(scene, "pageContent"));

    scope.clock.advance(20);
    ASSERT_TRUE(kstest::runUntil([&] { return shown(scene, "pageContent"); }));
    EXPECT_FALSE(shown(scene, "filteredLoading"));

    scope.state->libraryChanged();
    ASSERT_TRUE(kstest::runUntil([&] { return run == 2; }));
    EXPECT_TRUE(shown(scene, "pageContent")); // the shown outcome stays meanwhile
    scope.clock.advance(20);
    // Content is visible before, during and after this run, so waiting for it would succeed at
    // once. The end of the run is what has to be waited for.
    ASSERT_TRUE(kstest::runUntil([&] { return !loader.running(); }));
    EXPECT_TRUE(shown(scene, "pageContent"));

    scope.state->libraryChanged();
    ASSERT_TRUE(kstest::runUntil([&] { return run == 3; }));
    scope.clock.advance(20);
    ASSERT_TRUE(kstest::runUntil([&] { return shown(scene, "filteredError"); }));
    EXPECT_FALSE(shown(scene, "pageContent"));
    scene.waitForFrame();
    scene.save(QStringLiteral("filtered_future_error"));
}

// The fixed width of 200 is what lets a long heading wrap and grow taller. Each report is added
// through concat, which assigns a new array, so the list keeps every reported height in order.
const QString measuredScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 480; height: 320
    color: Fx.base
    property var heights: []
    property string heading: "Genres"
    Measured {
        objectName: "measured"
        width: 200
        onHeight: (h) => root.heights = root.heights.concat([h])
        FxText { style: Fx.body; wrapMode: Text.Wrap; text: root.heading }
    }
}
)");

QVariantList heightsOf(QmlScene& scene) { return scene.root()->property("heights").toList(); }

TEST(MeasuredScreen, reportsOnceForAStableHeightAndAgainWhenItWraps) {
    QmlScene scene(measuredScene, QSize(480, 320));
    ASSERT_TRUE(kstest::runUntil([&] { return heightsOf(scene).size() == 1; }));
    const double first = heightsOf(scene).first().toDouble();
    EXPECT_GT(first, 0);

    // Rebuilt with a text of the same height: nothing more.
    scene.root()->setProperty("heading", QStringLiteral("Genre"));
    // A second report would come with a later layout, so two frames pass before the count is
    // checked. Checked at once, it would still be 1 even if a needless report were on its way.
    scene.waitForFrame();
    scene.waitForFrame();
    EXPECT_EQ(heightsOf(scene).size(), 1);

    scene.root()->setProperty("heading", QStringLiteral("Every genre of every library you keep, with its albums"));
    ASSERT_TRUE(kstest::runUntil([&] { return heightsOf(scene).size() == 2; }));
    EXPECT_GT(heightsOf(scene).last().toDouble(), first);
}

} // namespace
