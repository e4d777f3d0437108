// The rules of the shared track lists over a real player, combined library and stores: an album's
// disc and work headings and where its rows lie, the list's keys, a row's menu and an inactive
// row, a heading's play and the column headings' sort cycle.
#include "app/ui/library/album/album_track_layout.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_keys.h"
#include "app/ui/library/track_lists/track_list_model.h"
#include "app/ui/library/track_lists/track_menus.h"
#include "app/ui/library/listings/track_tile.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/menu_labels.h"

using namespace app;
using kstest::menuLabels;

namespace {

ks::Track onDisc(const QString& title, std::optional<qint64> disc, std::optional<QString> subtitle = std::nullopt,
                 std::optional<QString> work = std::nullopt) {
    static int made = 0;
    ks::Track t;
    t.id = QStringLiteral("f~d%1").arg(++made);
    t.title = title;
    t.discNumber = disc;
    t.discSubtitle = std::move(subtitle);
    t.work = std::move(work);
    t.duration = std::chrono::seconds(60);
    return t;
}

// The album's list as lines: "# <heading>" for a heading, else the row's title.
QStringList linesOf(const QList<ks::Track>& shown) {
    const AlbumTrackLayout laid = AlbumTrackLayout::of(shown, false);
    QStringList lines;
    for (qsizetype row = 0; row < laid.rowCount(shown.size()); ++row) {
        const AlbumTrackLayout::Entry entry = laid.entryAt(row);
        if (!entry.isRow()) lines << QStringLiteral("# ") + laid.headingText(entry);
        else lines << laid.titleFor(shown, entry.track).value_or(shown[entry.track].title);
    }
    return lines;
}

TEST(AlbumTracksLayout, headingsStandAboveTheFirstTrackOfEachDiscAndWork) {
    struct Case {
        const char* name;
        QList<ks::Track> tracks;
        QStringList lines;
    };
    const Case cases[] = {
        {"two discs without works",
         {onDisc("Intro", 1), onDisc("Song", 1), onDisc("Reprise", 2), onDisc("Outro", 2)},
         {"# Disc 1", "Intro", "Song", "# Disc 2", "Reprise", "Outro"}},
        {"one disc without a subtitle", {onDisc("Intro", 1), onDisc("Song", 1)}, {"Intro", "Song"}},
        {"one disc with a subtitle", {onDisc("Intro", 1, "Live"), onDisc("Song", 1, "Live")},
         {"# Disc 1 · Live", "Intro", "Song"}},
        {"discs running 1, 2, 1", {onDisc("A", 1), onDisc("B", 2), onDisc("C", 1)}, {"A", "B", "C"}},
        {"a work from the titles",
         {onDisc("Symphony No. 5: I. Allegro", 1), onDisc("Symphony No. 5: II. Andante", 1)},
         {"# Symphony No. 5", "I. Allegro", "II. Andante"}},
        {"a work of one track", {onDisc("Suite: Prelude", 1), onDisc("Song", 1)}, {"Suite: Prelude", "Song"}},
        {"a disc and a work starting together",
         {onDisc("Concerto: I. Allegro", 1, std::nullopt, "Concerto"), onDisc("Concerto: II. Largo", 1, std::nullopt, "Concerto"),
          onDisc("Encore", 2)},
         {"# Disc 1", "# Concerto", "I. Allegro", "II. Largo", "# Disc 2", "Encore"}},
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.tracks), c.lines) << c.name;
}

TEST(AlbumTracksLayout, aRowLiesBelowEveryRowAndHeadingBeforeIt) {
    QList<ks::Track> shown;
    for (int i = 1; i <= 5; ++i) shown << onDisc(QStringLiteral("Quartet: Movement %1").arg(i), 1, std::nullopt, "Quartet");
    shown << onDisc("Bonus", 2);
    const AlbumTrackLayout laid = AlbumTrackLayout::of(shown, false);
    ASSERT_EQ(laid.works.size(), 1);
    ASSERT_EQ(laid.discs.size(), 2);
    EXPECT_EQ(laid.offsetOf(0), 100); // 0 × 46 + a disc's and a work's heading
    EXPECT_EQ(laid.offsetOf(3), 238); // the fourth track of the same disc and work
    EXPECT_EQ(laid.offsetOf(5), 5 * 46 + 3 * 50);
    // A plain list is rows only.
    const AlbumTrackLayout flat = AlbumTrackLayout::of(shown, true);
    EXPECT_TRUE(flat.plain());
    EXPECT_EQ(flat.offsetOf(3), 138);
    EXPECT_EQ(flat.rowCount(shown.size()), 6);
}

