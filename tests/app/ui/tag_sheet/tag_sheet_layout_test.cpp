// The tag sheet's column widths for the width its grid has, and how far it scrolls to show the
// caret cell.
#include "app/ui/tag_sheet/tag_sheet_view_model.h"

#include <gtest/gtest.h>

namespace {

using app::SheetColumn;
using app::TagSheetViewModel;

TEST(TagSheetLayoutTest, fixedColumnsKeepTheirWidthAndFlexibleOnesShareTheRestDownToTheirSmallest) {
    struct Case {
        const char* what;
        QList<SheetColumn> columns;
        double available;
        QList<double> widths;
    };
    const QList<SheetColumn> titleAndYear{SheetColumn::title, SheetColumn::year};
    const QList<SheetColumn> threeFlexible{SheetColumn::title, SheetColumn::artist, SheetColumn::genre};
    const std::vector<Case> cases{
        // 1000 - 44 - 12 - 68 = 876 for the title.
        {"one flexible", titleAndYear, 1000, {876, 68}},
        // 1056 - 56 = 1000 shared 5:3:2.
        {"shared by weight", threeFlexible, 1056, {500, 300, 200}},
        // 600 - 56 = 544: genre's share 108.8 < 120, so it takes 120 and 424 is shared 5:3.
        {"one at its smallest", threeFlexible, 600, {265, 159, 120}},
        // Too narrow for all: every one at its smallest.
        {"all at their smallest", threeFlexible, 200, {180, 140, 120}},
        {"fixed only", {SheetColumn::file, SheetColumn::track}, 100, {250, 64}},
    };
    for (const Case& c : cases) {
        const QList<double> widths = TagSheetViewModel::columnWidths(c.columns, c.available);
        ASSERT_EQ(widths.size(), c.widths.size()) << c.what;
        for (qsizetype i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.widths[i], 0.01) << c.what << " " << i;
    }
}

TEST(TagSheetLayoutTest, revealingACellScrollsOnlyAsFarAsItNeedsPastTheRowNumbers) {
    struct Case {
        const char* what;
        double offset, viewport, start, length, lead, extent;
        double expected;
    };
    const std::vector<Case> cases{
        {"in view: stays", 100, 800, 400, 200, 44, 2000, 100},
        // Starts 20 pixels past the left edge, under the 44-pixel row numbers.
        {"under the row numbers", 100, 800, 120, 200, 44, 2000, 76},
        {"beyond the left edge", 500, 800, 300, 200, 44, 2000, 256},
        {"cut off at the right", 0, 800, 700, 250, 44, 2000, 150},
        {"the first column stays at 0", 300, 800, 44, 200, 44, 2000, 0},
        {"never past the extent", 0, 800, 1900, 300, 44, 1200, 1200},
        // Rows: no lead; a row above the view jumps to its top, one below to its bottom.
        {"a row above", 380, 400, 190, 38, 0, 3000, 190},
        {"a row below", 0, 400, 418, 38, 0, 3000, 56},
        {"a short list", 0, 400, 418, 38, 0, -20, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TagSheetViewModel::revealOffset(c.offset, c.viewport, c.start, c.length, c.lead, c.extent),
                         c.expected)
            << c.what;
}

} // namespace
