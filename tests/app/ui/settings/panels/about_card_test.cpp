// The About card's wording of the library and the version.
#include "app/start/app_info.h"
#include "app/ui/settings/panels/about_card.h"

#include <gtest/gtest.h>

using namespace app;

TEST(AboutCard, theLibraryLineCountsLibrariesAndSaysWhenThereIsNone) {
    const struct {
        std::optional<AboutLibrary> library;
        const char* line;
    } cases[] = {
        {std::nullopt, "Not connected to a library"},
        {AboutLibrary{QStringLiteral("Attic"), 1}, "Plays from Attic \u00B7 1 library"},
        {AboutLibrary{QStringLiteral("Local folders"), 3}, "Plays from Local folders \u00B7 3 libraries"},
        {AboutLibrary{QStringLiteral("Attic"), 0}, "Plays from Attic \u00B7 0 libraries"},
        // A name that looks like an argument marker stays as written.
        {AboutLibrary{QStringLiteral("%2 <b>x</b>"), 2}, "Plays from %2 <b>x</b> \u00B7 2 libraries"},
    };
    for (const auto& c : cases) EXPECT_EQ(aboutLibraryLine(c.library), QString::fromUtf8(c.line));
}

TEST(AboutCard, theVersionStatusShowsTheBuildNumberOnlyWhenItDiffers) {
    const struct {
        std::optional<PackageInfo> info;
        const char* status;
    } cases[] = {
        {PackageInfo{QStringLiteral("2.1.0"), QStringLiteral("2.1.0")}, "Version 2.1.0"},
        {PackageInfo{QStringLiteral("2.1.0"), QStringLiteral("57")}, "Version 2.1.0 (57)"},
        {PackageInfo{QStringLiteral("2.1.0"), QString()}, "Version 2.1.0"},
        {std::nullopt, "Version unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(aboutVersionStatus(AppInfo::versionOf(c.info)), QString::fromLatin1(c.status));
}
