// The known values a tag field offers: the artists and genres of the chosen libraries, cleaned,
// without repeats and sorted.
#include "app/core/combined/combined_backend.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/controls/tag_field_rules.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using kstest::runTask;

// Checks the values offered for genres and for artists against one fixture source holding two
// libraries. The genres go through a combined backend with a chosen library; the artists are read
// from listings taken straight from the source, with no library choice.
TEST(TagFieldKnownValues, artistsAndGenresOfTheChosenLibraries) {
    auto folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    const ks::Library main = kstest::lib(QStringLiteral("fold-lib"));
    const ks::Library other = kstest::lib(QStringLiteral("other"));
    folders->libraryList = {main, other};
    // Each entry tests one rule: " jazz " is trimmed, "JAZZ" repeats it in another case and is
    // dropped, the empty name disappears, and "Polka" belongs only to the library that is not
    // chosen.
    folders->allGenres = {ks::Genre{QStringLiteral(" jazz "), {main}}, ks::Genre{QStringLiteral("Blues"), {main}},
                          ks::Genre{QStringLiteral("JAZZ"), {main}}, ks::Genre{QStringLiteral(""), {main}},
                          ks::Genre{QStringLiteral("Polka"), {other}}};
    app::CombinedBackend combined;
    combined.setSources(folders.get(), {});
    // The combined backend's library key is the source's own id, fold-lib, behind the prefix "f~".
    EXPECT_EQ(runTask(app::knownGenres(combined, QSet<QString>{QStringLiteral("f~fold-lib")})),
              (QStringList{"Blues", "jazz"}));

    // "zed" comes first so that the expected order proves the sorting.
    folders->allArtists = {kstest::artist(QStringLiteral("1"), QStringLiteral("zed"), main),
                           kstest::artist(QStringLiteral("2"), QStringLiteral(" Ann "), main),
                           kstest::artist(QStringLiteral("3"), QStringLiteral("ann"), main),
                           kstest::artist(QStringLiteral("4"), QStringLiteral("   "), main)};
    EXPECT_EQ(runTask(app::knownArtists(app::LibraryListings::of(*folders, 1), std::nullopt)), (QStringList{"Ann", "zed"}));
}
