// The collapsed player's lyrics pane and keyboard focus under a real X server with a window
// manager (offscreen gives every window focus): "view.lyrics" from the keyboard gives the lyrics
// card the focus, the bar's lyrics button does not.
#include "app/start/store_tree.h"
#include "app/ui/collapsed/collapsed_player.h"
#include "app/ui/launch/screen_components.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runUntil;

namespace {

QQuickItem* lyricsCard(QmlScene& scene) {
    for (QQuickItem* item : scene.items(QStringLiteral("lyricsCard")))
        if (item->isVisible()) return item;
    return nullptr;
}

} // namespace

TEST(CollapsedFocus, theLyricsKeyFocusesTheCardAndTheBarButtonDoesNot) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    kstest::PagesState world;
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &world.settings);
    tree.give(QStringLiteral("AppState"), world.state.get());
    tree.give(QStringLiteral("LibraryFilter"), world.filter.get());
    tree.give(QStringLiteral("PlaylistsStore"), world.playlists.get());
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nCollapsedPlayer {}\n"), QSize(400, 640),
                   [&](QQmlEngine& engine) {
                       engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                       engine.rootContext()->setContextProperty(QStringLiteral("screens"),
                                                                new app::ScreenComponents(engine, &engine));
                   });
    scene.window().setTitle(QStringLiteral("Kestrand collapsed focus"));
    ASSERT_TRUE(runUntil([&] { return scene.window().isActive(); }, std::chrono::seconds(10))) << "the window manager gave no focus";
    auto* model = scene.root()->property("model").value<app::CollapsedPlayerModel*>();
    ASSERT_TRUE(runUntil([&] { return model->navigator()->depth() == 1; }));

    // The bar's button: the card shows without taking the keys.
    scene.click(scene.centreOf(scene.item(QStringLiteral("lyricsButton"))));
    ASSERT_TRUE(runUntil([&] { return model->lyricsShown() && lyricsCard(scene) != nullptr; }));
    scene.waitForFrame();
    EXPECT_FALSE(lyricsCard(scene)->hasActiveFocus());

    // Twice returns to now playing; then "view.lyrics" (the shell's command) focuses the card.
    scene.click(scene.centreOf(scene.item(QStringLiteral("lyricsButton"))));
    ASSERT_TRUE(runUntil([&] { return model->onNowPlaying(); }));
    QMetaObject::invokeMethod(scene.root(), "showPane", Q_ARG(QVariant, QStringLiteral("lyrics")));
    ASSERT_TRUE(runUntil([&] { return lyricsCard(scene) != nullptr && lyricsCard(scene)->hasActiveFocus(); }));
    scene.save(QStringLiteral("collapsed_lyrics_by_key_400x640"));
}
