// The presets card's state over a real presets library on a temporary folder and real settings:
// its lists, search, tabs, scrolling to the current preset, the selection under plain, Ctrl and
// Shift clicks, the rows' star and menu, Escape, and the presets folder handed to the desktop.

#include "app/visualizer/panel/presets_card.h"
#include "platform/url_opener.h"
#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using kstest::runUntil;

namespace {

// Drives the presets card's state object directly, with no QML. The fixture writes small preset
// files into the world's folder, loads the library, hands it to the card and waits until the card
// is ready. The tests then tap rows, search and change tabs, and read the outcome from the row
// model, the settings and the library's current preset. Card, library and settings share one
// world, so a test can replace the card to drop its selection while the library keeps its current
// preset. Changes that land later, such as favorites and hidden presets, are polled for with
// runUntil.
class RecordingOpener final : public platform::UrlOpener {
public:
    // Reports success without opening anything, so the card behaves as after a real opening and
    // the address can be compared afterwards.
    bool open(const QUrl& address) override {
        opened.append(address);
        return true;
    }
    QList<QUrl> opened;
};

class PresetsCard : public ::testing::Test {
protected:
    // Presets at the given relative names, in the folder of the world, then the card over them.
    void open(const QStringList& relatives, const QString& savedTab = QString()) {
        // The files and the saved tab are in place before load() and before the card is made, so
        // neither starts from an older state.
        for (const QString& relative : relatives) kstest::writeFile(world->file(relative), "[preset00]\nzoom=1\n");
        // Only a null string means that no tab is saved; an empty but non-null one would still be
        // written.
        if (!savedTab.isNull()) kstest::runTask(world->settings->setMilkdropPresetsTab(savedTab));
        world->load();
        card = std::make_unique<app::MilkdropPresetsPanelState>();
        card->useOpener(&opener);
        card->setPresets(world->presets.get());
        // A failed ASSERT leaves only open(), which must therefore return void; the calling test
        // goes on with the failure recorded.
        ASSERT_TRUE(runUntil([&] { return card->ready(); }));
    }
    QStringList shownNames() const {
        QStringList names;
        for (const auto& row : rows().rows()) names.append(row.line.preset.name());
        return names;
    }
    // Names come in row order, not click order, so clicks on E, A and C are still compared as A,
    // C, E.
    QStringList selectedNames() const {
        QStringList names;
        for (const auto& row : rows().rows())
            if (row.selected) names.append(row.line.preset.name());
        return names;
    }
    const app::PresetRows& rows() const { return *qobject_cast<app::PresetRows*>(card->rows()); }
    // Finds the first row with this display name, or -1 when the tab or the search leaves it out.
    // An index holds only until the list changes, so the tests look it up again for each tap.
    int rowOf(const QString& name) const {
        const auto& all = rows().rows();
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all.at(i).line.preset.name() == name) return int(i);
        return -1;
    }
    QString currentName() const { return world->presets->currentName(); }
    // The four-digit padding makes name order equal number order: 7 gives p0007.milk and 10 gives
    // p0010.milk, while unpadded p10 would sort before p7.
    static QStringList numbered(int count, const QString& folder = QString()) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append((folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("p%1.milk").arg(i, 4, 10, QLatin1Char('0')));
        return names;
    }

    // Members are destroyed in reverse order, so the card goes first, while the library and the
    // opener it has pointers to still exist.
    std::unique_ptr<kstest::PresetWorld> world = std::make_unique<kstest::PresetWorld>();
    RecordingOpener opener;
    std::unique_ptr<app::MilkdropPresetsPanelState> card;
};

TEST_F(PresetsCard, TheSearchIsTrimmedAndCaselessAndMatchesNamesAndFolderPaths) {
    open({QStringLiteral("Milky Way.milk"), QStringLiteral("Geiss/Milk Sky/Drift.milk"), QStringLiteral("Other/Rain.milk"),
          QStringLiteral("Plain.milk")});
    EXPECT_EQ(card->countText(), QStringLiteral("4"));
    card->setSearch(QStringLiteral(" MILK "));
    // Drift matches only through its folder, Milk Sky. All four files end in .milk, so the absence
    // of Rain and Plain shows that the extension is not searched.
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Drift"), QStringLiteral("Milky Way")}));
    // The header's count is the library's, whatever the search.
    EXPECT_EQ(card->countText(), QStringLiteral("4"));
    card->setSearch(QStringLiteral("  nowhere "));
    EXPECT_TRUE(shownNames().isEmpty());
    // The same one line in every tab, never the tab's own message.
    for (const char* tab : {"all", "favorites", "hidden"}) {
        card->show(QString::fromLatin1(tab));
        // The line quotes the search after trimming but otherwise as typed.
        EXPECT_EQ(card->nothingLine(), QStringLiteral("Nothing matches “nowhere”")) << tab;
        EXPECT_TRUE(card->emptyTitle().isEmpty()) << tab;
    }
    // The loop ended on the hidden tab, so clearing the search brings back that tab's own message.
    card->setSearch(QString());
    EXPECT_EQ(card->emptyTitle(), QStringLiteral("Nothing hidden"));
    EXPECT_EQ(card->emptyLine(), QStringLiteral("A hidden preset is left out of the rotation, and kept here."));
    card->show(QStringLiteral("favorites"));
    EXPECT_EQ(card->emptyTitle(), QStringLiteral("No favorites yet"));
    EXPECT_EQ(card->emptyLine(), QStringLiteral("Star a preset to find it here."));
    // Importing, the header shows no count.
    card->setImporting(true);
    EXPECT_EQ(card->title(), QStringLiteral("Add presets"));
    EXPECT_TRUE(card->countText().isEmpty());
}

