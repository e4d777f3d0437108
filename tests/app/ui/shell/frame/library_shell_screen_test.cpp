// The library shell as QML draws it over its real view-model and the real settings: the frame at
// two window sizes, the header's back and forward over the shell's navigator, the pages that
// are not here yet, the header's brand and buttons, a toast at the top of the window, the
// waiting panel over the pages while the selected libraries' server is down or signed out, and
// what a frame draws: the sidebar's analyzer outside the sidebar's still picture, and the base as
// the window's clear colour.
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/start/store_tree.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/library/home/recent_albums_page.h"
#include "app/ui/shell/frame/library_shell_model.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/shell/frame/toast_host.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <functional>

#include <QQmlContext>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

// A page of a type this build has no screen for, titled as an album's page.
QVariantMap albumPage(const QString& title) {
    return {{QStringLiteral("type"), QStringLiteral("LaterScreen")},
            {QStringLiteral("title"), QStringLiteral("The album “") + title + QStringLiteral("”")},
            {QStringLiteral("properties"), QVariantMap{{QStringLiteral("albumId"), QStringLiteral("f~a1")}}}};
}

struct Shell {
    QTemporaryDir dir;
    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    app::StoreTree tree;
    std::unique_ptr<QmlScene> scene;

    explicit Shell(QSize size) {
        preferences.emplace(dir.filePath(QStringLiteral("preferences.json")));
        settings.load(*preferences);
        runTask(settings.setStartView(app::StartView::albums));
        tree.give(QStringLiteral("AppSettings"), &settings);
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
LibraryShell {}
)"),
                                           size, [this](QQmlEngine& engine) {
                                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                                               engine.rootContext()->setContextProperty(
                                                   QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
                                           });
        scene->root()->setSize(size);
    }
    app::ShellNavigator& navigator() const {
        return *scene->root()->property("navigator").value<app::ShellNavigator*>();
    }
    app::LibraryShellModel& model() const {
        return *scene->root()->property("model").value<app::LibraryShellModel*>();
    }
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    bool enabled(const QString& button) const { return scene->property(button, "actionable").toBool(); }
    // The page on top of the stack.
    QQuickItem* topPage() const {
        return scene->item(QStringLiteral("pageStack"))->property("currentItem").value<QQuickItem*>();
    }
    QString topHint() const {
        for (QQuickItem* child : topPage()->findChildren<QQuickItem*>())
            if (child->objectName() == QLatin1String("emptyHint")) return child->property("text").toString();
        return {};
    }
    double width(const QString& name) const { return scene->item(name)->width(); }
    // The page stack has ended its transition, and the window has drawn it.
    void settled() const {
        ASSERT_TRUE(runUntil([&] { return !scene->item(QStringLiteral("pageStack"))->property("busy").toBool(); }));
        scene->waitForFrame();
        scene->waitForFrame();
    }
};

} // namespace

