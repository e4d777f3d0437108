// The tag sheet's bulk edits: fill down, paste, copy, find and replace, tidying, case changes,
// values from file names and track numbers, each one undoable step.
#include "app/ui/tag_sheet/tag_sheet_model.h"

#include <gtest/gtest.h>

namespace {

using app::SheetCase;
using app::SheetColumn;
using app::SheetRow;
using app::TagSheetModel;

// Collects the metadata field behind each column and skips columns that have none, so the sheets
// below are built with every field a column can edit.
ks::MetadataFieldSet bulkFields() {
    ks::MetadataFieldSet fields;
    for (SheetColumn column : app::allColumns())
        if (const auto field = app::columnInfo(column).field) fields.insert(*field);
    return fields;
}

// The titles set the number of rows. The lists of files and discs may be shorter, and rows past
// their end keep an empty file or no disc.
std::unique_ptr<TagSheetModel> sheetOf(const QStringList& titles, const QStringList& files = {},
                                       const QStringList& discs = {}) {
    QList<SheetRow> rows;
    for (int i = 0; i < titles.size(); ++i) {
        SheetRow row;
        row.id = QStringLiteral("t%1").arg(i);
        row.library = {QStringLiteral("L"), QStringLiteral("L")};
        row.loaded = {{SheetColumn::title, titles[i]}, {SheetColumn::artist, QStringLiteral("Ann")}};
        if (i < files.size()) row.file = files[i];
        // The disc goes in as a loaded value and not through an edit, so it adds no undo step and
        // does not count as a change.
        if (i < discs.size()) row.loaded[SheetColumn::disc] = discs[i];
        rows.append(row);
    }
    return std::make_unique<TagSheetModel>(false, bulkFields(), rows, std::nullopt);
}

QStringList columnOf(const TagSheetModel& model, SheetColumn column) {
    QStringList texts;
    for (int i = 0; i < model.rowCount(); ++i) texts.append(model.text(i, column));
    return texts;
}

TEST(TagSheetBulkEditsTest, fillDownFillsARangeOrFromOneCellToTheBottom) {
    const auto model = sheetOf({"a", "b", "c", "d", "e"});
    model->select(1, SheetColumn::title);
    // Moves two rows down while extending, which selects rows 1 to 3. The top cell "b" overwrites
    // "c" and "d", and "e" below the range stays.
    model->move(2, 0, true);
    model->fillDown();
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"a", "b", "b", "b", "e"}));
    // With a single cell selected the fill runs from it to the last row, so only "e" changes.
    model->select(3, SheetColumn::title);
    model->fillDown();
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"a", "b", "b", "b", "b"}));
    // Two fills need two undos however many cells each one wrote, and then the sheet equals what
    // was loaded.
    model->undo();
    model->undo();
    EXPECT_FALSE(model->hasChanges());
}

TEST(TagSheetBulkEditsTest, aPastedBlockIsClippedAtTheGridsEdgesAndAcceptsEveryLineEnd) {
    const auto model = sheetOf({"a", "b", "c"});
    // Shown columns: file track disc title artist album albumArtist year genre composer.
    model->select(1, SheetColumn::year);
    const QString block = QStringLiteral("2001\tRock\tBo\tspill\r\n2002\tJazz\r2003\n2004\n");
    EXPECT_EQ(model->paste(block), 5) << "two lines fit below row 1, three cells of a line fit from the caret on";
    EXPECT_EQ(columnOf(*model, SheetColumn::year), (QStringList{"", "2001", "2002"}));
    EXPECT_EQ(columnOf(*model, SheetColumn::genre), (QStringList{"", "Rock", "Jazz"}));
    EXPECT_EQ(columnOf(*model, SheetColumn::composer), (QStringList{"", "Bo", ""}));
    // Five written cells make one undo step.
    EXPECT_EQ(model->undoDepth(), 1);

    // One value fills the whole selection; a final line break adds no row.
    model->select(0, SheetColumn::album);
    model->selectColumn();
    EXPECT_EQ(model->paste(QStringLiteral("Night\r\n")), 3);
    EXPECT_EQ(columnOf(*model, SheetColumn::album), (QStringList{"Night", "Night", "Night"}));
    EXPECT_EQ(model->paste(QString()), 0) << "an empty clipboard is nothing to paste";
    // The block and the column fill are the two steps; the empty paste added none.
    EXPECT_EQ(model->undoDepth(), 2);

    // A two-line paste from the top of a range writes a block, not the range.
    model->select(2, SheetColumn::title);
    // The selection is extended upwards from row 2 to row 0, so the paste has to start at the top
    // of the range and not where the selection began. Two lines fill rows 0 and 1, and "c" stays.
    model->select(0, SheetColumn::title, true);
    EXPECT_EQ(model->paste(QStringLiteral("x\ny")), 2);
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"x", "y", "c"}));
}

