// The library menu: one line per library of the combined library, grouped by source, whose light
// says whether it is on and whose choice toggles it in the real library filter.
#include "app/core/combined/combined_backend.h"
#include "app/state/library_filter.h"
#include "app/state/preferences.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/shell/frame/library_menu.h"
#include "tests/app/ui/shell/scope/scope_fixture.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

namespace {

// Each line as "name*" (lit) or "name" (off), a divider as "|".
QStringList picture(const QList<app::FxMenuEntry>& entries) {
    // Dividers are taken out first, because the checks below demand a light and a tap action that
    // hold for library lines alone.
    QStringList lines;
    for (const app::FxMenuEntry& entry : entries) {
        if (entry.divider) {
            lines.append(QStringLiteral("|"));
            continue;
        }
        // A line has to keep the menu open when tapped, and its text is muted exactly when its
        // light is off.
        EXPECT_TRUE(entry.keepOpen && entry.led && entry.onTap) << entry.label.toStdString();
        EXPECT_EQ(entry.muted, !entry.led->lit) << entry.label.toStdString();
        lines.append(entry.label + (entry.led->lit ? QStringLiteral("*") : QString()));
    }
    return lines;
}

// The filter keeps a pointer to the preferences and those write below the temporary folder, so the
// members are declared in that order and destroyed in reverse.
class LibraryMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source chosen here names the key that stored() reads, so both have to use the same
        // id.
        filter.useSource(QStringLiteral("plex:home"));
        local.libraryList = {{QStringLiteral("1"), QStringLiteral("Rips")}, {QStringLiteral("2"), QStringLiteral("Tapes")}};
    }
    // Builds the menu anew from the current sources and filter on each call, so a picture taken
    // after choose() shows its effect.
    QList<app::FxMenuEntry> entries() {
        QList<app::FxMenuEntry> list;
        for (const app::LibraryMenuLine& line : app::libraryMenuLines(servers.pointers(), nullptr, combined, filter))
            list.append(line.entry);
        return list;
    }
    // Taps the first line with this label and returns from inside the loop, so the failure is
    // reached only when no line matches.
    void choose(const QString& label) {
        for (const app::FxMenuEntry& entry : entries())
            if (entry.label == label) return entry.onTap();
        ADD_FAILURE() << "no line " << label.toStdString();
    }
    // Gives nullopt when no selection is saved, which the tests tell apart from a saved list.
    std::optional<QStringList> stored() { return preferences.getStringList(QStringLiteral("libraries.selected.plex:home")); }

    kstest::TempAppSupport support;
    app::Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    app::LibraryFilter filter{&preferences};
    kstest::FakeBackend local{QStringLiteral("local"), QStringLiteral("Folders")};
    kstest::ScopeServers servers;
    app::CombinedBackend combined;
};

TEST_F(LibraryMenuTest, serversComeFirstThenOtherSourcesThenFoldersWithDividers) {
    // With folders alone there is a single group, hence no divider.
    combined.setSources(&local, {});
    EXPECT_EQ(picture(entries()), (QStringList{"Rips*", "Tapes*"}));

    // The reference stays valid when the next server is added, since the list holds the sources by
    // unique_ptr.
    app::ServerSource& home = servers.add({.tag = "s", .name = "Home", .libraries = {{"1", "Music"}, {"2", "Talks"}}});
    // A server that is down gives no group; the other sources' libraries come after the servers.
    servers.add({.tag = "s2", .name = "Attic", .connected = false});
    kstest::FakeBackend stray(QStringLiteral("stray"), QStringLiteral("Stray"));
    stray.libraryList = {{QStringLiteral("9"), QStringLiteral("Loose")}};
    // No saved server has the tag s3, so Loose lands in the middle group. It is listed before Home
    // here, yet Music still comes first.
    combined.setSources(&local, {{QStringLiteral("s3"), &stray}, {QStringLiteral("s"), home.backend()}});
    EXPECT_EQ(picture(entries()), (QStringList{"Music*", "Talks*", "|", "Loose*", "|", "Rips*", "Tapes*"}));
    // stray is a local while combined belongs to the fixture, so its pointer is dropped before
    // stray is destroyed.
    combined.setSources(&local, {});
}

TEST_F(LibraryMenuTest, choosingALineTogglesItsLibraryAndTheLastLitOneStays) {
    app::ServerSource& home = servers.add({.tag = "s", .name = "Home", .libraries = {{"1", "Music"}}});
    combined.setSources(&local, {{QStringLiteral("s"), home.backend()}});
    int notified = 0;
    QObject::connect(&filter, &app::LibraryFilter::changed, [&] { ++notified; });

    choose(QStringLiteral("Tapes"));
    EXPECT_EQ(picture(entries()), (QStringList{"Music*", "|", "Rips*", "Tapes"}));
    // Turning off Tapes (f~2) with nothing selected saves the libraries that remain on.
    EXPECT_EQ(stored(), (QStringList{"f~1", "s~1"}));
    EXPECT_EQ(notified, 1);

    choose(QStringLiteral("Tapes"));
    EXPECT_EQ(picture(entries()), (QStringList{"Music*", "|", "Rips*", "Tapes*"}));
    EXPECT_EQ(stored(), std::nullopt); // every library again: no selection

    // Narrows the filter to Music, the first combined library, so that the next tap hits the last
    // lit line.
    filter.only({combined.libraries().front()}, combined.libraries());
    EXPECT_EQ(picture(entries()), (QStringList{"Music*", "|", "Rips", "Tapes"}));
    choose(QStringLiteral("Music"));
    EXPECT_EQ(picture(entries()), (QStringList{"Music*", "|", "Rips", "Tapes"}));
    EXPECT_EQ(stored(), (QStringList{"s~1"}));

    // The lights take the library colours by position in the whole list.
    const QList<app::FxMenuEntry> lines = entries();
    EXPECT_EQ(lines[2].led->colour, app::FxLibraryColors::forLibrary(QStringLiteral("Rips"), 1));
}

} // namespace