TEST(LibraryShellScreen, albumsThenAnAlbumThenBackAndForwardMakesTheAlbumPageAgain) {
    Shell s(QSize(1440, 900));
    ASSERT_TRUE(runUntil([&] { return s.topPage() != nullptr; }));
    EXPECT_EQ(s.navigator().sectionName(), QStringLiteral("albums"));
    // The albums section is a real screen: the page loads it instead of the "not here yet" note.
    ASSERT_TRUE(runUntil([&] {
        const auto* screen = s.topPage()->findChild<QQuickItem*>(QStringLiteral("pageScreen"));
        return screen && screen->property("item").value<QQuickItem*>() != nullptr;
    }));
    EXPECT_EQ(s.topHint(), QString());
    EXPECT_FALSE(s.enabled(QStringLiteral("backButton")));
    EXPECT_FALSE(s.enabled(QStringLiteral("forwardButton")));
    // The full sidebar, the pages beside it; no panel is pinned without the setting.
    EXPECT_EQ(s.width(QStringLiteral("sidebarCard")), 244);
    EXPECT_FALSE(s.scene->item(QStringLiteral("pinnedPanelCard"))->isVisible());
    EXPECT_NE(s.shown(QStringLiteral("wordmark")), nullptr);

    s.navigator().push(albumPage(QStringLiteral("Tidewater")));
    ASSERT_TRUE(runUntil([&] { return s.enabled(QStringLiteral("backButton")); }));
    EXPECT_FALSE(s.enabled(QStringLiteral("forwardButton")));
    QQuickItem* first = s.topPage();
    ASSERT_TRUE(runUntil([&] { return s.topHint() == QStringLiteral("The album “Tidewater” will show here in a later version."); }));
    s.settled();
    s.scene->save(QStringLiteral("shell_albums_album_1440x900"));

    // The back button takes the album off; forward makes a new album page from its description.
    s.scene->click(s.scene->centreOf(s.scene->item(QStringLiteral("backButton"))));
    ASSERT_TRUE(runUntil([&] { return s.navigator().depth() == 1 && s.enabled(QStringLiteral("forwardButton")); }));
    EXPECT_FALSE(s.enabled(QStringLiteral("backButton")));
    s.scene->click(s.scene->centreOf(s.scene->item(QStringLiteral("forwardButton"))));
    ASSERT_TRUE(runUntil([&] { return s.navigator().depth() == 2 && s.topPage() != nullptr && s.topPage() != first; }));
    EXPECT_EQ(s.topHint(), QStringLiteral("The album “Tidewater” will show here in a later version."));
    EXPECT_TRUE(s.enabled(QStringLiteral("backButton")));
    EXPECT_FALSE(s.enabled(QStringLiteral("forwardButton")));

    // Choosing a section stores it as the last view; a playlist as the root does not.
    s.navigator().select(app::NavSection::tracks);
    ASSERT_TRUE(runUntil([&] { return s.settings.lastView() == QStringLiteral("tracks"); }));
    s.navigator().openPlaylist({{QStringLiteral("id"), QStringLiteral("f~p1")}, {QStringLiteral("name"), QStringLiteral("Road <b>trip</b>")}});
    // The playlist's page is a real screen.
    ASSERT_TRUE(runUntil([&] {
        const auto* screen = s.topPage() ? s.topPage()->findChild<QQuickItem*>(QStringLiteral("pageScreen")) : nullptr;
        const auto* item = screen ? screen->property("item").value<QQuickItem*>() : nullptr;
        return item && item->findChild<QObject*>(QStringLiteral("playlistPage")) != nullptr;
    }));
    EXPECT_EQ(s.settings.lastView(), QStringLiteral("tracks"));
    EXPECT_FALSE(s.enabled(QStringLiteral("backButton")));
}

TEST(LibraryShellScreen, homeAndRadiosShowTheirOwnPagesAndSeeAllOpensTheRecentAlbums) {
    Shell s(QSize(1200, 800));
    ASSERT_TRUE(runUntil([&] { return s.topPage() != nullptr; }));
    const auto screenOf = [&s]() -> QQuickItem* {
        if (!s.topPage()) return nullptr;
        for (QQuickItem* child : s.topPage()->findChildren<QQuickItem*>())
            if (child->objectName() == QLatin1String("pageScreen")) return child->property("item").value<QQuickItem*>();
        return nullptr;
    };
    const auto showing = [&](const char* type) {
        QQuickItem* screen = screenOf();
        return screen && QString::fromLatin1(screen->metaObject()->className()).startsWith(QLatin1String(type));
    };
    s.navigator().select(app::NavSection::home);
    ASSERT_TRUE(runUntil([&] { return showing("HomeScreen"); }));
    EXPECT_EQ(screenOf()->property("pages").value<QObject*>(), s.model().property("pages").value<QObject*>());
    s.navigator().push(app::RecentAlbumsPage::pageFor(app::RecentKind::played));
    ASSERT_TRUE(runUntil([&] { return showing("RecentAlbumsScreen"); }));
    EXPECT_EQ(screenOf()->property("kind").toString(), QStringLiteral("played"));
    s.navigator().select(app::NavSection::radios);
    ASSERT_TRUE(runUntil([&] { return showing("RadiosScreen"); }));
    s.settled();
}

