// The library shell's rules without a window: its layout at the window's width, its navigator's
// history and forward list, the queue after servers were removed, and the header's lead.
#include "app/ui/shell/scope/gone_servers.h"
#include "app/ui/shell/frame/header_lead.h"
#include "app/ui/shell/frame/shell_layout.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include <gtest/gtest.h>


using app::NavSection;
using app::ShellLayout;
using app::ShellNavigator;

namespace {

struct LayoutCase {
    bool pinned;
    bool collapsed;
    double width;
    bool panelPinned;
    bool sidebarCollapsed;
    double leadWidth;
};

QVariantMap albumPageRoute(const QString& id) {
    return {{QStringLiteral("type"), QStringLiteral("AlbumScreen")},
            {QStringLiteral("title"), QStringLiteral("Album")},
            {QStringLiteral("properties"), QVariantMap{{QStringLiteral("albumId"), id}}}};
}

QString topType(const ShellNavigator& navigator) { return navigator.top().value(QStringLiteral("type")).toString(); }

} // namespace

TEST(ShellLayout, followsTheWidthAtEachBreakpoint) {
    const LayoutCase cases[] = {
        // The full sidebar needs 816 px; below, it is narrow and the lead follows it.
        {false, false, 815, false, true, 72},
        {false, false, 816, false, false, 248},
        // The pinned panel needs 1224 px beside the full sidebar...
        {true, false, 1223, false, false, 248},
        {true, false, 1224, true, false, 248},
        // ...and 1048 px beside the collapsed one.
        {true, true, 1047, false, true, 72},
        {true, true, 1048, true, true, 72},
        // Without the pin setting the panel never pins, however wide.
        {false, false, 2000, false, false, 248},
        // Narrow by width, the panel's room is still measured against the chosen full sidebar.
        {true, false, 800, false, true, 72},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pinned " << c.pinned << " collapsed " << c.collapsed << " width " << c.width);
        const ShellLayout layout = ShellLayout::resolve(c.pinned, c.collapsed, c.width);
        EXPECT_EQ(layout.panelPinned, c.panelPinned);
        EXPECT_EQ(layout.sidebarCollapsed, c.sidebarCollapsed);
        EXPECT_EQ(layout.leadWidth(), c.leadWidth);
    }
    // The sidebar is narrow for want of room only below 816 px, whatever the setting.
    EXPECT_FALSE(ShellLayout::resolve(false, false, 815).sidebarFits);
    EXPECT_TRUE(ShellLayout::resolve(false, true, 816).sidebarFits);
    EXPECT_TRUE(ShellLayout::resolve(true, false, 1223).panelFits == false);
    EXPECT_EQ(ShellLayout::resolve(true, true, 1100), ShellLayout::resolve(true, true, 1200));
}

TEST(ShellNavigator, backKeepsThePageForForwardWhichMakesItAgain) {
    ShellNavigator navigator;
    QList<QVariantMap> pushes;
    int pops = 0;
    QObject::connect(&navigator, &ShellNavigator::pushRequested, [&](const QVariantMap& page) { pushes.append(page); });
    QObject::connect(&navigator, &ShellNavigator::popRequested, [&] { ++pops; });
    navigator.start(NavSection::albums);
    EXPECT_EQ(topType(navigator), QStringLiteral("AllAlbumsScreen"));
    EXPECT_FALSE(navigator.canGoBack());
    EXPECT_FALSE(navigator.canGoForward());

    navigator.push(albumPageRoute(QStringLiteral("a1")));
    EXPECT_TRUE(navigator.canGoBack());
    EXPECT_FALSE(navigator.canGoForward());

    navigator.back();
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(navigator.canGoBack());
    EXPECT_TRUE(navigator.canGoForward());

    navigator.forward();
    ASSERT_EQ(pushes.size(), 2);
    EXPECT_EQ(pushes.last(), albumPageRoute(QStringLiteral("a1"))); // made again from its description
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(navigator.canGoBack());
    EXPECT_FALSE(navigator.canGoForward());

    // Back twice keeps both pages; opening another page empties the forward list.
    navigator.push(albumPageRoute(QStringLiteral("a2")));
    navigator.back();
    navigator.back();
    EXPECT_EQ(navigator.forwardPages().size(), 2);
    navigator.forward();
    EXPECT_EQ(navigator.top(), albumPageRoute(QStringLiteral("a1")));
    EXPECT_TRUE(navigator.canGoForward());
    navigator.push(albumPageRoute(QStringLiteral("a3")));
    EXPECT_TRUE(navigator.canGoBack());
    EXPECT_FALSE(navigator.canGoForward());

    // Back on the root page alone does nothing.
    navigator.select(NavSection::albums);
    const int before = pops;
    navigator.back();
    EXPECT_EQ(pops, before);
    EXPECT_FALSE(navigator.canGoForward());
}