TEST_F(PresetsCard, TheListOpensThreeRowsAboveTheCurrentPresetAndATabChangeIsSaved) {
    // The start lies three rows above the current one and never below zero. Index 9 gives 9 - 3 =
    // 6 rows, and 264 / 6 makes 44 a row; indexes 0, 2 and 3 all give 0.
    const struct {
        int current;
        double scroll;
    } cases[] = {{0, 0}, {2, 0}, {3, 0}, {9, 264}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // The old card points into the old world's library, so it has to go before that world is
        // replaced.
        card.reset();
        world = std::make_unique<kstest::PresetWorld>();
        open(numbered(20));
        world->presets->select(world->presets->all().at(c.current));
        // The card from open() was given the library before select(). A new one works out its
        // start with the preset already chosen, and needs no wait because the library is loaded.
        card = std::make_unique<app::MilkdropPresetsPanelState>();
        card->setPresets(world->presets.get());
        EXPECT_EQ(card->startScroll(), c.scroll);
    }
    card->show(QStringLiteral("favorites"));
    EXPECT_EQ(world->settings->milkdropPresetsTab(), QStringLiteral("favorites"));
    EXPECT_EQ(card->shown(), QStringLiteral("favorites"));
}

TEST_F(PresetsCard, AnUnknownSavedTabOpensAll) {
    // No tab is called "starred", so the saved value cannot be used as it is.
    open({QStringLiteral("A.milk")}, QStringLiteral("starred"));
    EXPECT_EQ(card->shown(), QStringLiteral("all"));
}