TEST(LibraryShellScreen, aSmallWindowNarrowsTheSidebarAndAWideOnePinsThePanel) {
    Shell s(QSize(800, 600));
    ASSERT_TRUE(runUntil([&] { return s.topPage() != nullptr; }));
    s.navigator().push(albumPage(QStringLiteral("Tidewater")));
    ASSERT_TRUE(runUntil([&] { return s.navigator().depth() == 2 && s.enabled(QStringLiteral("backButton")); }));
    EXPECT_TRUE(s.model().sidebarNarrow());
    EXPECT_EQ(s.width(QStringLiteral("sidebarCard")), 68);
    EXPECT_EQ(s.model().leadWidth(), 72);
    // The lead is at least as wide as the narrow sidebar; here the brand row with its gap is wider.
    const double brand = s.width(QStringLiteral("headerBrand"));
    ASSERT_TRUE(runUntil([&] {
        return std::abs(s.scene->pointOf(s.scene->item(QStringLiteral("backButton")), {0, 0}).x() - (20 + std::max(52.0, brand + 20))) < 0.5;
    }));
    EXPECT_NE(s.shown(QStringLiteral("wordmark")), nullptr); // 800 px is still wide enough for it
    s.settled();
    s.scene->save(QStringLiteral("shell_albums_album_800x600"));

    // Wider, with the pin setting on: the full sidebar, then the pinned panel at 1224 px.
    runTask(s.settings.setQueuePinned(true));
    s.scene->window().resize(1223, 800);
    s.scene->root()->setSize(QSizeF(1223, 800));
    ASSERT_TRUE(runUntil([&] { return s.width(QStringLiteral("sidebarCard")) == 244; }));
    EXPECT_FALSE(s.model().panelPinned());
    // Resized across the breakpoint, the back button moves at once to just right of the sidebar.
    ASSERT_TRUE(runUntil([&] { return std::abs(s.scene->pointOf(s.scene->item(QStringLiteral("backButton")), {0, 0}).x() - 248) < 0.5; }));
    s.scene->root()->setSize(QSizeF(1224, 800));
    ASSERT_TRUE(runUntil([&] { return s.model().panelPinned(); }));
    EXPECT_TRUE(s.scene->item(QStringLiteral("pinnedPanelCard"))->isVisible());
}

TEST(LibraryShellScreen, toastsShowAtTheTopOfTheWindowAsPlainText) {
    Shell s(QSize(1000, 700));
    ASSERT_TRUE(runUntil([&] { return s.topPage() != nullptr; }));
    s.model().showFailure(QStringLiteral("Could not play: <i>Tidewater</i> is not on the server any more, and a very long "
                                         "explanation follows so that the toast has to wrap its text over lines."));
    ASSERT_TRUE(runUntil([&] { return s.shown(QStringLiteral("toastCard")) != nullptr; }));
    QQuickItem* card = s.shown(QStringLiteral("toastCard"));
    ASSERT_TRUE(runUntil([&] { return std::abs(s.scene->pointOf(card, {0, 0}).y() - 58) < 0.5 && card->opacity() == 1; }));
    EXPECT_LE(card->width(), 420);
    EXPECT_EQ(s.scene->property(QStringLiteral("toastText"), "textFormat").toInt(), int(Qt::PlainText));
    s.scene->waitForFrame();
    s.scene->save(QStringLiteral("shell_failure_toast"));

    // An undo toast takes its place at once.
    app::ToastHost* host = s.model().toasts();
    s.model().showUndoToast(s.model().steadyNowMs() + 8000, QStringLiteral("Deleted “Road trip with a very long name that is cut”"),
                            s.scene->engine().evaluate(QStringLiteral("(function() {})")));
    ASSERT_TRUE(runUntil([&] { return s.shown(QStringLiteral("undoButton")) != nullptr; }));
    EXPECT_EQ(s.scene->property(QStringLiteral("undoSeconds"), "text").toString(), QStringLiteral("8"));
    ASSERT_TRUE(runUntil([&] { return s.shown(QStringLiteral("toastCard"))->opacity() == 1; }));
    s.scene->waitForFrame();
    s.scene->save(QStringLiteral("shell_undo_toast"));
    s.scene->click(s.scene->centreOf(s.shown(QStringLiteral("undoButton"))));
    ASSERT_TRUE(runUntil([&] { return host->current() == nullptr; }));
}

