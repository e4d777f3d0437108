// The library shell's view-model over real stores of the store tree: where it starts, leaving
// home once no home section is shown, and the toasts it shows for notices, work and passes.
#include "app/core/artists/artists_pass.h"
#include "app/state/app_settings.h"
#include "app/state/notices.h"
#include "app/state/preferences.h"
#include "app/start/store_tree.h"
#include "app/ui/shell/frame/library_shell_model.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using kstest::runTask;
using kstest::runUntil;

namespace {

struct Stores {
    QTemporaryDir dir;
    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    app::Notices notices;
    app::ArtistsPass pass;
    app::StoreTree tree;

    Stores() {
        preferences.emplace(dir.filePath(QStringLiteral("preferences.json")));
        settings.load(*preferences);
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("Notices"), &notices);
        tree.give(QStringLiteral("ArtistsPass"), &pass);
    }
};

QString shownText(const app::LibraryShellModel& model) {
    return model.toasts()->current() ? model.toasts()->current()->text() : QString();
}

} // namespace

TEST(LibraryShellModel, startsAtTheOpeningViewAndLeavesHomeWhenNoHomeSectionIsShown) {
    Stores stores;
    runTask(stores.settings.setStartView(app::StartView::home));
    app::LibraryShellModel model;
    model.setStores(&stores.tree);
    EXPECT_EQ(model.navigator()->sectionName(), QStringLiteral("home"));

    model.navigator()->push({{QStringLiteral("type"), QStringLiteral("AlbumScreen")}});
    for (const app::HomeSection section : app::allOf<app::HomeSection>())
        runTask(stores.settings.setHomeShown(section, false));
    // Home becomes albums when nothing of it is shown.
    EXPECT_EQ(model.navigator()->sectionName(), QStringLiteral("albums"));
    EXPECT_EQ(model.navigator()->depth(), 1);
    // A gone playlist goes to home when it is shown, else to the start section.
    model.playlistGone();
    EXPECT_EQ(model.navigator()->sectionName(), QStringLiteral("albums"));
    runTask(stores.settings.setHomeShown(app::HomeSection::radios, true));
    model.playlistGone();
    EXPECT_EQ(model.navigator()->sectionName(), QStringLiteral("home"));
}

TEST(LibraryShellModel, noticesWorkAndPassesShowAsToastsUntilTheShellEnds) {
    Stores stores;
    app::LibraryShellModel model;
    model.setStores(&stores.tree);

    stores.notices.say(QStringLiteral("Could not save the rating: the server said no."));
    EXPECT_EQ(shownText(model), QStringLiteral("Could not save the rating: the server said no."));
    stores.notices.working(QStringLiteral("Reading 3 folders…"));
    EXPECT_EQ(model.toasts()->current()->kind(), QStringLiteral("busy"));
    stores.notices.working(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return model.toasts()->current() == nullptr; }));

    // A pass on a source that the app state does not name: "your server".
    stores.pass.update(QStringLiteral("s"), 5, 50);
    EXPECT_EQ(shownText(model), QStringLiteral("Finding every artist on your server · 5 of 50 songs"));
    model.toasts()->removeCurrent();

    model.ended();
    stores.notices.say(QStringLiteral("Could not play: gone."));
    stores.pass.update(QStringLiteral("s2"), 0, 10);
    EXPECT_EQ(model.toasts()->current(), nullptr);
}