TEST(WorkHeadingTotal, standsUnderTheDurationColumnAndGoesWithIt) {
    const QList<TrackColumn> shown = {TrackColumn::title, TrackColumn::album, TrackColumn::duration};
    const std::optional<double> at = WorkHeading::timeAt(shown, 800);
    ASSERT_TRUE(at.has_value());
    // The flexible columns share what the fixed ones leave.
    const double fixed = 80 + *trackColumnSpace(TrackColumn::duration).width;
    const double unit = (800 - fixed) / (trackColumnSpace(TrackColumn::title).flex + trackColumnSpace(TrackColumn::album).flex);
    EXPECT_DOUBLE_EQ(*at, 44 + unit * (trackColumnSpace(TrackColumn::title).flex + trackColumnSpace(TrackColumn::album).flex));
    EXPECT_FALSE(WorkHeading::timeAt({TrackColumn::title, TrackColumn::album}, 800).has_value());
    // Narrower than the fixed columns: the flexible ones take nothing.
    EXPECT_DOUBLE_EQ(*WorkHeading::timeAt(shown, 10), 44);
}

class TrackListTest : public kstest::LibraryTest {
protected:
    // Six folder tracks of album a1, the list showing them with each row playing from itself.
    void SetUp() override {
        LibraryTest::SetUp();
        for (int i = 1; i <= 6; ++i) shown_ << folderTrack(QStringLiteral("t%1").arg(i));
        list_ = std::make_unique<TrackListModel>(context());
    }
    void TearDown() override {
        list_.reset();
        LibraryTest::TearDown();
    }
    void showAll(AlbumTrackLayout layout = {}, QSet<qsizetype> inactive = {}) {
        list_->show(
            shown_,
            [this, inactive](qsizetype index, const std::optional<QString>& title) {
                TrackTileInputs tile;
                tile.track = shown_.at(index);
                tile.title = title;
                tile.number = index + 1;
                tile.active = !inactive.contains(index);
                tile.onPlay = [this, index] { ++plays_[index]; };
                if (!tile.active) {
                    FxMenuEntry remove;
                    remove.label = QStringLiteral("Remove from playlist");
                    remove.onTap = [] {};
                    tile.extraEntries = {remove};
                }
                return tile;
            },
            std::move(layout), QStringLiteral("Album a1"));
    }
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        return list_->key(key, int(modifiers), repeat);
    }
    QStringList selectedRaw() const {
        QStringList raw;
        for (const ks::Track& t : list_->selectedTracks()) raw << CombinedBackend::raw(t.id);
        return raw;
    }
    double ratingOf(int index) const { return ratings_.ratingOf(shown_[index].id); }

    QList<ks::Track> shown_;
    std::unique_ptr<TrackListModel> list_;
    QHash<qsizetype, int> plays_;
};

TEST_F(TrackListTest, aClickThenAShiftClickSelectsARangeThatEnterPlays) {
    showAll();
    int changes = 0;
    list_->onSelectionChanged = [&changes] { ++changes; };
    list_->select(0, false, false);
    list_->select(3, false, true);
    EXPECT_EQ(selectedRaw(), (QStringList{"t1", "t2", "t3", "t4"}));
    EXPECT_EQ(list_->selectedCount(), 4);
    EXPECT_EQ(changes, 2);
    // Several selected: Enter runs the selection menu's Play, not the first row's.
    EXPECT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(kstest::runUntil([&] { return queueIds().size() == 4; }));
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2", "t3", "t4"}));
    EXPECT_TRUE(playsFrom(0));
    EXPECT_TRUE(plays_.isEmpty());
    // Ctrl-click takes one out again.
    list_->select(1, true, false);
    EXPECT_EQ(selectedRaw(), (QStringList{"t1", "t3", "t4"}));
}

