// The tag sheet's column widths for the width its grid has, and the column choice it keeps.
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

} // namespace