TEST(LibraryShellScreen, theWaitingPanelCoversThePagesWhileTheSelectedServerIsDownOrSignedOut) {
    // A port on this machine that nobody listens on: the server there is down.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString down = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    struct Case {
        kstest::ScopeState::Server server;
        QString title;
        QString addresses;
        QString button;
        bool live;
        QString tip;
    };
    const QList<Case> cases{
        {{.tag = "s2", .kind = "subsonic", .label = "Attic", .url = down, .real = true, .user = QStringLiteral("ann"),
          .secret = {{QStringLiteral("password"), QStringLiteral("harbour-lights")}}},
         QStringLiteral("Can't reach Attic"), down, QStringLiteral("retryButton"), true, QString()},
        // A KS Server whose sign-in token is gone is signed out; this version cannot sign in again.
        {{.tag = "s2", .kind = "ksserver", .label = "Den", .url = down, .real = true},
         QStringLiteral("Signed out of Den"), down, QStringLiteral("signInButton"), false,
         QStringLiteral("Signing in again isn’t available in this version yet: it comes with the settings.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        kstest::ScopeState s({{.tag = "s", .kind = "jellyfin", .label = "Home", .libraries = {"Music"}}, c.server},
                             {QStringLiteral("s2~1")});
        app::StoreTree tree;
        tree.give(QStringLiteral("AppSettings"), &s.settings);
        tree.give(QStringLiteral("AppState"), s.state.get());
        tree.give(QStringLiteral("LibraryFilter"), s.filter.get());
        QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1200, 800),
                       [&tree](QQmlEngine& engine) {
                           engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                           engine.rootContext()->setContextProperty(QStringLiteral("screens"),
                                                                    new app::ScreenComponents(engine, &engine));
                       });
        scene.root()->setSize(QSizeF(1200, 800));
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("waitingPanel")) != nullptr; }, std::chrono::seconds(10)));
        EXPECT_EQ(scene.property(QStringLiteral("waitingTitle"), "text").toString(), c.title);
        EXPECT_EQ(scene.property(QStringLiteral("waitingAddresses"), "text").toString(), c.addresses);
        QQuickItem* button = scene.item(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("actionable").toBool(), c.live);
        // The panel lies over the pages' card.
        QQuickItem* pages = scene.item(QStringLiteral("pagesCard"));
        EXPECT_EQ(scene.pointOf(scene.item(QStringLiteral("waitingPanel")), {0, 0}), scene.pointOf(pages, {0, 0}));
        if (!c.tip.isEmpty()) {
            scene.mouseMove(scene.centreOf(button));
            ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("fxTipCard")) != nullptr; }, std::chrono::seconds(3)));
            EXPECT_EQ(scene.property(QStringLiteral("fxTipCard"), "message").toString(), c.tip);
        }
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("noSourcePanel"))->opacity() >= 1.0; }));
        scene.waitForFrame();
        scene.save(c.live ? QStringLiteral("shell_waiting_server_down") : QStringLiteral("shell_waiting_signed_out"));

        // "Show all sources" ends the waiting: the pages are there again.
        scene.click(scene.centreOf(scene.item(QStringLiteral("showAllButton"))));
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("waitingPanel")) == nullptr; }, std::chrono::seconds(3)));
        EXPECT_FALSE(s.filter->selected().has_value());
    }
}

