// Where the folder picker opens: the home folder, never on or inside a folder the library has.
#include "app/ui/settings/sources/folders_panel.h"

#include <gtest/gtest.h>

namespace {

// The expected start is the parent of the outermost library folder that is home or holds it;
// folders beside or inside home change nothing. With /home/ada and /home both in the library,
// going above the first alone would give /home, which the library has too, so the answer is /.
TEST(FolderPickerStart, opensAtHomeUnlessTheLibraryHasItThenAboveTheOutermostFolderThatHoldsIt) {
    struct Case {
        const char* name;
        QStringList library;
        QString start;
    };
    const QList<Case> cases = {
        {"no folders yet", {}, QStringLiteral("/home/ada")},
        {"folders beside and inside home", {QStringLiteral("/home/ada/Music"), QStringLiteral("/mnt/nas")},
         QStringLiteral("/home/ada")},
        {"the home folder itself", {QStringLiteral("/home/ada")}, QStringLiteral("/home")},
        {"a folder above home, written with a trailing slash", {QStringLiteral("/home/")}, QStringLiteral("/")},
        {"nested library folders: above the outermost", {QStringLiteral("/home/ada"), QStringLiteral("/home")},
         QStringLiteral("/")},
        {"a name that only starts like home", {QStringLiteral("/home/ad")}, QStringLiteral("/home/ada")},
        {"an empty path is no folder", {QString()}, QStringLiteral("/home/ada")},
    };
    // One loop runs all cases, so the name in the message tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(app::FoldersPanelModel::pickerStart(QStringLiteral("/home/ada"), c.library), c.start) << c.name;
}

} // namespace
