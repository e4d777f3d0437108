// The sidebar's playing marks over a player service on the libmpv bridge and a real playlists
// store: the playlist the queue plays from is found by the queue's context id, never by its
// name, and the marks follow the player without the playlists being made again.
#include "app/state/app_settings.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/start/store_tree.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/shell/sidebar/sidebar_model.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/qml_scene.h"

#include <QImage>
#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

namespace kstest {
namespace {

class SidebarPlaying : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        preferences.emplace(dir_.filePath(QStringLiteral("preferences.json")));
        settings.load(*preferences);
        source_.allPlaylists = {playlist("p1", "Calm", 2), playlist("p2", "Calm", 1), playlist("p3", "Evening", 1)};
        source_.playlistEntries[QStringLiteral("p1")] = {{QStringLiteral("i1"), raw("a")}, {QStringLiteral("i2"), raw("b")}};
        source_.playlistEntries[QStringLiteral("p2")] = {{QStringLiteral("i3"), raw("c")}};
        playlists.emplace(&*preferences);
        run(playlists->load(*combined_));
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("PlaylistsStore"), &*playlists);
        tree.give(QStringLiteral("PlayerService"), &service());
        app::LibraryContext context;
        context.menu.library = combined_.get();
        context.menu.playlists = &*playlists;
        context.player = &service();
        view = std::make_unique<app::LibraryView>(context);
    }
    void TearDown() override {
        view.reset();
        PlayerTest::TearDown();
    }

    static ks::Playlist playlist(const char* id, const char* title, qint64 count) {
        ks::Playlist p;
        p.id = QString::fromLatin1(id);
        p.title = QString::fromLatin1(title);
        p.trackCount = count;
        return p;
    }
    // A track as the folder source itself lists it, on a tone file.
    ks::Track raw(const char* id) {
        ks::Track t = track(QString::fromLatin1(id));
        t.id = QString::fromLatin1(id);
        t.albumId = QStringLiteral("a1");
        t.artistId = QStringLiteral("r1");
        t.library = ks::Library{QStringLiteral("L1"), QStringLiteral("Music")};
        return t;
    }
    // The id of the playlist shown at that place.
    static QString idOf(const app::SidebarModel& model, int index) {
        return model.playlists().at(index).toMap().value(QStringLiteral("id")).toString();
    }
    static void choose(const QList<app::FxMenuEntry>& menu, const QString& label) {
        for (const app::FxMenuEntry& entry : menu)
            if (entry.label == label && entry.onTap) return entry.onTap();
        ADD_FAILURE() << "no entry " << label.toStdString();
    }

    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    std::optional<app::PlaylistsStore> playlists;
    app::StoreTree tree;
    std::unique_ptr<app::LibraryView> view;
};

TEST_F(SidebarPlaying, theQueuesPlaylistIsFoundByItsIdNotItsName) {
    app::SidebarModel model;
    model.setStores(&tree);
    model.setLibraryView(view.get());
    ASSERT_EQ(model.playlists().size(), 3);
    const QString first = idOf(model, 0);  // "Calm", two tracks
    const QString second = idOf(model, 1); // "Calm", one track
    int rebuilt = 0;
    QObject::connect(&model, &app::SidebarModel::playlistsChanged, [&] { ++rebuilt; });

    // Played from the second "Calm" by its menu: only that row is marked, not its namesake.
    choose(model.playlistMenuEntries(second), QStringLiteral("Play"));
    ASSERT_TRUE(runUntil([&] { return model.playingPlaylistId() == second; }));
    ASSERT_TRUE(runUntil([&] { return currentId() == "c" && model.playing(); }));
    EXPECT_EQ(service().contextLabel(), "Calm");
    EXPECT_EQ(rebuilt, 0) << "the player's notices leave the rows as they are";

    // Paused, the mark stays and its bars stand still.
    run(service().pause());
    ASSERT_TRUE(runUntil([&] { return !model.playing(); }));
    EXPECT_EQ(model.playingPlaylistId(), second);

    // An album of the same title marks no playlist.
    run(service().playContext(combined_.get(), tracks({"d"}, "a2"), "Calm", {}));
    ASSERT_TRUE(settlesAt(0));
    ASSERT_TRUE(runUntil([&] { return model.playingPlaylistId().isEmpty(); }));
    choose(model.playlistMenuEntries(first), QStringLiteral("Play"));
    ASSERT_TRUE(runUntil([&] { return model.playingPlaylistId() == first; }));
    // The start runs on its own: the test ends once it has played.
    ASSERT_TRUE(runUntil([&] { return currentId() == "a" && service().playing(); }));
}