TEST_F(TrackListTest, enterOnOneSelectedRowPlaysThatRow) {
    showAll();
    list_->select(2, false, false);
    EXPECT_TRUE(press(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(plays_.value(2), 1);
    // A held key does not run it again.
    EXPECT_TRUE(press(Qt::Key_Return, Qt::NoModifier, true));
    EXPECT_EQ(plays_.value(2), 1);
}

TEST_F(TrackListTest, lGivesFiveStarsToAllWhenOneIsBelowAndASecondLClearsThem) {
    showAll();
    run(ratings_.set(*combined_, shown_[0].id, 10));
    list_->select(0, false, false);
    list_->select(2, false, true);
    EXPECT_TRUE(press(Qt::Key_L));
    ASSERT_TRUE(kstest::runUntil([&] { return ratingOf(1) == 10 && ratingOf(2) == 10; }));
    EXPECT_EQ(ratingOf(0), 10);
    EXPECT_EQ(ratingOf(3), 0);
    EXPECT_TRUE(press(Qt::Key_L, Qt::NoModifier, true)); // held: taken, nothing more
    EXPECT_TRUE(press(Qt::Key_L));
    ASSERT_TRUE(kstest::runUntil([&] { return ratingOf(0) == 0 && ratingOf(1) == 0 && ratingOf(2) == 0; }));
}

TEST_F(TrackListTest, ctrlASelectsEveryTrackAndKeysWithoutASelectionGoOnToThePage) {
    showAll();
    EXPECT_FALSE(press(Qt::Key_L));
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_FALSE(press(Qt::Key_E));
    int changes = 0;
    list_->onSelectionChanged = [&changes] { ++changes; };
    EXPECT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(list_->selectedCount(), 6);
    EXPECT_EQ(changes, 1);
    // A key no menu entry has is not taken.
    EXPECT_FALSE(press(Qt::Key_Z));

    // On an empty list Ctrl+A selects nothing and still reports the change.
    TrackListModel empty(context());
    empty.show({}, {});
    int emptyChanges = 0;
    empty.onSelectionChanged = [&emptyChanges] { ++emptyChanges; };
    EXPECT_TRUE(empty.key(Qt::Key_A, Qt::ControlModifier, false));
    EXPECT_EQ(empty.selectedCount(), 0);
    EXPECT_EQ(emptyChanges, 1);
}

TEST_F(TrackListTest, aRowsMenuIsTheSelectionMenuOnlyWhenItBelongsToAMultiSelection) {
    showAll();
    list_->select(0, false, false);
    list_->select(2, false, true);
    const QStringList selectionMenu = menuLabels(list_->menuOf(1));
    const QStringList trackMenu = menuLabels(list_->menuOf(4));
    EXPECT_NE(selectionMenu, trackMenu);
    EXPECT_EQ(selectionMenu, menuLabels(selectionMenuFor(context(), list_->selectedTracks(), {}, {})));
    // A right click on an unselected row first selects it alone (the row does that through a
    // plain select), then its menu is the track's own.
    list_->select(4, false, false);
    EXPECT_EQ(selectedRaw(), (QStringList{"t5"}));
    EXPECT_EQ(menuLabels(list_->menuOf(4)), trackMenu);
    EXPECT_TRUE(list_->hasMenu(4));
}

TEST_F(TrackListTest, anInactiveRowIsNotSelectedPlayedOrDraggedAndOffersOnlyItsExtraEntries) {
    showAll({}, {1});
    list_->select(1, false, false);
    EXPECT_EQ(list_->selectedCount(), 0);
    list_->play(1);
    EXPECT_TRUE(plays_.isEmpty());
    EXPECT_EQ(list_->dragPayload(1), nullptr);
    EXPECT_EQ(menuLabels(list_->menuOf(1)), (QStringList{"Remove from playlist"}));
    const QModelIndex row = list_->index(1);
    EXPECT_FALSE(list_->data(row, TrackListModel::activeRole).toBool());
    EXPECT_FALSE(list_->data(row, TrackListModel::selectedRole).toBool());
    EXPECT_TRUE(list_->data(row, TrackListModel::menuButtonRole).toBool());
    // Ctrl+A leaves it out of what plays and is dragged.
    EXPECT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    EXPECT_FALSE(list_->data(row, TrackListModel::selectedRole).toBool());
    // An active row plays on click.
    list_->play(0);
    EXPECT_EQ(plays_.value(0), 1);
}

// A page's listing can hold 100,000 tracks: the list reads the page's own copy and never makes
// one of its own, whether it indexes, selects, rates, drags or opens a menu.
TEST_F(TrackListTest, theListSharesThePagesTracksWhateverItIsAsked) {
    showAll();
    // Held here as the page holds it: a list that wrote to its tracks would copy them all.
    const QList<ks::Track> held = list_->tracks();
    ASSERT_TRUE(kstest::runUntil([&] { return list_->indexed(); }));
    list_->select(0, false, false);
    list_->rate(1, 8);
    delete list_->dragPayload(2);
    delete list_->cardPayload(3);
    list_->cardMenu(4);
    EXPECT_EQ(list_->tracks().constData(), held.constData());
}

TEST_F(TrackListTest, aHeadingPlaysOnlyTheTracksUnderItNamedByItsText) {
    for (int i = 0; i < 6; ++i) shown_[i].discNumber = i < 3 ? 1 : 2;
    showAll(AlbumTrackLayout::of(shown_, false));
    ASSERT_EQ(list_->rowCount(), 8);
    EXPECT_EQ(list_->data(list_->index(0), TrackListModel::kindRole).toString(), QStringLiteral("disc"));
    EXPECT_EQ(list_->data(list_->index(4), TrackListModel::headingRole).toString(), QStringLiteral("Disc 2"));
    EXPECT_EQ(list_->data(list_->index(4), TrackListModel::totalRole).toString(), QStringLiteral("1:00"));
    EXPECT_EQ(list_->data(list_->index(5), TrackListModel::trackIdRole).toString(), shown_[3].id);
    EXPECT_EQ(list_->rowsHeight(), 6 * 46 + 2 * 50);
    ASSERT_TRUE(kstest::runUntil([&] { return list_->indexed(); }));
    EXPECT_EQ(list_->offsetOf(shown_[3].id), 3 * 46 + 2 * 50);

    list_->playHeading(4);
    ASSERT_TRUE(kstest::runUntil([&] { return queueIds().size() == 3; }));
    EXPECT_EQ(queueIds(), (QStringList{"t4", "t5", "t6"}));
    EXPECT_TRUE(playsFrom(0));
    EXPECT_EQ(service().contextLabel(), QStringLiteral("Disc 2"));
    EXPECT_EQ(menuLabels(list_->headingEntries(0)).first(), QStringLiteral("Play | ↵"));
    EXPECT_TRUE(list_->headingEntries(1).isEmpty()); // a track row has no heading menu
}

TEST_F(TrackListTest, theRowsFollowTheRatingsTheTurnedOffItemsAndThePlayer) {
    showAll();
    int changed = 0;
    QObject::connect(list_.get(), &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    run(ratings_.set(*combined_, shown_[2].id, 6));
    EXPECT_GT(changed, 0);
    EXPECT_EQ(list_->data(list_->index(2), TrackListModel::ratingRole).toDouble(), 6);
    run(service().playPicked(combined_.get(), shown_, QStringLiteral("Album a1"), 1));
    ASSERT_TRUE(kstest::runUntil([&] { return list_->data(list_->index(1), TrackListModel::currentRole).toBool(); }));
    EXPECT_TRUE(playsFrom(1));
    EXPECT_FALSE(list_->data(list_->index(0), TrackListModel::currentRole).toBool());
    // The folder's and the server's libraries: the rows show their library's dot.
    EXPECT_NE(list_->data(list_->index(0), TrackListModel::libraryColourRole).value<QColor>(), QColor(Qt::transparent));
}

TEST_F(TrackListTest, aColumnHeadingSortsUpThenDownThenBackToThePagesOrder) {
    TrackHeaderModel header(&settings_, combined_.get());
    ASSERT_TRUE(header.columns().contains(QStringLiteral("duration")));
    QStringList steps;
    for (int i = 0; i < 3; ++i) {
        const QVariantMap next = header.next(QStringLiteral("duration"));
        steps << next.value(QStringLiteral("column")).toString() + QStringLiteral(" ") +
                     (next.value(QStringLiteral("ascending")).toBool() ? QStringLiteral("up") : QStringLiteral("down"));
        header.setSort(TrackHeaderModel::fromMap(next));
    }
    EXPECT_EQ(steps, (QStringList{"duration up", "duration down", " up"}));
}

} // namespace