TEST_F(PresetsCard, ClicksWithCtrlAndShiftSelectAsTheTableSays) {
    open({QStringLiteral("A.milk"), QStringLiteral("B.milk"), QStringLiteral("C.milk"), QStringLiteral("D.milk"),
          QStringLiteral("E.milk")});
    const int none = 0, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Click {
        const char* name;
        int keys;
    };
    // An empty shown means that the current preset must stay what it was before the clicks. In the
    // last case A is the anchor, being the latest Ctrl click, so C adds A to C while E stays
    // selected.
    const struct {
        const char* what;
        QList<Click> clicks;
        QStringList selected;
        QString shown;
    } cases[] = {
        {"a plain click shows the preset and selects nothing", {{"B", none}}, {}, "B"},
        {"a plain click on a selected preset empties the selection", {{"A", ctrl}, {"B", ctrl}, {"B", none}}, {}, "B"},
        {"Ctrl with no anchor selects the clicked preset", {{"C", ctrl}}, {"C"}, ""},
        {"Ctrl on the only selected preset empties the selection", {{"C", ctrl}, {"C", ctrl}}, {}, ""},
        {"a plain click then Ctrl selects both and keeps the first shown", {{"A", none}, {"C", ctrl}}, {"A", "C"}, "A"},
        {"Shift with no anchor selects the clicked preset", {{"D", shift}}, {"D"}, ""},
        {"a second Shift click selects the range", {{"B", shift}, {"D", shift}}, {"B", "C", "D"}, ""},
        {"Shift replaces the selection", {{"A", ctrl}, {"C", shift}}, {"A", "B", "C"}, ""},
        {"Ctrl and Shift add the range", {{"E", ctrl}, {"A", ctrl}, {"C", ctrl | shift}}, {"A", "B", "C", "E"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new card starts with no selection and no anchor. The world is shared by all cases, so
        // the current preset carries over, which is why it is read before the clicks.
        card = std::make_unique<app::MilkdropPresetsPanelState>();
        card->setPresets(world->presets.get());
        const QString before = currentName();
        for (const Click& click : c.clicks) card->tap(rowOf(QString::fromLatin1(click.name)), click.keys);
        EXPECT_EQ(selectedNames(), c.selected);
        EXPECT_EQ(currentName(), c.shown.isEmpty() ? before : c.shown);
    }

    // Shift after a search has hidden the anchor selects the clicked preset, the new anchor.
    card = std::make_unique<app::MilkdropPresetsPanelState>();
    card->setPresets(world->presets.get());
    card->tap(rowOf(QStringLiteral("A")), ctrl);
    // Only D contains the letter, so the anchor A has no row left to measure a range from.
    card->setSearch(QStringLiteral("d"));
    EXPECT_TRUE(selectedNames().isEmpty()); // what the search hides leaves the selection
    card->tap(rowOf(QStringLiteral("D")), shift);
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("D")});
    card->setSearch(QString());
    // The anchor D lies below B, so this range runs upwards.
    card->tap(rowOf(QStringLiteral("B")), shift);
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

TEST_F(PresetsCard, TheRowsActOnTheSelectionOnlyFromInsideItAndEscapeClearsItFirst) {
    open({QStringLiteral("A.milk"), QStringLiteral("B.milk"), QStringLiteral("C.milk"), QStringLiteral("D.milk")});
    for (const char* name : {"A", "B", "C"}) card->tap(rowOf(QString::fromLatin1(name)), Qt::ControlModifier);
    // The star of a row outside the selection: that row alone, the selection kept.
    card->setFavorite(rowOf(QStringLiteral("D")), true);
    // The favorite reaches the settings later than the call, so it is waited for. The list holds
    // relative file names with their extension, not display names.
    ASSERT_TRUE(runUntil([&] { return world->settings->milkdropFavorites().size() == 1; }));
    EXPECT_EQ(world->settings->milkdropFavorites(), QStringList{QStringLiteral("D.milk")});
    EXPECT_EQ(card->selectedCount(), 3);
    // The menu of a row inside it: a header, and every target.
    const QList<app::FxMenuEntry> entries = card->menuEntries(rowOf(QStringLiteral("B")));
    // An ASSERT, since the lines below index all three entries.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].header);
    EXPECT_EQ(entries[0].label, QStringLiteral("3 presets"));
    EXPECT_EQ(entries[1].label, QStringLiteral("Add to favorites"));
    EXPECT_EQ(entries[2].label, QStringLiteral("Hide from the rotation"));
    // Runs the entry's action as choosing it would; the three hidden presets show that it covers
    // the whole selection.
    entries[2].onTap();
    ASSERT_TRUE(runUntil([&] { return world->settings->milkdropHidden().size() == 3; }));
    // The menu of one preset has no header.
    const QList<app::FxMenuEntry> single = card->menuEntries(rowOf(QStringLiteral("D")));
    EXPECT_FALSE(single[0].header);
    // D was starred above, so its entry now offers the opposite.
    EXPECT_EQ(single[0].label, QStringLiteral("Remove from favorites"));
    EXPECT_EQ(card->selectedCount(), 0); // opened outside the selection

    for (const char* name : {"A", "B", "C"}) card->tap(rowOf(QString::fromLatin1(name)), Qt::ControlModifier);
    // False means that Escape was used up on emptying the selection; true means that there was
    // nothing left to empty.
    EXPECT_FALSE(card->escape());
    EXPECT_EQ(card->selectedCount(), 0);
    EXPECT_TRUE(card->escape());
}

TEST_F(PresetsCard, AThousandsHeaderForABigSelection) {
    open(numbered(1200, QStringLiteral("Pack")));
    // A plain click selects nothing but sets the anchor at row 0. The Shift click then takes both
    // ends: 1199 - 0 + 1 = 1200.
    card->tap(0, Qt::NoModifier);
    card->tap(1199, Qt::ShiftModifier);
    EXPECT_EQ(card->selectedCount(), 1200);
    EXPECT_EQ(card->countText(), QStringLiteral("1,200"));
    EXPECT_EQ(card->menuEntries(5).at(0).label, QStringLiteral("1,200 presets"));
    // Each row shows the folder it lies in.
    EXPECT_EQ(rows().data(rows().index(5), app::PresetRows::groupRole).toString(), QStringLiteral("Pack"));
}

TEST_F(PresetsCard, ThePresetsFolderGoesToTheDesktopAsItsAddress) {
    open({QStringLiteral("A.milk")});
    card->reveal();
    ASSERT_EQ(opener.opened.size(), 1);
    // The address must be a file URL; a bare path turned into a QUrl would have no scheme and fail
    // the isLocalFile() check.
    EXPECT_EQ(opener.opened.at(0), QUrl::fromLocalFile(world->folder));
    EXPECT_TRUE(opener.opened.at(0).isLocalFile());
}

} // namespace
