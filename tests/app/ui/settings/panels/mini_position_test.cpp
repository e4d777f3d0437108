// The mini player's position picker over the Window page's own rows and real settings on a
// temporary file: its caption and note with one display and with two, the layout's breakpoint,
// the screen heading's changed mark and a corner picked through it.
#include "app/ui/settings/panels/mini_position_picker.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Keeps the first `count` of two made-up displays: 1 gives Studio alone, 2 adds Side. mid() clamps
// its length, so 0 gives none and anything above 2 still gives both. Side starts at x 1920, where
// Studio ends, and that name and origin are what the stored key "Side@1920,0" in the tests below
// refers to.
SettingsRunFacts withDisplays(int count) {
    SettingsRunFacts facts;
    facts.secondWindows = true;
    const QList<DisplayInfo> all{DisplayInfo{QStringLiteral("Studio"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1, true},
                                 DisplayInfo{QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024), 1, false}};
    facts.displays = all.mid(0, count);
    return facts;
}

// The picker the "Position" row hands its view, on pages built over those facts.
std::shared_ptr<const MiniPositionDef> positionPicker(const SettingsRunFacts& facts, const SettingsContext& context) {
    // The reader is shared by the whole process, so it is in place only while the pages are built
    // and is emptied straight after; otherwise these displays would reach whatever builds pages
    // next. The lambda holds its own copy of the facts.
    SettingsRunFacts::setReader([facts](const SettingsContext&) { return facts; });
    const QList<SettingPageDef> pages = settingsPages(context);
    SettingsRunFacts::setReader({});
    // Casting to a reference throws std::bad_cast when the row is of another kind, so a changed
    // row type fails here and not in a later check.
    const auto& row = dynamic_cast<const CompoundRow&>(*findSettingRow(pages, QStringLiteral("mini.position"))->row);
    // A missing or differently typed "picker" property comes out as a null pointer, which callers
    // have to check. Shared ownership keeps the picker itself alive after the local pages are
    // gone.
    return row.view(context).properties.value(QStringLiteral("picker")).value<std::shared_ptr<const MiniPositionDef>>();
}

} // namespace

TEST(MiniPositionPicker, theCaptionAndTheNoteWithOneDisplayAndWithTwo) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const std::shared_ptr<const MiniPositionDef> one = positionPicker(withDisplays(1), world.context());
    const std::shared_ptr<const MiniPositionDef> two = positionPicker(withDisplays(2), world.context());
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(one->screen);
    ASSERT_TRUE(two->screen);

    EXPECT_EQ(miniPositionCaption(*one, settings), QStringLiteral("Bottom right"));
    EXPECT_EQ(miniPositionNote(false), QStringLiteral("Slides in, as it does on a track change."));
    EXPECT_EQ(miniPositionCaption(*two, settings), QStringLiteral("Bottom right \u00B7 the main window\u2019s screen"));
    EXPECT_EQ(miniPositionNote(true), QStringLiteral("Slides in on that screen, as it does on a track change."));
    // No new picker is built after these two changes: the caption has to read the corner and the
    // display from the settings each time it is asked.
    runTask(settings.setMiniCorner(ScreenCorner::topLeft));
    runTask(settings.setMiniDisplay(QStringLiteral("Side@1920,0")));
    EXPECT_EQ(miniPositionCaption(*two, settings), QStringLiteral("Top left \u00B7 Side"));

    // Both sides of the breakpoint are pinned: 448 is the first width that goes side by side, and
    // 447 still does not.
    EXPECT_FALSE(miniPositionSideBySide(447));
    EXPECT_TRUE(miniPositionSideBySide(448));
}

TEST(MiniPositionPicker, theModelPicksACornerAndMarksAChangedScreen) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    MiniPositionModel model;
    model.setPicker(QVariant::fromValue(positionPicker(withDisplays(2), world.context())));
    model.setSettings(&settings);
    ASSERT_TRUE(model.hasScreen());
    ASSERT_NE(model.screenRow(), nullptr);
    EXPECT_FALSE(model.screenModified());
    EXPECT_EQ(model.screenLabel(), QStringLiteral("The main window\u2019s"));

    QStringList chosen;
    // Gathering every chosen label, and not stopping at the first, makes the comparison fail both
    // when no corner is chosen and when two are.
    for (const QVariant& corner : model.corners())
        if (corner.toMap().value(QStringLiteral("chosen")).toBool()) chosen.append(corner.toMap().value(QStringLiteral("label")).toString());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Bottom right")});

    model.pickCorner(QStringLiteral("topRight"));
    // The pick is watched for in the settings and not taken as done when the call returns; the
    // caption is compared only after the corner has been stored.
    ASSERT_TRUE(runUntil([&] { return settings.miniCorner() == ScreenCorner::topRight; }));
    EXPECT_EQ(model.caption(), QStringLiteral("Top right \u00B7 the main window\u2019s screen"));

    // This goes straight to the settings and past the model, so the mark and the label have to
    // follow a change made elsewhere.
    runTask(settings.setMiniDisplay(QStringLiteral("Side@1920,0")));
    EXPECT_TRUE(model.screenModified());
    EXPECT_EQ(model.screenLabel(), QStringLiteral("Side"));
    // Without a mini player, Preview changes nothing here.
    model.preview();
    EXPECT_EQ(settings.miniCorner(), ScreenCorner::topRight);

    // The settings still name Side from the steps above, while this picker knows Studio alone. The
    // screen row has to stay away because there is one display, whatever display is stored.
    MiniPositionModel single;
    single.setPicker(QVariant::fromValue(positionPicker(withDisplays(1), world.context())));
    single.setSettings(&settings);
    EXPECT_FALSE(single.hasScreen());
    EXPECT_EQ(single.screenRow(), nullptr);
    EXPECT_EQ(single.note(), QStringLiteral("Slides in, as it does on a track change."));
}
