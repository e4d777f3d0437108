// The sections picker over the Window page's own rows and real settings on a temporary file:
// where a dragged line lands, what a move stores, and the lines it draws; and the turned-off
// panel's order and lines over the real turned-off store.
#include "app/state/turned_off.h"
#include "app/ui/settings/panels/sections_picker.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/panels/turned_off_panel.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;

namespace {

// The picker that the row's view is handed.
std::shared_ptr<const SectionsPickerDef> pickerOf(const QList<SettingPageDef>& pages, const char* rowId) {
    // The reference cast throws if the id belongs to a row of another kind. The view gets an empty
    // context, not the one the pages were built with, so the picker has to come from the row
    // itself. A missing picker gives null, hence the assertions in the tests.
    const auto& row = dynamic_cast<const CompoundRow&>(*findSettingRow(pages, QString::fromLatin1(rowId))->row);
    return row.view(SettingsContext{}).properties.value(QStringLiteral("picker")).value<std::shared_ptr<const SectionsPickerDef>>();
}

QStringList labelsOf(const QList<SectionLine>& lines) {
    QStringList labels;
    for (const SectionLine& line : lines) labels.append(line.label);
    return labels;
}

} // namespace

TEST(SectionsPicker, aDroppedLineLandsBetweenTheLinesItWasDroppedBetween) {
    // Three lines of 40 px, centres at 20, 60 and 100.
    const QList<double> centres{20, 60, 100};
    struct Case {
        const char* what;
        int from;
        double centre;
        int to;
    };
    // In each case the expected position is the number of other lines whose centre lies above the
    // dropped one. The first line dropped at 80 has 60 above it and 100 below it, which gives 1;
    // at 130 it has both above it, which gives 2. The third dropped at 40 lies between 20 and 60,
    // which gives 1. Drops beyond either end give the first or the last position.
    const Case cases[] = {
        {"the first below the second", 0, 80, 1},
        {"the first below the third", 0, 130, 2},
        {"the third above the first", 2, -5, 0},
        {"the third between the first and the second", 2, 40, 1},
        {"the second barely moved", 1, 64, 1},
        {"the second past the very bottom", 1, 400, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(sectionDropPosition(centres, c.from, c.centre), c.to) << c.what;
}

TEST(SectionsPicker, movingStoresTheNewOrderAndAMoveOutOfTheListChangesNothing) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const QList<SettingPageDef> pages = settingsPages(world.context());
    const std::shared_ptr<const SectionsPickerDef> home = pickerOf(pages, "home.sections");
    ASSERT_TRUE(home);
    // The order before any move is kept, because both expectations below are written in terms of
    // it.
    const QList<HomeSection> start = settings.homeOrder();
    // The moves and comparisons below use positions 0 to 2, so fewer than three sections would
    // index past the end.
    ASSERT_GE(start.size(), 3);

    // The first dragged below the second: second, first, third; then below the third.
    runTask(moveSection(*home, settings, 0, 1));
    // The target is the position the line has after the move, not a gap counted before it is taken
    // out: 0 to 1 turns 0, 1, 2 into 1, 0, 2.
    EXPECT_EQ(settings.homeOrder().mid(0, 3), (QList<HomeSection>{start[1], start[0], start[2]}));
    // This starts from the order just stored, not from the first one: taking the head off 1, 0, 2
    // and putting it at position 2 leaves 0, 2, 1.
    runTask(moveSection(*home, settings, 0, 2));
    EXPECT_EQ(settings.homeOrder().mid(0, 3), (QList<HomeSection>{start[0], start[2], start[1]}));

    const QList<HomeSection> before = settings.homeOrder();
    // These are a target before the list, a target one past its last position, a move onto itself
    // and a source before the list. Each has to leave the whole order as it was, not only its
    // first three entries.
    for (const auto& [from, to] : {std::pair{0, -1}, std::pair{0, int(before.size())}, std::pair{2, 2}, std::pair{-1, 0}}) {
        runTask(moveSection(*home, settings, from, to));
        EXPECT_EQ(settings.homeOrder(), before) << from << " to " << to;
    }
    // The flush has to come before the file is opened again. A second Preferences on the same path
    // and fresh settings then show that the order reached the disk and did not just stay in
    // memory.
    world.flush();
    Preferences reopened(world.support.filePath(QStringLiteral("preferences.json")));
    AppSettings again;
    again.load(reopened);
    EXPECT_EQ(again.homeOrder(), before);
}

TEST(SectionsPicker, theLinesFollowTheOrderAndASwitchedOffLineStaysInItsPlace) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const QList<SettingPageDef> pages = settingsPages(world.context());
    const std::shared_ptr<const SectionsPickerDef> nav = pickerOf(pages, "nav.sections");
    ASSERT_TRUE(nav);
    QList<SectionLine> lines = sectionLines(*nav, settings);
    // Comparing with the full set of sections means that a new one has to get a line too.
    ASSERT_EQ(lines.size(), allOf<NavSection>().size());
    EXPECT_EQ(lines.first().label, QStringLiteral("Home"));
    // value_or turns a missing description into an empty string, so the check fails in the
    // ordinary way and no empty optional is read.
    EXPECT_EQ(lines.first().desc.value_or(QString()), QStringLiteral("Only while Home has a section on."));
    EXPECT_FALSE(lines[1].desc);
    EXPECT_EQ(lines[1].switchLabel, QStringLiteral("Show Albums in the sidebar"));
    // "Move up" only below the first line, "Move down" only above the last.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, i == 0);
        EXPECT_EQ(lines[i].canMoveUp, i > 0);
        EXPECT_EQ(lines[i].canMoveDown, i + 1 < lines.size());
    }

    const QStringList order = labelsOf(lines);
    runTask(settings.setNavShown(NavSection::genres, false));
    // The lines are a snapshot, so they are fetched again after the switch. The Genres line can
    // then be found by its old index, since the labels have just been shown to keep their order.
    lines = sectionLines(*nav, settings);
    EXPECT_EQ(labelsOf(lines), order);
    EXPECT_FALSE(lines[order.indexOf(QStringLiteral("Genres"))].on);

    const std::shared_ptr<const SectionsPickerDef> home = pickerOf(pages, "home.sections");
    // The two pickers word their switches differently: "on Home" here, "in the sidebar" for the
    // navigation sections above.
    EXPECT_EQ(sectionLines(*home, settings).first().switchLabel, QStringLiteral("Show Shuffle collection on Home"));
}