TEST(AppHeaderScreen, showsTheWordmarkFrom720PxAndOnlyTheButtonsItIsGiven) {
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Column {
    width: 719
    AppHeader { objectName: "narrow"; width: 719; onSearch: () => {}; onSettings: () => {}; onCollapse: () => {} }
    AppHeader { objectName: "wide"; width: 720; onFeedback: () => {} }
    AppHeader { objectName: "nav"; width: 900; leadWidth: 248; onBack: () => {}; canGoBack: false; onForward: () => {} }
    CompactHeader { objectName: "compact"; width: 360; title: "Kestrand — a title long enough to be cut at the end" }
}
)"), QSize(900, 200));
    const auto child = [&](const QString& header, const QString& name) -> QQuickItem* {
        for (QQuickItem* item : scene.item(header)->findChildren<QQuickItem*>())
            if (item->objectName() == name) return item;
        return nullptr;
    };
    EXPECT_FALSE(child(QStringLiteral("narrow"), QStringLiteral("wordmark"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("wide"), QStringLiteral("wordmark"))->isVisible());
    // Without back there are no back and forward buttons and no lead; only the given square buttons.
    EXPECT_FALSE(child(QStringLiteral("narrow"), QStringLiteral("backButton"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("narrow"), QStringLiteral("searchButton"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("narrow"), QStringLiteral("feedbackButton"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("wide"), QStringLiteral("feedbackButton"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("wide"), QStringLiteral("settingsButton"))->isVisible());
    // No key for the collapse command: its tip has no shortcut line.
    EXPECT_EQ(child(QStringLiteral("narrow"), QStringLiteral("collapseButton"))->property("lines").toList().size(), 0);
    // With back: the back button starts at the lead width, and is off while it cannot go back.
    QQuickItem* back = child(QStringLiteral("nav"), QStringLiteral("backButton"));
    ASSERT_TRUE(runUntil([&] { return std::abs(scene.pointOf(back, {0, 0}).x() - 248) < 0.5; }));
    EXPECT_FALSE(back->property("actionable").toBool());
    EXPECT_TRUE(child(QStringLiteral("nav"), QStringLiteral("forwardButton"))->property("actionable").toBool() == false);
    // The compact header: its title cut with an ellipsis, and no maximize button.
    EXPECT_TRUE(child(QStringLiteral("compact"), QStringLiteral("compactTitle"))->property("truncated").toBool());
    EXPECT_FALSE(child(QStringLiteral("compact"), QStringLiteral("maximizeButton"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("compact"), QStringLiteral("closeButton"))->isVisible());
    scene.waitForFrame();
    scene.save(QStringLiteral("shell_headers"));
}

TEST(LibraryShellScreen, theSidebarsAnalyzerDrawsOverTheSidebarsStillPictureNotInIt) {
    Shell s(QSize(1280, 800));
    ASSERT_TRUE(runUntil([&] { return s.scene->item(QStringLiteral("spectrumAnalyzer")) != nullptr; }));
    const auto layered = [](const QQuickItem* item) {
        const QObject* layer = item->property("layer").value<QObject*>();
        return layer && layer->property("enabled").toBool();
    };
    const auto layeredAncestor = [&](QQuickItem* item) -> QQuickItem* {
        for (QQuickItem* at = item; at; at = at->parentItem())
            if (layered(at)) return at;
        return nullptr;
    };
    QQuickItem* card = s.scene->item(QStringLiteral("sidebarCard"));
    QQuickItem* analyzer = s.scene->item(QStringLiteral("spectrumAnalyzer"));
    // Each frame of the analyzer leaves the picture of the sidebar's rows as it is.
    EXPECT_EQ(layeredAncestor(analyzer), nullptr);
    if (card->property("painted").toBool())
        EXPECT_TRUE(runUntil([&] { return layeredAncestor(s.scene->item(QStringLiteral("sidebarScroll"))) != nullptr; }))
            << "the rows are not one still picture once the card's size holds";
    // It stays within the card, under the corners drawn in the base around it.
    QQuickItem* live = kstest::itemNamed(card, QStringLiteral("shellCardLive"));
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->isAncestorOf(analyzer));
    const QList<QQuickItem*> layers = card->childItems();
    EXPECT_LT(layers.indexOf(live), layers.indexOf(kstest::itemNamed(card, QStringLiteral("shellCardCorners"))));
    // Over the bottom of the sidebar, as before.
    const QQuickItem* foot = s.scene->item(QStringLiteral("sidebarFoot"));
    EXPECT_EQ(s.scene->pointOf(foot, {0, foot->height()}), s.scene->pointOf(card, {0, card->height()}));
}

TEST(LibraryShellScreen, theBaseAroundTheCardsIsTheWindowsClearColourNotAFillOverTheWholeWindow) {
    Shell s(QSize(1280, 800));
    ASSERT_TRUE(runUntil([&] { return s.topPage() != nullptr; }));
    QQuickWindow& window = s.scene->window();
    const QColor base = s.scene->property(QStringLiteral("sidebarCard"), "surround").value<QColor>();
    ASSERT_EQ(base.alpha(), 255);
    EXPECT_EQ(window.color(), base);
    // Each frame would fill the whole window once more for it.
    QStringList fills;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (qstrcmp(item->metaObject()->className(), "QQuickRectangle") == 0 &&
            box.contains(QRectF(0, 0, window.width(), window.height())) && item->property("color").value<QColor>().alpha() > 0)
            fills.append(item->objectName());
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window.contentItem());
    EXPECT_EQ(fills, QStringList());
}
