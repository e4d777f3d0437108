// The mini player's mode picked on the settings dialog's Window page, through the row itself, over
// real second windows on an offscreen desktop of two displays.
#include "app/mini/mini_player.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"
#include "tests/app/mini/mini_world.h"

#include <gtest/gtest.h>

using app::MiniPlayerMode;
using Phase = app::MiniPlayer::Phase;
using kstest::MiniWorld;

TEST(MiniPlayerFromSettings, autoOnTheWindowPageBringsItInAtATrackChangeWhileTheMainWindowIsMinimised) {
    MiniWorld world;
    app::AppSettings& settings = world.scope->settings;
    app::SettingsRunFacts::setReader([](const app::SettingsContext&) {
        app::SettingsRunFacts facts;
        facts.secondWindows = true;
        return facts;
    });
    const QList<app::SettingPageDef> pages = app::settingsPages({&settings, &world.tree});
    app::SettingsRunFacts::setReader({});
    const std::optional<app::SettingHit> hit = app::findSettingRow(pages, QStringLiteral("mini.mode"));
    ASSERT_TRUE(hit);
    const auto& mode = dynamic_cast<const app::ChoiceRow&>(*hit->row);
    QVariant autoValue;
    for (const app::SettingOption& option : mode.options())
        if (option.label == QStringLiteral("Auto")) autoValue = option.value;
    ASSERT_TRUE(autoValue.isValid());
    world.set(mode.pick(settings, autoValue));
    EXPECT_EQ(settings.miniMode(), MiniPlayerMode::auto_);

    world.mini->start();
    ASSERT_TRUE(world.passUntil([&] { return world.mini->ready() && world.mini->appliedMode() == MiniPlayerMode::auto_; }));
    // Minimised, the main window has no focus; a restored queue's first track shows nothing.
    world.mainFocused = false;
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Low Tide"), 30),
                world.track(QStringLiteral("t2"), QStringLiteral("High Water"), 30),
                world.track(QStringLiteral("t3"), QStringLiteral("Slack Water"), 30)});
    world.pass(20);
    EXPECT_EQ(world.mini->phase(), Phase::hidden);
    kstest::runTask(world.player->next());
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 2000));
    EXPECT_TRUE(world.miniVisible());

    // Off again through the same row, the next change brings nothing in.
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::hidden; }, 6000));
    world.set(mode.reset(settings));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->appliedMode() == MiniPlayerMode::off; }));
    kstest::runTask(world.player->next());
    world.pass(600);
    EXPECT_EQ(world.mini->phase(), Phase::hidden);
}