TEST(TagSheetBulkEditsTest, copyJoinsTheSelectedRunAndTheFileColumnGivesFileNames) {
    // The paths use a slash, a backslash and no folder at all. Both separators have to be
    // understood whatever platform the test runs on.
    const auto model = sheetOf({"a", "b", "c"}, {"/m/One/1.flac", "C:\\m\\2.mp3", "3.m4a"});
    model->select(0, SheetColumn::title);
    model->move(1, 0, true);
    EXPECT_EQ(model->copy(), QStringLiteral("a\nb"));
    model->select(0, SheetColumn::file);
    model->selectColumn();
    EXPECT_EQ(model->copy(), QStringLiteral("1.flac\n2.mp3\n3.m4a"));
}

TEST(TagSheetBulkEditsTest, findAndReplaceIsLiteralCaseBlindAndCountsTheCellsItChanged) {
    const auto model = sheetOf({"Live (a.b) LIVE", "alive", "none", "x.y"});
    model->select(0, SheetColumn::title);
    // One selected cell makes the whole column the scope. The count is of cells, not matches: the
    // first title has two matches and "alive" has one, which gives 2. The replacement "$1" is put
    // in as typed and not as a capture group.
    EXPECT_EQ(model->findReplace(QStringLiteral("live"), QStringLiteral("$1")), 2);
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"$1 (a.b) $1", "a$1", "none", "x.y"}));
    // The dot is found in "(a.b)" and in "x.y", hence 2. Read as a pattern it would match every
    // character in all four titles.
    EXPECT_EQ(model->findReplace(QStringLiteral("."), QStringLiteral("-")), 2) << "a dot is a dot";
    EXPECT_EQ(model->text(3, SheetColumn::title), QStringLiteral("x-y"));
    const int depth = model->undoDepth();
    EXPECT_EQ(model->findReplace(QString(), QStringLiteral("z")), 0);
    EXPECT_EQ(model->findReplace(QStringLiteral("missing"), QStringLiteral("z")), 0);
    EXPECT_EQ(model->undoDepth(), depth) << "nothing replaced, no undo entry";
    // Replacing a whole title by nothing is refused and not counted.
    EXPECT_EQ(model->findReplace(QStringLiteral("none"), QString()), 0);
    EXPECT_EQ(model->message(), QStringLiteral("Title can be changed, but not left empty."));
}

TEST(TagSheetBulkEditsTest, tidySpacesLeavesSingleSpacesBetweenWords) {
    // The runs mix spaces, a tab and line breaks. Each run between words becomes one space, and
    // those at the ends vanish.
    const auto model = sheetOf({"  a \t b\n\nc  ", "d"});
    model->select(0, SheetColumn::title);
    model->tidySpaces();
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"a b c", "d"}));
}