// The marked row in the sidebar as QML draws it: the bars at its end in the full form; the lime
// dot on its cover and " · playing" in its tip when collapsed.
TEST_F(SidebarPlaying, theMarkedRowInBothForms) {
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nSidebar { width: 232; height: 600 }\n"), QSize(232, 600),
                   [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree); });
    auto* model = scene.item(QStringLiteral("sidebar"))->property("model").value<app::SidebarModel*>();
    ASSERT_NE(model, nullptr);
    model->setLibraryView(view.get());
    const QString second = idOf(*model, 1);
    // The row's menu, opened with a right click, starts the playlist.
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("playlist_") + second) != nullptr; }));
    scene.waitForFrame();
    const QPointF row = scene.centreOf(scene.item(QStringLiteral("playlist_") + second));
    scene.mousePress(row, Qt::RightButton);
    scene.mouseRelease(row, Qt::RightButton);
    QQuickItem* play = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QQuickItem* line : scene.items(QStringLiteral("menuLine")))
            if (line->isVisible() && line->property("label").toString() == QStringLiteral("Play")) play = line;
        return play != nullptr;
    }));
    // The menu takes clicks once it has faded in.
    runUntil([] { return false; }, std::chrono::milliseconds(200));
    scene.click(scene.centreOf(play));
    ASSERT_TRUE(runUntil([&] { return model->playingPlaylistId() == second && model->playing(); }));
    ASSERT_TRUE(runUntil([&] { return currentId() == "c" && service().playing(); }));

    const auto shownIn = [&](const QString& row, const QString& name) {
        QQuickItem* holder = scene.item(QStringLiteral("playlist_") + row);
        if (!holder) return false;
        for (QQuickItem* item : holder->findChildren<QQuickItem*>(name))
            if (item->isVisible()) return true;
        return false;
    };
    ASSERT_TRUE(runUntil([&] { return shownIn(second, QStringLiteral("playingBars")); }));
    // The chosen entry closed the menu.
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* menu = scene.item(QStringLiteral("fxMenu"));
        return menu == nullptr || !menu->isVisible();
    }));
    EXPECT_FALSE(shownIn(idOf(*model, 0), QStringLiteral("playingBars")));
    scene.waitForFrame();
    {
        // The bars are drawn: their box holds bright pixels on the dark sidebar.
        QQuickItem* bars = nullptr;
        for (QQuickItem* item : scene.item(QStringLiteral("playlist_") + second)->findChildren<QQuickItem*>(QStringLiteral("playingBars")))
            if (item->isVisible()) bars = item;
        ASSERT_NE(bars, nullptr);
        const QImage shot = scene.grab();
        const QRect box = bars->mapRectToScene(QRectF(0, 0, bars->width(), bars->height())).toAlignedRect();
        int brightest = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) brightest = std::max(brightest, qGray(shot.pixel(x, y)));
        EXPECT_GT(brightest, 80);
    }
    scene.save(QStringLiteral("sidebar_playing_full"));

    run(settings.setSidebarCollapsed(true));
    ASSERT_TRUE(runUntil([&] { return shownIn(second, QStringLiteral("playingDot")); }));
    EXPECT_FALSE(shownIn(second, QStringLiteral("playingBars")));
    EXPECT_EQ(model->playlists().at(1).toMap().value(QStringLiteral("playingTip")).toString(),
              QStringLiteral("1 track · playing"));
    EXPECT_EQ(model->playlists().at(2).toMap().value(QStringLiteral("tip")).toString(), QStringLiteral("1 track"));
    scene.waitForFrame();
    scene.save(QStringLiteral("sidebar_playing_collapsed"));
}

} // namespace
} // namespace kstest
