// The settings row model over real settings on a temporary file: search, the leaves and trees of
// rows, changes and resets of every kind, the number text, and the counts of what is drawn.
#include "app/commands/app_command.h"
#include "app/ui/settings/rows/setting_page.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;

namespace {

QStringList labelsOf(const QList<SettingHit>& hits) {
    QStringList labels;
    for (const SettingHit& hit : hits) labels.append(hit.row->label());
    return labels;
}

QStringList idsOf(const RowList& rows) {
    QStringList ids;
    for (const SettingRowDef* row : rows) ids.append(row->id());
    return ids;
}

const SettingPageDef& pageOf(const QList<SettingPageDef>& pages, SettingsPage page) {
    for (const SettingPageDef& def : pages)
        if (def.page == page) return def;
    throw std::runtime_error("no such page");
}

const SettingRowDef& rowOf(const QList<SettingPageDef>& pages, const QString& id) {
    const std::optional<SettingHit> hit = findSettingRow(pages, id);
    if (!hit) throw std::runtime_error("no such row");
    return *hit->row;
}

class SettingRows : public ::testing::Test {
protected:
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    QList<SettingPageDef> pages = kstest::fixturePages(world.context());
};

TEST_F(SettingRows, searchFindsEveryWordInTheLabelOrAroundItAndRanksLabelsFirst) {
    struct Case {
        const char* query;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"zz", {}},
        // Both words in the label: rank 0.
        {"lyr on", {QStringLiteral("Find lyrics online")}},
        // Upper case and spaces around do not matter.
        {"  LYR   On ", {QStringLiteral("Find lyrics online")}},
        // One word in the label, the other in the page title.
        {"lyrics library", {QStringLiteral("Find lyrics online")}},
        // A keyword, and an option's label.
        {"covers", {QStringLiteral("Find artwork online")}},
        {"last place", {QStringLiteral("Tracks start from")}},
        // Labels first; then an option's label, a group's title, and a compound row's parts,
        // which are searched too.
        {"mini", {QStringLiteral("Minimise to the tray"), QStringLiteral("Start minimised"),
                  QStringLiteral("Open files in"), QStringLiteral("Position"), QStringLiteral("Mode"),
                  QStringLiteral("Corner"), QStringLiteral("Hot corner")}},
        // A child and a row hidden by its test are found all the same.
        {"spotify", {QStringLiteral("Search Spotify too")}},
        {"close to", {QStringLiteral("Close to the tray")}},
        {"online", {QStringLiteral("Find lyrics online"), QStringLiteral("Find artwork online")}},
        // Labels first, then a row that only its group's title holds.
        {"tray", {QStringLiteral("Minimise to the tray"), QStringLiteral("Close to the tray"),
                  QStringLiteral("Start minimised")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelsOf(searchSettings(pages, QString::fromUtf8(c.query))), c.labels) << c.query;
}

TEST_F(SettingRows, hitsOfOneRankKeepRegistryOrderPastThirtyThreeHits) {
    // 40 rows whose labels all hold the word, then 40 that hold it only in their descriptions,
    // listed alternately: the label hits come first, each rank in registry order.
    QList<SettingRowPtr> rows;
    for (int i = 0; i < 40; ++i) {
        rows.append(switchRow({.id = QStringLiteral("label.%1").arg(i), .label = QStringLiteral("Volume %1").arg(i)},
                              {.get = [](const AppSettings&) { return false; },
                               .set = [](AppSettings& s, bool on) { return s.setQueuePinned(on); }}));
        rows.append(switchRow({.id = QStringLiteral("desc.%1").arg(i), .label = QStringLiteral("Row %1").arg(i),
                               .desc = QStringLiteral("Changes the volume")},
                              {.get = [](const AppSettings&) { return false; },
                               .set = [](AppSettings& s, bool on) { return s.setQueuePinned(on); }}));
    }
    SettingGroup group;
    group.id = QStringLiteral("many");
    group.rows = rows;
    const QList<SettingPageDef> many = {SettingPageDef{.page = SettingsPage::audio, .title = QStringLiteral("Audio"),
                                                       .groups = {group}}};
    const QList<SettingHit> hits = searchSettings(many, QStringLiteral("volume"));
    ASSERT_EQ(hits.size(), 80);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(hits[i].row->id(), QStringLiteral("label.%1").arg(i));
        EXPECT_EQ(hits[40 + i].row->id(), QStringLiteral("desc.%1").arg(i));
    }
}

TEST_F(SettingRows, leavesHoldValuesAndTreesHoldEveryRow) {
    struct Case {
        const char* id;
        QStringList leaves;
        QStringList tree;
    };
    const std::vector<Case> cases = {
        {"queue.pinned", {"queue.pinned", "queue.clearOnPlay"}, {"queue.pinned", "queue.clearOnPlay"}},
        {"nav.sections",
         {"nav.home", "nav.albums", "nav.artists", "nav.order"},
         {"nav.sections", "nav.home", "nav.albums", "nav.artists", "nav.order"}},
        {"format.show",
         {"format.show", "format.bitrate", "format.sampleRate"},
         {"format.show", "format.bitrate", "format.sampleRate"}},
        {"sources.servers", {"sources.servers"}, {"sources.servers"}},
    };
    for (const Case& c : cases) {
        const SettingRowDef& row = rowOf(pages, QString::fromLatin1(c.id));
        EXPECT_EQ(idsOf(row.leaves()), c.leaves) << c.id;
        EXPECT_EQ(idsOf(row.tree()), c.tree) << c.id;
    }
    // A page's rows are its groups' leaves, group by group; a compound row counts its parts.
    EXPECT_EQ(idsOf(pageOf(pages, SettingsPage::window).rows()),
              (QStringList{"nav.home", "nav.albums", "nav.artists", "nav.order", "startup.view", "window.tray",
                           "window.closeToTray", "startup.minimised", "mini.mode", "mini.corner", "mini.hotCorner"}));
}

TEST_F(SettingRows, eachKindTellsItsChangeAndResetsToItsDefault) {
    const SettingPageDef& window = pageOf(pages, SettingsPage::window);
    EXPECT_EQ(window.modifiedCount(world.context()), 0);

    // A switch, a pick-one row, a number, an order and a compound row's parts.
    runTask(settings.setQueuePinned(true));
    runTask(settings.setTracksFrom(PlayFrom::lastPlace));
    LoudnessSettings levelling = settings.loudness();
    levelling.preampDb = -4.5;
    runTask(settings.setLoudness(levelling));
    runTask(settings.setNavShown(NavSection::albums, false));
    QList<NavSection> order = allOf<NavSection>();
    order.move(0, 2);
    runTask(settings.setNavOrder(order));
    for (const char* id : {"queue.pinned", "playback.tracksFrom", "loudness.preamp", "nav.albums", "nav.order",
                           "nav.sections"})
        EXPECT_TRUE(rowOf(pages, QString::fromLatin1(id)).isModified(settings)) << id;
    EXPECT_FALSE(rowOf(pages, QStringLiteral("nav.home")).isModified(settings));
    // Each changed part of the compound row counts once, the compound row itself not at all.
    EXPECT_EQ(window.modifiedCount(world.context()), 2);

    // Resetting the compound row resets every part.
    runTask(rowOf(pages, QStringLiteral("nav.sections")).reset(settings));
    EXPECT_TRUE(settings.navShows(NavSection::albums));
    EXPECT_EQ(settings.navOrder(), allOf<NavSection>());
    EXPECT_EQ(window.modifiedCount(world.context()), 0);

    for (const char* id : {"queue.pinned", "playback.tracksFrom", "loudness.preamp"}) {
        runTask(rowOf(pages, QString::fromLatin1(id)).reset(settings));
        EXPECT_FALSE(rowOf(pages, QString::fromLatin1(id)).isModified(settings)) << id;
    }
    EXPECT_FALSE(settings.queuePinned());
    EXPECT_EQ(settings.tracksFrom(), PlayFrom::start);
    EXPECT_EQ(settings.loudness().preampDb, 0);
    // The resets were stored.
    world.flush();
    Preferences reread(world.preferences->filePath());
    EXPECT_EQ(reread.getBool(QStringLiteral("queue.pinned")), false);
    EXPECT_EQ(reread.getString(QStringLiteral("playback.tracksFrom")), QStringLiteral("start"));
}

TEST_F(SettingRows, aCommandResetRemovesOnlyItsOwnKeys) {
    Keymap keymap;
    keymap[QStringLiteral("playback.playPause")] = {QStringLiteral("Ctrl+P")};
    keymap[QStringLiteral("playback.next")] = {QStringLiteral("Ctrl+N")};
    keymap[QStringLiteral("view.queue")] = {QStringLiteral("Ctrl+Q")};
    runTask(settings.setKeymap(keymap));
    const SettingRowDef& playPause = rowOf(pages, QStringLiteral("playback.playPause"));
    const SettingRowDef& next = rowOf(pages, QStringLiteral("playback.next"));
    EXPECT_TRUE(playPause.isModified(settings));
    EXPECT_TRUE(next.isModified(settings));

    runTask(playPause.reset(settings));
    EXPECT_FALSE(playPause.isModified(settings));
    EXPECT_FALSE(settings.keymap().contains(QStringLiteral("playback.playPause")));
    EXPECT_EQ(settings.keymap().at(QStringLiteral("playback.next")), QStringList{QStringLiteral("Ctrl+N")});
    EXPECT_EQ(settings.keymap().at(QStringLiteral("view.queue")), QStringList{QStringLiteral("Ctrl+Q")});
    // The command plays and pauses with its default keys again.
    EXPECT_EQ(keysOf(commandById(QStringLiteral("playback.playPause")), settings.keymap()),
              commandById(QStringLiteral("playback.playPause")).defaultKeys);
}

TEST_F(SettingRows, pickOneRowsNameTheirValuesAndTakeOnlyTheirOwnType) {
    const auto& start = static_cast<const ChoiceRow&>(rowOf(pages, QStringLiteral("startup.view")));
    EXPECT_EQ(start.labelOf(settingValue(StartView::home)), QStringLiteral("Home"));
    // A value no option has is shown by its name.
    EXPECT_EQ(start.labelOf(settingValue(StartView::genres)), QStringLiteral("genres"));
    EXPECT_EQ(start.descOf(settings), QStringLiteral("Your shuffles and recent things."));
    runTask(start.pick(settings, settingValue(StartView::last)));
    EXPECT_EQ(settings.startView(), StartView::last);
    EXPECT_EQ(start.descOf(settings), std::nullopt); // that option has no description
    EXPECT_THROW(runTask(start.pick(settings, QVariant(3))), ks::Error);
    EXPECT_EQ(settings.startView(), StartView::last);

    // The options' labels are searched with the row.
    EXPECT_TRUE(start.searchText().contains(QStringLiteral("Where you left off")));
    // Without `childrenWhen` a pick-one row's children always apply; a switch's follow its value.
    EXPECT_TRUE(start.childrenOn(settings));
    EXPECT_FALSE(rowOf(pages, QStringLiteral("artwork.online")).childrenOn(settings));
    runTask(settings.setFindArtworkOnline(true));
    EXPECT_TRUE(rowOf(pages, QStringLiteral("artwork.online")).childrenOn(settings));
}

TEST(SettingNumbers, theStepperTextHasItsDecimalsWithoutTrailingZerosAndTheMinusSign) {
    struct Case {
        double value;
        int decimals;
        QString text;
    };
    const QString minus(QChar(0x2212));
    const std::vector<Case> cases = {
        {-18, 1, minus + QStringLiteral("18")},     {-17.5, 1, minus + QStringLiteral("17.5")},
        {47812, 0, QStringLiteral("47812")},         {17.5, 2, QStringLiteral("17.5")},
        {3.25, 2, QStringLiteral("3.25")},           {0, 1, QStringLiteral("0")},
        {-0.01, 1, QStringLiteral("0")},             {10, 0, QStringLiteral("10")},
        {100, 2, QStringLiteral("100")},             {-2.04, 1, minus + QStringLiteral("2")},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberRow::formatNumber(c.value, c.decimals), c.text) << c.value;
}

// The count, the badge and the page reset take in only the rows drawn now: a row hidden by its
// group's, an ancestor's or its own test is left out of them, though search still finds it.
TEST_F(SettingRows, hiddenRowsAreNeitherCountedNorFoundAsDrawn) {
    runTask(settings.setStartMinimised(true));     // in a group hidden while the tray is off
    runTask(settings.setCloseToTray(true));        // a row hidden while the tray is off
    runTask(settings.setShowFormatSampleRate(false)); // a child hidden while the tray is off
    const SettingPageDef& window = pageOf(pages, SettingsPage::window);
    const SettingPageDef& library = pageOf(pages, SettingsPage::library);
    EXPECT_EQ(window.modifiedCount(world.context()), 0);
    EXPECT_EQ(library.modifiedCount(world.context()), 0);
    EXPECT_EQ(window.rows().size(), 11); // the page's rows still hold them all
    EXPECT_EQ(labelsOf(searchSettings(pages, QStringLiteral("start minimised"))), QStringList{QStringLiteral("Start minimised")});

    const std::optional<SettingHit> hidden = findSettingRow(pages, QStringLiteral("format.sampleRate"));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->group->draws(hidden->row, world.context()));

    runTask(settings.setMinimiseToTray(true)); // now they are drawn, and counted
    EXPECT_TRUE(hidden->group->draws(hidden->row, world.context()));
    EXPECT_EQ(window.modifiedCount(world.context()), 3); // the tray switch itself, and the two
    EXPECT_EQ(library.modifiedCount(world.context()), 1);
}

TEST_F(SettingRows, theAnchorOfARowIsItselfItsCompoundRowOrTheChild) {
    struct Case {
        const char* id;
        std::optional<QString> anchor;
    };
    const std::vector<Case> cases = {
        {"queue.pinned", QStringLiteral("queue.pinned")},
        {"queue.clearOnPlay", QStringLiteral("queue.clearOnPlay")},
        {"nav.albums", QStringLiteral("nav.sections")},
        {"nav.order", QStringLiteral("nav.sections")},
        {"mini.corner", QStringLiteral("mini.position")},
        {"nowhere", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<QString> anchor;
        for (const SettingPageDef& page : pages)
            for (const SettingGroup& group : page.groups)
                if (!anchor) anchor = group.anchorOf(QString::fromLatin1(c.id));
        EXPECT_EQ(anchor, c.anchor) << c.id;
    }
}

} // namespace