TEST(TagSheetBulkEditsTest, caseChanges) {
    struct Case {
        SheetCase mode;
        const char* text;
        const char* expected;
    };
    // Title case keeps small words low except at either end, so "for" rises in "song for". A word
    // in capitals such as BBC is kept in mixed text but lowered when the whole text is capitals,
    // which say nothing about single words. Sentence case raises the first letter even after
    // spaces and digits, and a lone "i". Upper case may lengthen a text, as with "straße".
    const std::vector<Case> cases{
        {SheetCase::title, "the end of the road", "The End of the Road"},
        {SheetCase::title, "live at the BBC in london", "Live at the BBC in London"},
        {SheetCase::title, "LIVE AT THE BBC", "Live at the Bbc"},
        {SheetCase::title, "don't stop - it’s OK", "Don't Stop - It’s OK"},
        {SheetCase::title, "mcDONALD's farm", "Mcdonald's Farm"},
        {SheetCase::title, "song for", "Song For"},
        {SheetCase::title, "été à paris", "Été À Paris"},
        {SheetCase::sentence, "WHEN i WAS young, i said", "When I was young, I said"},
        {SheetCase::sentence, "i think i can", "I think I can"},
        {SheetCase::sentence, "  42 ways", "  42 Ways"},
        {SheetCase::sentence, "123", "123"},
        {SheetCase::upper, "straße", "STRASSE"},
        {SheetCase::lower, "ÀB C", "àb c"},
    };
    // The literals hold accented letters, so both sides are decoded as UTF-8, and the input is
    // printed to show which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(app::recased(c.mode, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(TagSheetBulkEditsTest, recaseWorksOnTheScope) {
    const auto model = sheetOf({"one two", "three four", "five"});
    model->select(0, SheetColumn::title);
    // Two selected rows limit the change to themselves, so "five" stays. With one cell selected,
    // as further down, the whole column is recased.
    model->move(1, 0, true);
    model->recase(SheetCase::upper);
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"ONE TWO", "THREE FOUR", "five"}));
    model->select(2, SheetColumn::title);
    model->recase(SheetCase::title);
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"One Two", "Three Four", "Five"}));
}

TEST(TagSheetBulkEditsTest, fileNamesFillTitlesAndNumbersAndOnlyEmptyAlbumsAndYears) {
    const auto model = sheetOf({"x", "y", "z"},
                               {"/m/1999 - Night/CD2/03 - Low Hum.flac", "/m/Day/07 Bright.mp3", ""});
    model->select(0, SheetColumn::album);
    // An album set by hand stands in the first row before the file names are read, to show that it
    // is not overwritten.
    model->set(QStringLiteral("Kept"));
    model->fromFileNames(app::FromNames::title);
    model->fromFileNames(app::FromNames::numbers);
    model->fromFileNames(app::FromNames::albumAndYear);
    // Titles are replaced even where they had text. The third row has no file name and keeps "z".
    EXPECT_EQ(columnOf(*model, SheetColumn::title), (QStringList{"Low Hum", "Bright", "z"}));
    // The numbers lose their leading zero: 03 gives 3 and 07 gives 7.
    EXPECT_EQ(columnOf(*model, SheetColumn::track), (QStringList{"3", "7", ""}));
    // The 2 comes from the folder CD2; the second path has no such folder, so its disc stays
    // empty.
    EXPECT_EQ(columnOf(*model, SheetColumn::disc), (QStringList{"2", "", ""}));
    EXPECT_EQ(columnOf(*model, SheetColumn::album), (QStringList{"Kept", "Day", ""}));
    // Album and year are decided separately. The first row keeps its album "Kept" and still takes
    // 1999 from the folder "1999 - Night" above CD2.
    EXPECT_EQ(columnOf(*model, SheetColumn::year), (QStringList{"1999", "", ""}));
}

TEST(TagSheetBulkEditsTest, numberingRunsThroughTheScopeOrRestartsWhenTheDiscChanges) {
    const QStringList discs{"1", "1", "2", "", "", "2"};
    const auto model = sheetOf({"a", "b", "c", "d", "e", "f"}, {}, discs);
    model->numberTracks();
    EXPECT_EQ(columnOf(*model, SheetColumn::track), (QStringList{"1", "2", "3", "4", "5", "6"}));
    model->numberTracks(true);
    // The count restarts wherever the disc differs from the row above. The discs 1, 1, 2, empty,
    // empty, 2 give 1 2, 1, 1 2, 1: an empty disc is a group like any other, and the later 2 does
    // not continue the earlier one.
    EXPECT_EQ(columnOf(*model, SheetColumn::track), (QStringList{"1", "2", "1", "1", "2", "1"}));
    model->select(1, SheetColumn::title);
    // Rows 1 to 3 are selected and get 1, 2 and 3. Numbering starts at 1 in the selection, and the
    // rows outside keep their numbers.
    model->move(2, 0, true);
    model->numberTracks();
    EXPECT_EQ(columnOf(*model, SheetColumn::track), (QStringList{"1", "1", "2", "3", "2", "1"}));
}

} // namespace
