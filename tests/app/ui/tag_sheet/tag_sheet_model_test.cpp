// The tag sheet's model: puts and their refusals, normalising, problems, the undo history,
// selection, sorting, the grouped writes and the commit after a save.
#include "app/ui/tag_sheet/tag_sheet_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using app::SheetColumn;
using app::SheetRow;
using app::TagSheetModel;
using ks::MetadataField;
using ks::MetadataValue;

// Gathers the metadata field behind each sheet column, so a model given this set can edit every
// column that has one. A column whose info has no field adds nothing.
ks::MetadataFieldSet everyField() {
    ks::MetadataFieldSet fields;
    for (SheetColumn column : app::allColumns())
        if (const auto field = app::columnInfo(column).field) fields.insert(*field);
    return fields;
}

// Builds a row as if just loaded. The one library string fills both parts of the row's library.
// The row's own editable set is left unset, so the sheet-wide set decides, and its genres list
// stays empty unless a test fills it.
SheetRow rowOf(const QString& id, QHash<SheetColumn, QString> loaded, const QString& library = QStringLiteral("L1")) {
    SheetRow row;
    row.id = id;
    row.library = {library, library};
    row.file = QStringLiteral("/music/%1.flac").arg(id);
    row.loaded = std::move(loaded);
    return row;
}

// Five tracks of one album with titles, numbers and a year.
QList<SheetRow> album() {
    // Genre, composer, BPM and original year are not loaded, so tests that type into those columns
    // start from an empty cell. Titles and track numbers differ per row while album, artist and
    // year are shared, which gives the grouping tests both kinds of value.
    QList<SheetRow> rows;
    for (int i = 1; i <= 5; ++i)
        rows.append(rowOf(QStringLiteral("t%1").arg(i),
                          {{SheetColumn::title, QStringLiteral("Song %1").arg(i)},
                           {SheetColumn::artist, QStringLiteral("Ann")},
                           {SheetColumn::albumArtist, QStringLiteral("Ann")},
                           {SheetColumn::album, QStringLiteral("Night")},
                           {SheetColumn::track, QString::number(i)},
                           {SheetColumn::disc, QStringLiteral("1")},
                           {SheetColumn::year, QStringLiteral("1999")}}));
    return rows;
}

// The last argument of the model is the saved column choice. Passing none gives the sheet its
// default columns; tests that need a saved choice build the model themselves.
std::unique_ptr<TagSheetModel> modelOf(QList<SheetRow> rows, bool books = false,
                                       ks::MetadataFieldSet editable = everyField()) {
    return std::make_unique<TagSheetModel>(books, std::move(editable), std::move(rows), std::nullopt);
}