namespace {

// Leaving out the detail gives nullopt, which is not the same as a detail that is present but
// empty. The table of lines below passes both, and each has to give the bare kind with no
// separator after it.
OffItem offItem(ks::ItemKind kind, const QString& id, const QString& name, std::optional<QString> detail = std::nullopt) {
    OffItem item;
    item.kind = kind;
    item.id = id;
    item.name = name;
    item.detail = std::move(detail);
    return item;
}

QStringList namesOf(const QList<OffItem>& items) {
    QStringList names;
    for (const OffItem& item : items) names.append(item.name);
    return names;
}

} // namespace

TEST(TurnedOffPanel, artistsComeFirstThenAlbumsThenTracksEachByName) {
    // The kind has to outweigh the name: Zed comes first as the only artist, and Aria comes last
    // as a track although its name sorts before beta. The albums are given in reverse, so keeping
    // the input order would fail.
    const QList<OffItem> items{offItem(ks::ItemKind::album, QStringLiteral("s~b"), QStringLiteral("beta")),
                               offItem(ks::ItemKind::track, QStringLiteral("s~t"), QStringLiteral("Aria")),
                               offItem(ks::ItemKind::album, QStringLiteral("s~a"), QStringLiteral("Alpha")),
                               offItem(ks::ItemKind::artist, QStringLiteral("s~z"), QStringLiteral("Zed"))};
    EXPECT_EQ(namesOf(sortedOffItems(items)),
              (QStringList{QStringLiteral("Zed"), QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Aria")}));

    struct Case {
        OffItem item;
        QString line;
    };
    const Case cases[] = {
        {offItem(ks::ItemKind::artist, QStringLiteral("s~1"), QStringLiteral("Zed")), QStringLiteral("Artist")},
        {offItem(ks::ItemKind::album, QStringLiteral("s~2"), QStringLiteral("Alpha"), QString()), QStringLiteral("Album")},
        {offItem(ks::ItemKind::track, QStringLiteral("s~3"), QStringLiteral("Aria"), QStringLiteral("Cy Moor \u00B7 Tidewater")),
         QStringLiteral("Track \u00B7 Cy Moor \u00B7 Tidewater")},
    };
    for (const Case& c : cases) EXPECT_EQ(offItemLine(c.item), c.line) << c.item.name.toStdString();
}

TEST(TurnedOffPanel, turningAnItemOnTakesItOutOfTheStoreAndThePanel) {
    kstest::SettingsWorld world;
    TurnedOff store(world.preferences.get());
    // The item ids used below start with "s~", and "s" is the source registered here, before
    // anything is turned off.
    SourceIds sources;
    sources[QStringLiteral("s")] = QStringLiteral("plex:m1");
    store.useBackend(sources, false);
    store.set({offItem(ks::ItemKind::album, QStringLiteral("s~b"), QStringLiteral("beta")),
               offItem(ks::ItemKind::artist, QStringLiteral("s~z"), QStringLiteral("Zed"))},
              true);
    TurnedOffPanelModel panel;
    panel.setStore(&store);
    // The signals are counted, but only a minimum is checked later, so the panel may announce one
    // change more than once.
    int told = 0;
    QObject::connect(&panel, &TurnedOffPanelModel::changed, [&] { ++told; });
    ASSERT_EQ(panel.items().size(), 2);
    EXPECT_EQ(panel.items().first().toMap().value(QStringLiteral("name")), QStringLiteral("Zed"));
    EXPECT_EQ(panel.items().first().toMap().value(QStringLiteral("icon")), QStringLiteral("person"));

    // The index counts the panel's sorted lines, not the order in which the items were stored: 0
    // is Zed, the artist, which was passed second.
    panel.turnOn(0);
    EXPECT_FALSE(store.isOff(ks::ItemKind::artist, QStringLiteral("s~z")));
    EXPECT_TRUE(store.isOff(ks::ItemKind::album, QStringLiteral("s~b")));
    EXPECT_GE(told, 1);
    ASSERT_EQ(panel.items().size(), 1);
    EXPECT_EQ(panel.items().first().toMap().value(QStringLiteral("name")), QStringLiteral("beta"));
    // With one line left, 5 is out of range and has to be ignored; the count shows that beta is
    // still turned off.
    panel.turnOn(5); // no such line
    EXPECT_EQ(store.count(), 1);
}