TEST(ShellNavigator, choosingASectionOrPlaylistStartsAFreshRoot) {
    ShellNavigator navigator;
    QList<NavSection> chosen;
    navigator.onSectionChosen = [&](NavSection section) { chosen.append(section); };
    int roots = 0;
    QObject::connect(&navigator, &ShellNavigator::rootRequested, [&] { ++roots; });
    navigator.start(NavSection::home);
    EXPECT_TRUE(chosen.isEmpty()); // the start is not a choice

    navigator.push(albumPageRoute(QStringLiteral("a1")));
    navigator.push(albumPageRoute(QStringLiteral("a2")));
    navigator.back();
    // The section already shown: its root is made anew, the pages above it and forward are gone.
    navigator.select(NavSection::home);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(navigator.canGoBack());
    EXPECT_FALSE(navigator.canGoForward());
    EXPECT_EQ(roots, 2);
    EXPECT_EQ(chosen, QList<NavSection>{NavSection::home});

    // A playlist as the root: no section, and no last view stored.
    navigator.openPlaylist({{QStringLiteral("id"), QStringLiteral("s~p1")}, {QStringLiteral("name"), QStringLiteral("Road")}});
    EXPECT_EQ(navigator.sectionName(), QString());
    EXPECT_EQ(navigator.playlistIdText(), QStringLiteral("s~p1"));
    EXPECT_EQ(topType(navigator), QStringLiteral("PlaylistScreen"));
    EXPECT_EQ(chosen.size(), 1);
    // The tracks a playlist page opens with selected travel as its page's "select".
    navigator.openPlaylist({{QStringLiteral("id"), QStringLiteral("s~p1")},
                            {QStringLiteral("select"), QStringList{QStringLiteral("s~t1")}}});
    EXPECT_EQ(navigator.top().value(QStringLiteral("properties")).toMap().value(QStringLiteral("select")).toStringList(),
              QStringList{QStringLiteral("s~t1")});

    navigator.select(QStringLiteral("composers"));
    EXPECT_EQ(navigator.sectionName(), QStringLiteral("composers"));
    EXPECT_EQ(navigator.playlistIdText(), QString());
    EXPECT_EQ(navigator.top().value(QStringLiteral("properties")).toMap().value(QStringLiteral("composers")), true);
    EXPECT_EQ(chosen.last(), NavSection::composers);
    // A name of no section changes nothing.
    navigator.select(QStringLiteral("podcasts"));
    EXPECT_EQ(navigator.sectionName(), QStringLiteral("composers"));
}

TEST(ShellNavigator, backWithTheVisualizerShownOnlyClosesIt) {
    ShellNavigator navigator;
    navigator.start(NavSection::tracks);
    navigator.push(albumPageRoute(QStringLiteral("a1")));
    navigator.setVisualizerShown(true);
    navigator.back();
    EXPECT_FALSE(navigator.visualizerShown());
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_FALSE(navigator.canGoForward());
    // With only the root, back is still there while the visualizer shows; opening a page closes it.
    navigator.select(NavSection::tracks);
    navigator.setVisualizerShown(true);
    EXPECT_TRUE(navigator.canGoBack());
    navigator.push(albumPageRoute(QStringLiteral("a2")));
    EXPECT_FALSE(navigator.visualizerShown());
}