// Runs each put against a fresh model, so that one case's pending edit or message can't leak into
// the next. A refused put must leave the cell as it was and explain itself, while a put that
// normalises to the loaded value is silently no change.
TEST(TagSheetModelTest, putsNormaliseRefuseEmptyingAndNameTheColumnsOfABookSheet) {
    struct Case {
        const char* what;
        bool books;
        SheetColumn column;
        QString typed;
        QString shown;              // the cell afterwards
        // Also the expected answer of canUndo: a refused put and one that changes nothing must
        // leave no step in the history.
        bool changed;
        std::optional<QString> message;
    };
    // The column's label goes in front of this text, so the same refusal reads Track on a music
    // sheet and Part on a book sheet.
    const QString noClear = QStringLiteral(" can be changed, but a number can\u2019t be cleared.");
    // Lists are split, trimmed and compared without letter case, and the first spelling wins.
    // "Rock; rock, Jazz ,, ROCK" splits at both semicolons and commas, loses its empty piece and
    // its two repeats of Rock, and is joined again as "Rock, Jazz". Names are rejoined with
    // semicolons instead. The original year is already empty, so emptying it is neither a change
    // nor a refusal.
    const std::vector<Case> cases{
        {"trimmed title", false, SheetColumn::title, QStringLiteral("  New  "), QStringLiteral("New"), true, std::nullopt},
        {"same as loaded", false, SheetColumn::title, QStringLiteral(" Song 1 "), QStringLiteral("Song 1"), false, std::nullopt},
        {"title emptied", false, SheetColumn::title, QStringLiteral("  "), QStringLiteral("Song 1"), false,
         QStringLiteral("Title can be changed, but not left empty.")},
        {"artist emptied", false, SheetColumn::artist, QString(), QStringLiteral("Ann"), false,
         QStringLiteral("Artist can be changed, but not left empty.")},
        {"author emptied", true, SheetColumn::artist, QString(), QStringLiteral("Ann"), false,
         QStringLiteral("Author can be changed, but not left empty.")},
        {"album artist emptied", false, SheetColumn::albumArtist, QString(), QStringLiteral("Ann"), false,
         QStringLiteral("Album artist can be changed, but not left empty.")},
        {"album emptied", false, SheetColumn::album, QString(), QString(), true, std::nullopt},
        {"track emptied", false, SheetColumn::track, QString(), QStringLiteral("1"), false, QStringLiteral("Track") + noClear},
        {"part emptied", true, SheetColumn::track, QString(), QStringLiteral("1"), false, QStringLiteral("Part") + noClear},
        {"year emptied", false, SheetColumn::year, QString(), QStringLiteral("1999"), false, QStringLiteral("Year") + noClear},
        {"leading zeros", false, SheetColumn::year, QStringLiteral("02001"), QStringLiteral("2001"), true, std::nullopt},
        {"original year emptied", false, SheetColumn::originalYear, QString(), QString(), false, std::nullopt},
        {"genres deduplicated", false, SheetColumn::genre, QStringLiteral("Rock; rock, Jazz ,, ROCK"),
         QStringLiteral("Rock, Jazz"), true, std::nullopt},
        {"names deduplicated", false, SheetColumn::composer, QStringLiteral("Bo ; bo;Cy;"), QStringLiteral("Bo; Cy"), true,
         std::nullopt},
        {"artists joined", false, SheetColumn::artist, QStringLiteral("Ann;Bo"), QStringLiteral("Ann; Bo"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto model = modelOf(album(), c.books);
        // A put goes to the current selection, so the cell must be selected first. Row 0 holds
        // Song 1, track 1 and year 1999, which are the values the refused cases expect to see
        // again.
        model->select(0, c.column);
        model->set(c.typed);
        EXPECT_EQ(model->text(0, c.column), c.shown) << c.what;
        EXPECT_EQ(model->row(0).changed(c.column), c.changed) << c.what;
        EXPECT_EQ(model->message(), c.message) << c.what;
        EXPECT_EQ(model->canUndo(), c.changed) << c.what;
    }
}

// A bad number is not refused like an emptied one. It stays as a pending value that the model
// reports as a problem, and it counts once in problemCount.
TEST(TagSheetModelTest, onlyPendingNumbersFrom0To9999AreFine) {
    struct Case {
        SheetColumn column;
        QString typed;
        std::optional<QString> problem;
    };
    // The pairs sit on both sides of the limits: 0 and 9999 pass, -1 and 10000 don't. A word and a
    // fraction get the same text as a number out of range.
    const std::vector<Case> cases{
        {SheetColumn::track, QStringLiteral("0"), std::nullopt},
        {SheetColumn::track, QStringLiteral("9999"), std::nullopt},
        {SheetColumn::track, QStringLiteral("10000"), QStringLiteral("Track must be a whole number")},
        {SheetColumn::track, QStringLiteral("-1"), QStringLiteral("Track must be a whole number")},
        {SheetColumn::track, QStringLiteral("two"), QStringLiteral("Track must be a whole number")},
        {SheetColumn::track, QStringLiteral("3.5"), QStringLiteral("Track must be a whole number")},
        {SheetColumn::bpm, QStringLiteral("120"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto model = modelOf(album());
        // Row 2 is loaded with track 3, which none of the typed values equals, so each case really
        // leaves a pending value to check.
        model->select(2, c.column);
        model->set(c.typed);
        EXPECT_EQ(model->problem(2, c.column), c.problem) << c.typed.toStdString();
        EXPECT_EQ(model->problemCount(), c.problem ? 1 : 0) << c.typed.toStdString();
    }
    // A book sheet names the track column "Part"; loaded values never have problems.
    QList<SheetRow> rows = album();
    // This text would be a problem if typed. It was loaded and not changed, so the count below
    // must still be 0.
    rows[0].loaded[SheetColumn::year] = QStringLiteral("nineteen");
    const auto book = modelOf(rows, true);
    EXPECT_EQ(book->problemCount(), 0);
    book->select(0, SheetColumn::track);
    book->set(QStringLiteral("x"));
    EXPECT_EQ(book->problem(0, SheetColumn::track), QStringLiteral("Part must be a whole number"));
    // An empty pending number on a column that may not be emptied: only possible from an empty load.
    book->select(1, SheetColumn::bpm);
    book->set(QStringLiteral("90"));
    // The one problem is still the x in row 0. The 90 typed into row 1's empty BPM cell is a valid
    // number and adds none.
    EXPECT_EQ(book->problemCount(), 1);
}

// Covers the limit of the history, what counts as a step, and which actions leave the redo entries
// alone.
TEST(TagSheetModelTest, theHistoryHolds100StepsMakesNoneForANoOpAndANewEditEmptiesRedo) {
    const auto model = modelOf(album());
    model->select(0, SheetColumn::title);
    // The 101 takes all differ, so they make 101 steps, one more than the history holds.
    for (int i = 1; i <= 101; ++i) model->set(QStringLiteral("Take %1").arg(i));
    EXPECT_EQ(model->undoDepth(), 100);
    // Typing the value the cell already shows must add no step. The depth alone can't prove this
    // at the limit, but the undos below would then stop at Take 2 instead of Take 1.
    model->set(QStringLiteral("Take 101"));
    EXPECT_EQ(model->undoDepth(), 100);
    // The oldest entry (the loaded title) was dropped: a hundred undos reach the first take.
    for (int i = 0; i < 100; ++i) model->undo();
    EXPECT_EQ(model->text(0, SheetColumn::title), QStringLiteral("Take 1"));
    EXPECT_FALSE(model->canUndo());
    // With the history used up, a further undo must change nothing.
    model->undo();
    EXPECT_EQ(model->text(0, SheetColumn::title), QStringLiteral("Take 1"));
    model->redo();
    EXPECT_EQ(model->text(0, SheetColumn::title), QStringLiteral("Take 2"));
    EXPECT_TRUE(model->canRedo());
    model->select(3, SheetColumn::album);
    model->sortBy(SheetColumn::title);
    // Read after the sort, because sorting can move the caret to another row number along with its
    // row.
    const int caret = model->caretRow();
    // This undo and redo act on the title in row 0 while the caret is in the album column, so a
    // model that moved the caret to the restored cell would be noticed.
    model->undo();
    model->redo();
    EXPECT_EQ(model->caretRow(), caret) << "undo and redo leave the selection alone";
    EXPECT_EQ(model->sortColumn(), SheetColumn::title);
    // Redo entries are still waiting here, since a hundred steps were undone and just one of them
    // is redone. It is this edit that has to empty them.
    model->set(QStringLiteral("Elsewhere"));
    EXPECT_FALSE(model->canRedo());
}

// The view redraws from the changed signal, so an operation over several cells must still send it
// once, and one that has no row to act on must not send it.
TEST(TagSheetModelTest, everyOperationNotifiesOnceAndASheetWithoutRowsDoesNothing) {
    const auto model = modelOf(album());
    QSignalSpy notified(model.get(), &TagSheetModel::changed);
    model->select(0, SheetColumn::album);
    model->move(1, 0, true);
    model->set(QStringLiteral("Day"));
    model->fillDown();
    model->undo();
    // Five calls, five signals. The put and the undo each touch two cells, rows 0 and 1, and would
    // give a higher count if the signal were sent per cell.
    EXPECT_EQ(notified.count(), 5);

    const auto empty = modelOf({});
    QSignalSpy quiet(empty.get(), &TagSheetModel::changed);
    // No row number is valid in an empty sheet, so every call below has to cope with that by
    // itself and not rely on the caller to check.
    empty->select(3, SheetColumn::title);
    empty->move(1, 1);
    empty->selectColumn();
    empty->fillDown();
    EXPECT_EQ(quiet.count(), 0);
    EXPECT_TRUE(empty->selectedRows().isEmpty());
    EXPECT_EQ(empty->copy(), QString());
    EXPECT_EQ(empty->paste(QStringLiteral("a\tb\nc\td")), 0);
    EXPECT_FALSE(empty->canUndo());
}

// The selection is a run of rows from an anchor to the caret, inside one column. Extending up or
// down moves the caret end; a change of column gives up the run.
TEST(TagSheetModelTest, selectionRunsInTheCaretColumnAndSidewaysMovesCollapseIt) {
    const auto model = modelOf(album());
    model->select(1, SheetColumn::title);
    // The anchor stays at row 1 and the caret goes two rows down to row 3, so rows 1 to 3 are
    // selected.
    model->move(2, 0, true);
    EXPECT_EQ(model->selectedRows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(model->scopeLabel(), QStringLiteral("3 selected"));
    EXPECT_TRUE(model->isSelected(2, SheetColumn::title));
    EXPECT_FALSE(model->isSelected(2, SheetColumn::album));
    // The anchor is still row 1, so extending to row 0 gives rows 0 and 1 and drops rows 2 and 3.
    model->select(0, SheetColumn::title, true);
    EXPECT_EQ(model->selectedRows(), (QList<int>{0, 1})) << "the range shrinks and grows from the anchor";
    model->select(4, SheetColumn::album, true);
    EXPECT_EQ(model->selectedRows(), (QList<int>{4})) << "extending into another column starts anew";
    model->select(1, SheetColumn::title);
    // Extending is asked for, but the step also goes one column to the right. The run collapses to
    // the one cell reached, in the artist column.
    model->move(2, 1, true);
    EXPECT_EQ(model->column(), SheetColumn::artist);
    EXPECT_EQ(model->selectedCount(), 1);
    // A move far past the end stops at the last row and the last shown column.
    model->move(99, 99);
    EXPECT_EQ(model->caretRow(), 4);
    EXPECT_EQ(model->column(), model->columns().last());
    // Just one cell is selected here, yet the label names all five rows: a single cell is not
    // described as "1 selected".
    EXPECT_EQ(model->scopeLabel(), QStringLiteral("all 5"));
    model->selectColumn();
    EXPECT_EQ(model->selectedCount(), 5);
}

TEST(TagSheetModelTest, columnsAreOfferedBySheetKindAndSourceAndTitleAlwaysShows) {
    // The set mixes fields to tell the sheet kinds apart: composer and BPM are offered on the
    // music sheet, narrator on the book sheet. Artist, year and the other base columns are offered
    // although their fields are not in the set.
    const ks::MetadataFieldSet some{MetadataField::title, MetadataField::composer, MetadataField::narrator,
                                    MetadataField::bpm};
    const TagSheetModel music(false, some, album(), std::nullopt);
    const QList<SheetColumn> base{SheetColumn::file,  SheetColumn::track,       SheetColumn::disc,
                                  SheetColumn::title, SheetColumn::artist,      SheetColumn::album,
                                  SheetColumn::albumArtist, SheetColumn::year,  SheetColumn::genre};
    EXPECT_EQ(music.offered(), (base + QList<SheetColumn>{SheetColumn::composer, SheetColumn::bpm}));
    // BPM is offered but not shown until chosen, while composer is shown by default.
    EXPECT_EQ(music.columns(), (base + QList<SheetColumn>{SheetColumn::composer}));
    const TagSheetModel book(true, some, album(), std::nullopt);
    EXPECT_EQ(book.offered(), (base + QList<SheetColumn>{SheetColumn::narrator}));

    // A saved choice: its order and columns not offered here are ignored; title stays.
    TagSheetModel chosen(false, some, album(),
                         QList<SheetColumn>{SheetColumn::bpm, SheetColumn::narrator, SheetColumn::year});
    // The choice was BPM, narrator, year. Narrator belongs to book sheets and drops out, the
    // missing title is added, and the rest follow the sheet's own order, so year comes before BPM.
    EXPECT_EQ(chosen.columns(), (QList<SheetColumn>{SheetColumn::title, SheetColumn::year, SheetColumn::bpm}));
    chosen.select(0, SheetColumn::bpm);
    // Title is left out of this list as well and must still show, as the caret needs a column to
    // go to when BPM disappears.
    chosen.setColumns({SheetColumn::year});
    EXPECT_EQ(chosen.column(), SheetColumn::title) << "hiding the caret column moves the caret to the title";

    // Without an editable title the caret starts in the first editable shown column.
    const TagSheetModel noTitle(false, {MetadataField::year}, album(), std::nullopt);
    EXPECT_EQ(noTitle.column(), SheetColumn::year);
}

// Sorts by a number column and by a text column, through the cycle of ascending, descending and
// back to loading order.
TEST(TagSheetModelTest, sortingKeepsLoadingOrderOnTiesPutsNonNumbersLastAndTheThirdClickRestores) {
    QList<SheetRow> rows;
    // Two pairs of equal years test the ties. The empty year and the x are not numbers, and belong
    // at the end in both directions.
    const QStringList years{QStringLiteral("2001"), QString(), QStringLiteral("1999"), QStringLiteral("x"),
                            QStringLiteral("2001"), QStringLiteral("1999")};
    // The titles pair up when letter case is ignored, with the capital first in one pair and last
    // in the others, so a comparison by case would give another order.
    const QStringList titles{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("a"),
                             QStringLiteral("B"), QStringLiteral("C")};
    for (int i = 0; i < years.size(); ++i)
        rows.append(rowOf(QStringLiteral("r%1").arg(i), {{SheetColumn::year, years[i]}, {SheetColumn::title, titles[i]}}));
    const auto model = modelOf(rows);
    // Reads the order from the model at each call, as the row ids from top to bottom.
    const auto order = [&] {
        QStringList ids;
        for (int i = 0; i < model->rowCount(); ++i) ids.append(model->row(i).id);
        return ids.join(u' ');
    };
    // The caret starts on r2, which is loaded as row 2 and comes first once the years ascend.
    model->select(2, SheetColumn::title);
    model->sortBy(SheetColumn::year);
    EXPECT_EQ(order(), QStringLiteral("r2 r5 r0 r4 r1 r3"));
    EXPECT_EQ(model->caretRow(), 0) << "the caret follows its row";
    model->sortBy(SheetColumn::year);
    // Descending is not the ascending order reversed: 2001 now comes before 1999, but r0 stays
    // ahead of r4, r2 ahead of r5, and the two rows without a number stay last.
    EXPECT_EQ(order(), QStringLiteral("r0 r4 r2 r5 r1 r3"));
    model->sortBy(SheetColumn::year);
    EXPECT_EQ(order(), QStringLiteral("r0 r1 r2 r3 r4 r5"));
    EXPECT_EQ(model->sortColumn(), std::nullopt);
    model->sortBy(SheetColumn::title);
    EXPECT_EQ(order(), QStringLiteral("r1 r3 r0 r4 r2 r5")) << "letter case is ignored, ties keep loading order";
    model->sortBy(SheetColumn::title);
    EXPECT_EQ(order(), QStringLiteral("r2 r5 r0 r4 r1 r3")) << "descending keeps loading order on ties too";
    // Leaves the sort at once, without a third click, and the caret returns with r2 to row 2.
    model->clearSort();
    EXPECT_EQ(order(), QStringLiteral("r0 r1 r2 r3 r4 r5"));
    EXPECT_EQ(model->caretRow(), 2);
}

// Builds an expected write with the track kind filled in. The genres are the old ones the rows had
// before the edit, not new values to write.
ks::MetadataEdit editOf(QStringList ids, const QString& library, ks::MetadataValues fields, QStringList genres = {}) {
    return ks::MetadataEdit{ks::ItemKind::track, std::move(ids), library, std::move(fields), std::move(genres)};
}

// Rows can share a write when their changed fields and values agree and they belong to the same
// library. Here five changed rows must give four writes.
TEST(TagSheetModelTest, thePlanGroupsAnAlbumsSharedValuesIntoOneWritePerLibrary) {
    QList<SheetRow> rows = album();
    // t4 gets the same album and year as t2 and t3, so its library is the one thing that keeps it
    // out of their group.
    rows[3].library = {QStringLiteral("L2"), QStringLiteral("L2")};
    rows[0].genres = {QStringLiteral("Rock")};
    // The old genres of t2 and t3 differ, and this must not split them. Their shared write lists
    // Jazz and Rock, which come from t2 alone.
    rows[1].genres = {QStringLiteral("Jazz"), QStringLiteral("Rock")};
    const auto model = modelOf(rows);
    model->select(0, SheetColumn::album);
    model->selectColumn();
    model->set(QStringLiteral("Day"));
    model->select(0, SheetColumn::year);
    model->selectColumn();
    model->set(QStringLiteral("2004"));
    model->select(4, SheetColumn::title);
    model->set(QStringLiteral("Last"));
    model->select(0, SheetColumn::bpm);
    model->set(QStringLiteral("120"));
    // The year is typed as text and has to reach the write as a number.
    const ks::MetadataValues shared{{MetadataField::album, MetadataValue(QStringLiteral("Day"))},
                                    {MetadataField::year, MetadataValue(qint64(2004))}};
    // t1 stands alone because of its BPM, t4 because of its library and t5 because of its title.
    // The writes come in the order of their first rows.
    const QList<ks::MetadataEdit> expected{
        editOf({QStringLiteral("t1")}, QStringLiteral("L1"),
               {{MetadataField::album, MetadataValue(QStringLiteral("Day"))},
                {MetadataField::year, MetadataValue(qint64(2004))},
                {MetadataField::bpm, MetadataValue(qint64(120))}},
               {QStringLiteral("Rock")}),
        editOf({QStringLiteral("t2"), QStringLiteral("t3")}, QStringLiteral("L1"), shared,
               {QStringLiteral("Jazz"), QStringLiteral("Rock")}),
        editOf({QStringLiteral("t4")}, QStringLiteral("L2"), shared),
        editOf({QStringLiteral("t5")}, QStringLiteral("L1"),
               {{MetadataField::title, MetadataValue(QStringLiteral("Last"))},
                {MetadataField::album, MetadataValue(QStringLiteral("Day"))},
                {MetadataField::year, MetadataValue(qint64(2004))}}),
    };
    const QList<ks::MetadataEdit> plan = model->plan();
    ASSERT_EQ(plan.size(), expected.size());
    for (qsizetype i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].ids, expected[i].ids) << i;
        EXPECT_EQ(plan[i].libraryId, expected[i].libraryId) << i;
        EXPECT_EQ(plan[i].oldGenres, expected[i].oldGenres) << i;
        ks::MetadataFieldSet fields;
        // Values are looked up by field, so the order of the fields inside a write doesn't matter.
        for (const auto& [field, value] : plan[i].fields) {
            fields.insert(field);
            EXPECT_EQ(value, *ks::fieldEntry(expected[i].fields, field)) << i << " " << ks::toString(field).toStdString();
        }
        // The loop checks just the fields the plan has. Comparing the counts also catches a field
        // that was expected but is missing.
        EXPECT_EQ(fields.size(), qsizetype(expected[i].fields.size())) << i;
    }
}

TEST(TagSheetModelTest, valuesHoldingControlCharactersNeverMergeDifferentRowsIntoOneWrite) {
    // Joined with U+0001 and U+0002 these two rows' changes would read alike.
    const QString soh = QString(QChar(0x0001));
    const QString stx = QString(QChar(0x0002));
    // Title, U+0002, "4=" and album, strung together, give a, U+0002, 4=b, U+0002, 4=x for row 0
    // and for row 1 alike, although their titles and albums differ. Rows have to be compared by
    // their values and not by such a joined text.
    const auto model = modelOf(album());
    model->select(0, SheetColumn::title);
    model->set(QStringLiteral("a") + stx + QStringLiteral("4=b"));
    model->select(0, SheetColumn::album);
    model->set(QStringLiteral("x"));
    model->select(1, SheetColumn::title);
    model->set(QStringLiteral("a"));
    model->select(1, SheetColumn::album);
    model->set(QStringLiteral("b") + stx + QStringLiteral("4=x"));
    model->select(2, SheetColumn::genre);
    // One genre with U+0001 inside its name, against the two genres Rock and Pop in the next row.
    // They are different lists and must stay two writes.
    model->set(QStringLiteral("Rock") + soh + QStringLiteral("Pop"));
    model->select(3, SheetColumn::genre);
    model->set(QStringLiteral("Rock; Pop"));
    const QList<ks::MetadataEdit> plan = model->plan();
    ASSERT_EQ(plan.size(), 4);
    for (const ks::MetadataEdit& edit : plan) EXPECT_EQ(edit.ids.size(), 1);
    EXPECT_EQ(*ks::fieldEntry(plan[1].fields, MetadataField::title), MetadataValue(QStringLiteral("a")));
    EXPECT_EQ(*ks::fieldEntry(plan[3].fields, MetadataField::genres), (MetadataValue(QStringList{"Rock", "Pop"})));
}

// Checks the type each kind of column gives its change: a list, a plain text, or an entry without
// a value.
TEST(TagSheetModelTest, changesCarryListsNumbersAndNoValueForAnEmptiedClearableNumber) {
    QList<SheetRow> rows = album();
    // A loaded value is needed, because clearing a BPM that is already empty would be no change at
    // all.
    rows[0].loaded[SheetColumn::bpm] = QStringLiteral("98");
    const auto model = modelOf(rows);
    model->select(0, SheetColumn::bpm);
    model->clear();
    model->select(0, SheetColumn::mood);
    model->set(QStringLiteral("calm, Dark; calm"));
    model->select(0, SheetColumn::conductor);
    model->set(QStringLiteral("Ann; Bo"));
    model->select(0, SheetColumn::comment);
    // A comment is free text, so its semicolon stays, unlike the one between the conductors above.
    model->set(QStringLiteral("a; b"));
    const QList<app::RowChange> changes = model->changes();
    // The four edited cells are all in row 0, and changes are given per row.
    ASSERT_EQ(changes.size(), 1);
    const ks::MetadataValues& fields = changes.first().fields;
    // The entry is there and holds no value, which means the number is to be cleared. A field that
    // was not edited has no entry.
    EXPECT_EQ(*ks::fieldEntry(fields, MetadataField::bpm), std::nullopt);
    EXPECT_EQ(*ks::fieldEntry(fields, MetadataField::moods), (MetadataValue(QStringList{"calm", "Dark"})));
    EXPECT_EQ(*ks::fieldEntry(fields, MetadataField::conductor), (MetadataValue(QStringList{"Ann", "Bo"})));
    EXPECT_EQ(*ks::fieldEntry(fields, MetadataField::comment), MetadataValue(QStringLiteral("a; b")));
}

TEST(TagSheetModelTest, aCommitAfterAPartialSaveKeepsTheFailedRowsEditsAndEmptiesBothHistories) {
    const auto model = modelOf(album());
    model->select(0, SheetColumn::genre);
    model->selectColumn();
    model->set(QStringLiteral("Jazz, Blues"));
    model->undo();
    // The undo and redo bring the genres back as pending edits on all five rows, so the commit has
    // something to take over.
    model->redo();
    model->select(0, SheetColumn::title);
    model->set(QStringLiteral("First"));
    // Leaves the title as loaded and one step to redo. Both histories now hold something, and the
    // commit has to empty the two of them.
    model->undo();
    ASSERT_TRUE(model->canRedo());
    // The ids are the tracks that were written. No row has the id t9, and it must be passed over.
    model->commit({QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t9")});
    EXPECT_FALSE(model->canUndo());
    EXPECT_FALSE(model->canRedo());
    // Five rows had a pending genre and t1 and t2 were written, which leaves three.
    EXPECT_EQ(model->changedRows(), 3);
    EXPECT_FALSE(model->row(0).changed(SheetColumn::genre));
    EXPECT_EQ(model->row(0).loaded.value(SheetColumn::genre), QStringLiteral("Jazz, Blues"));
    // The row's genre list has to follow the saved text, since the plan sends it as the old genres
    // of the next write.
    EXPECT_EQ(model->row(0).genres, (QStringList{"Jazz", "Blues"}));
    EXPECT_TRUE(model->row(2).changed(SheetColumn::genre));
    // t3 was not written, so its old genres must still be those it was loaded with: none.
    EXPECT_TRUE(model->row(2).genres.isEmpty());
}

TEST(TagSheetModelTest, cellsTheirSourceCannotEditAreSkippedSilently) {
    QList<SheetRow> rows = album();
    // A row's own set replaces the sheet-wide one. Row 1 can't have its album edited and row 2
    // can; the other rows have no set of their own.
    rows[1].editable = ks::MetadataFieldSet{MetadataField::title};
    rows[2].editable = ks::MetadataFieldSet{MetadataField::title, MetadataField::album};
    const auto model = modelOf(rows);
    model->select(0, SheetColumn::album);
    model->selectColumn();
    model->set(QStringLiteral("Day"));
    // Part of the selection was skipped, yet this is not treated as a refusal and leaves no
    // message.
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(model->text(1, SheetColumn::album), QStringLiteral("Night"));
    EXPECT_EQ(model->text(2, SheetColumn::album), QStringLiteral("Day"));
    EXPECT_EQ(model->changedRows(), 4);
    model->undo();
    EXPECT_FALSE(model->hasChanges()) << "one undo restores every cell the step changed";
    // The file column shows where the track lies and can't be typed into, whichever fields the
    // sheet can edit.
    model->select(0, SheetColumn::file);
    EXPECT_FALSE(model->canEditSelection());
}

} // namespace