TEST(ShellNavigator, theSearchScopeFollowsWhatIsShown) {
    ShellNavigator navigator;
    const struct {
        NavSection section;
        const char* scope;
    } sections[] = {{NavSection::albums, "albums"},     {NavSection::artists, "artists"}, {NavSection::composers, "composers"},
                    {NavSection::tracks, "tracks"},     {NavSection::radios, "radios"},   {NavSection::books, "books"},
                    {NavSection::home, "all"},          {NavSection::genres, "all"},      {NavSection::favorites, "all"}};
    for (const auto& c : sections) {
        navigator.select(c.section);
        EXPECT_EQ(navigator.searchScope().scope, QString::fromLatin1(c.scope)) << c.scope;
        EXPECT_FALSE(navigator.searchScope().here);
    }
    const QVariantMap playlist{{QStringLiteral("id"), QStringLiteral("f~p1")}, {QStringLiteral("name"), QStringLiteral("Road")}};
    navigator.openPlaylist(playlist);
    EXPECT_EQ(navigator.searchScope().scope, QStringLiteral("playlists"));
    EXPECT_TRUE(navigator.searchScope().here);
    // A playlist page opened above a section is searched there too.
    navigator.select(NavSection::albums);
    navigator.push(ShellNavigator::playlistPage(playlist));
    EXPECT_EQ(navigator.searchScope().scope, QStringLiteral("albums"));
    EXPECT_TRUE(navigator.searchScope().here);
}

TEST(GoneServers, takesOutOnlyTheTracksOfRemovedServers) {
    const auto track = [](const QString& id) {
        ks::Track made;
        made.id = id;
        return made;
    };
    const QSet<QString> saved{QStringLiteral("s"), QStringLiteral("s3")};
    // Local and opened files are never gone; a server that is still saved keeps its tracks.
    EXPECT_EQ(app::goneFromQueue({track(QStringLiteral("f~1")), track(QStringLiteral("o~2")), track(QStringLiteral("s~3"))}, saved).step,
              app::GoneFromQueue::Step::none);
    EXPECT_EQ(app::goneFromQueue({}, saved).step, app::GoneFromQueue::Step::none);
    const auto all = app::goneFromQueue({track(QStringLiteral("s2~1")), track(QStringLiteral("s2~2"))}, saved);
    EXPECT_EQ(all.step, app::GoneFromQueue::Step::clear);
    const auto some = app::goneFromQueue({track(QStringLiteral("s2~1")), track(QStringLiteral("f~9")), track(QStringLiteral("s~4"))}, saved);
    EXPECT_EQ(some.step, app::GoneFromQueue::Step::remove);
    EXPECT_EQ(some.tracks, (QSet<app::OffKey>{{ks::ItemKind::track, QStringLiteral("s2~1")}}));
}

TEST(HeaderLead, jumpsWhenTheWindowWasResizedAndMovesWhenOnlyTheSidebarChanged) {
    app::HeaderLead lead;
    EXPECT_TRUE(lead.jump()); // the first build
    lead.update(228, 1200);
    EXPECT_TRUE(lead.jump());
    lead.update(52, 1200); // the sidebar collapsed at the same width
    EXPECT_FALSE(lead.jump());
    lead.update(52, 1300); // resized, lead unchanged: nothing moves, the flag stays
    EXPECT_FALSE(lead.jump());
    lead.update(228, 800); // resized across the sidebar's breakpoint
    EXPECT_TRUE(lead.jump());
    EXPECT_FALSE(app::HeaderLead::showsWordmark(719.5));
    EXPECT_TRUE(app::HeaderLead::showsWordmark(720));
}
