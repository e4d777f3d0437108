/*
 * Tests host::TrayIcon between the app, which calls it over a method channel, and a fake
 * notification area that can refuse the icon, lose it, restart or report what the user does. Tests
 * set the area's fields, make a call or raise an event, and then read what the area shows or which
 * method names the app received. The tooltip, the hover choice and the colours live in the tray
 * object and outlast the shown icon, so several tests change them while nothing is shown. The last
 * test draws the bundled icons themselves.
 */
#include "host/tray_icon.h"
#include "tests/host/fake_desktop.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace {

using End = ks::ChannelMessenger::End;
using Event = platform::TrayIconSurface::Event;

// The lightness of the icon's most opaque pixel.
int inkLightness(const QIcon& icon) {
    const QImage picture = icon.pixmap(24, 24).toImage();
    // Starts at alpha 0, so the first pixel with any ink replaces it. The most opaque pixel is
    // used because the soft edges of a shape are partly transparent and say less about its colour.
    QColor ink(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y).alpha() > ink.alpha()) ink = picture.pixelColor(x, y);
    return ink.lightness();
}

struct Tray : ::testing::Test {
    ks::ChannelMessenger messenger;
    kstest::FakeTheme theme;
    // Not owned: the surface is moved into the tray object, and the tests steer the desktop's side
    // through this pointer.
    kstest::FakeTraySurface* area = nullptr;
    std::unique_ptr<host::TrayIcon> tray;
    ks::MethodChannel app{&messenger, QStringLiteral("kestrand/tray"), End::app};
    QStringList events; // what the app was told

    Tray() {
        auto surface = std::make_unique<kstest::FakeTraySurface>();
        area = surface.get();
        tray = std::make_unique<host::TrayIcon>(&messenger, std::move(surface), theme);
        // Keeps the method's name and drops the arguments, which is enough to check what was told
        // and in which order.
        app.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            events << call.method;
            result.success();
        });
    }

    QVariant ask(const QString& method, QVariant argument = {}) {
        return kstest::runTask(app.call(method, std::move(argument)));
    }
    // An empty optional leaves its key out, which keeps the earlier value. An empty string is
    // still sent and clears the tooltip.
    QVariantMap options(std::optional<QString> tooltip, std::optional<bool> hover) {
        QVariantMap map;
        if (tooltip) map.insert(QStringLiteral("tooltip"), *tooltip);
        if (hover) map.insert(QStringLiteral("hover"), *hover);
        return map;
    }
    // For checking that nothing arrives: there is no condition to wait for, so the event loop
    // simply runs for 20 ms.
    void settle() { kstest::runUntil([] { return false; }, std::chrono::milliseconds(20)); }
};

TEST_F(Tray, showAddsTheIconWithItsTooltipAndTheAppsHoverChoice) {
    EXPECT_FALSE(area->shown);
    EXPECT_EQ(ask(QStringLiteral("show")), QVariant(true));
    ASSERT_TRUE(area->shown);
    // The app handles hovering by default, so the desktop's own tooltip stays off.
    EXPECT_FALSE(area->shown->showTooltip);
    EXPECT_EQ(tray->tooltip(), QStringLiteral("Kestrand"));

    // With hover off the app leaves hovering to the desktop, so showTooltip is the opposite of the
    // hover option.
    EXPECT_EQ(ask(QStringLiteral("show"), options(QStringLiteral("Playing: Song"), false)), QVariant(true));
    EXPECT_TRUE(area->shown->showTooltip);
    EXPECT_EQ(area->shown->tooltip, QStringLiteral("Playing: Song"));
    EXPECT_EQ(area->adds, 1); // the second show updated the icon in place

    EXPECT_EQ(ask(QStringLiteral("show"), options(QString(), std::nullopt)), QVariant(true));
    EXPECT_EQ(area->shown->tooltip, QString());
}

TEST_F(Tray, aDesktopThatCannotTellHoveringShowsItsOwnTooltipEvenWhenTheAppAsksToHandleHovering) {
    // Plays a desktop that does not report hovering. The app could then never show its own popup,
    // so the desktop's tooltip stays on whatever the hover option says.
    area->hovering = false;
    ask(QStringLiteral("show"), options(QStringLiteral("Playing: Song"), true));
    ASSERT_TRUE(area->shown);
    EXPECT_TRUE(area->shown->showTooltip);
    EXPECT_EQ(area->shown->tooltip, QStringLiteral("Playing: Song"));
    ask(QStringLiteral("update"), options(QStringLiteral("Next"), std::nullopt));
    EXPECT_TRUE(area->shown->showTooltip);
    EXPECT_EQ(area->shown->tooltip, QStringLiteral("Next"));
}

TEST_F(Tray, aTooltipIsCutAt127CharactersAndNeverInsideACharacter) {
    ask(QStringLiteral("show"), options(QString(300, u'x'), false));
    EXPECT_EQ(area->shown->tooltip, QString(127, u'x'));
    const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\xb5"); // two UTF-16 units
    // The emoji takes units 127 and 128, so a cut at 127 would keep half of it. The text therefore
    // ends before it, at 126.
    ask(QStringLiteral("update"), options(QString(126, u'a') + emoji + QStringLiteral("tail"), std::nullopt));
    EXPECT_EQ(area->shown->tooltip, QString(126, u'a'));
    // 126 + 2 + 4 units.
    EXPECT_EQ(tray->tooltip().size(), 132); // the whole text is kept for later
}

TEST_F(Tray, updateBeforeShowOnlyKeepsTheTooltipForTheNextShow) {
    // Nothing is shown, so there is no icon to update and the answer is null, but both the text
    // and the hover choice are kept.
    EXPECT_EQ(ask(QStringLiteral("update"), options(QStringLiteral("Paused"), false)), QVariant());
    EXPECT_FALSE(area->shown);
    ask(QStringLiteral("show"));
    EXPECT_EQ(area->shown->tooltip, QStringLiteral("Paused"));
    EXPECT_TRUE(area->shown->showTooltip);
    // Tooltip and hover last across hide and show.
    ask(QStringLiteral("hide"));
    EXPECT_FALSE(area->shown);
    ask(QStringLiteral("show"));
    EXPECT_EQ(area->shown->tooltip, QStringLiteral("Paused"));
}

TEST_F(Tray, argumentsOfOtherTypesAreIgnored) {
    // A number is not turned into text nor text into a bool; both defaults stay.
    ask(QStringLiteral("show"), QVariantMap{{QStringLiteral("tooltip"), 5}, {QStringLiteral("hover"), QStringLiteral("no")}});
    EXPECT_EQ(area->shown->tooltip, QStringLiteral("Kestrand"));
    EXPECT_FALSE(area->shown->showTooltip);
    // A list in place of a map is ignored as a whole, even though it holds the name of an option.
    ask(QStringLiteral("update"), QVariantList{QStringLiteral("tooltip"), QStringLiteral("x")});
    EXPECT_EQ(tray->tooltip(), QStringLiteral("Kestrand"));
    EXPECT_THROW(ask(QStringLiteral("blink")), ks::MethodNotImplemented);
}

TEST_F(Tray, boundsTellTheIconAndEveryMonitorWhileTheIconIsShown) {
    EXPECT_EQ(ask(QStringLiteral("bounds")), QVariant());
    ask(QStringLiteral("show"));
    const QVariantMap bounds = ask(QStringLiteral("bounds")).toMap();
    // Left, top, right and bottom of a 24 × 24 icon. The right edge is left plus width, 1824,
    // where QRect::right() would give 1823.
    EXPECT_EQ(bounds.value(QStringLiteral("icon")), QVariant(QVariantList{1800.0, 1050.0, 1824.0, 1074.0}));
    const QVariantList monitors = bounds.value(QStringLiteral("monitors")).toList();
    ASSERT_EQ(monitors.size(), QGuiApplication::screens().size());
    const QVariantList first = monitors.first().toList();
    // The first four numbers are the monitor's edges in the same order as the icon's, and the
    // fifth is its pixel ratio.
    ASSERT_EQ(first.size(), 6);
    EXPECT_GT(first[2].toDouble(), first[0].toDouble());
    EXPECT_EQ(first[4].toDouble(), QGuiApplication::primaryScreen()->devicePixelRatio());
    EXPECT_EQ(first[5].toDouble(), 1.0);

    area->rect.reset(); // the desktop does not tell where the icon is
    EXPECT_EQ(ask(QStringLiteral("bounds")), QVariant());
    // The rectangle is known again before hiding, so the null answer below comes from the icon
    // being hidden.
    area->rect = QRect(0, 0, 16, 16);
    ask(QStringLiteral("hide"));
    EXPECT_EQ(ask(QStringLiteral("bounds")), QVariant());
}

TEST_F(Tray, withoutTheIconsRectangleTheBoundsAreASquareWhereThePointerWasAtTheLastClick) {
    area->rect.reset();
    ask(QStringLiteral("show"));
    EXPECT_EQ(ask(QStringLiteral("bounds")), QVariant()); // no click yet

    area->pointerAt = QPoint(500, 780);
    area->userDoes(Event::select);
    area->pointerAt = QPoint(10, 10); // where the pointer went afterwards does not count
    QVariantMap bounds = ask(QStringLiteral("bounds")).toMap();
    // A square of 24 centred on the click: 500 - 12 = 488 to 500 + 12 = 512 across, and 768 to 792
    // down.
    EXPECT_EQ(bounds.value(QStringLiteral("icon")), QVariant(QVariantList{488.0, 768.0, 512.0, 792.0}));
    EXPECT_FALSE(bounds.value(QStringLiteral("monitors")).toList().isEmpty());

    area->pointerAt = QPoint(900, 12);
    area->userDoes(Event::contextMenu);
    area->pointerAt.reset(); // a click whose pointer cannot be read keeps the place before it
    area->userDoes(Event::select);
    bounds = ask(QStringLiteral("bounds")).toMap();
    // Still the place of the context menu click, (900, 12), which shows that both kinds of click
    // are remembered.
    EXPECT_EQ(bounds.value(QStringLiteral("icon")), QVariant(QVariantList{888.0, 0.0, 912.0, 24.0}));

    area->rect = QRect(0, 0, 16, 16); // the desktop's own rectangle wins
    bounds = ask(QStringLiteral("bounds")).toMap();
    EXPECT_EQ(bounds.value(QStringLiteral("icon")), QVariant(QVariantList{0.0, 0.0, 16.0, 16.0}));
}

TEST_F(Tray, aRefusedIconAnswersFalseAndIsAddedWhenTheAreaStartsAnew) {
    area->refuseAdding = true;
    EXPECT_EQ(ask(QStringLiteral("show")), QVariant(false));
    // A refusal does not cancel the request: the wish for an icon stays, and the restart below
    // acts on it.
    EXPECT_TRUE(tray->wanted());
    area->refuseAdding = false;
    area->restartArea();
    EXPECT_TRUE(area->shown);
    ASSERT_TRUE(kstest::runUntil([&] { return events == QStringList{QStringLiteral("up")}; }));

    // A restart while the icon is not wanted adds nothing and tells nothing.
    ask(QStringLiteral("hide"));
    // Drops the "up" of the first restart, so that anything found later comes from the second.
    events.clear();
    area->restartArea();
    settle();
    EXPECT_FALSE(area->shown);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Tray, anIconThatTheAreaLostIsAddedAfreshOnUpdate) {
    ask(QStringLiteral("show"));
    // The tray object still believes its icon is there. The update finds it gone and adds it
    // again, hence the second add.
    area->shown.reset(); // the desktop dropped it without telling
    ask(QStringLiteral("update"), options(QStringLiteral("Next song"), std::nullopt));
    ASSERT_TRUE(area->shown);
    EXPECT_EQ(area->adds, 2);
}

TEST_F(Tray, theIconFollowsTheDesktopsColoursAlsoWhileHidden) {
    EXPECT_FALSE(tray->light());
    theme.switchTo(true);
    // With no icon to redraw, the new colours are stored and used by the next show.
    tray->themeChanged();
    EXPECT_TRUE(tray->light());
    ask(QStringLiteral("show"));
    // Lightness runs from 0 to 255, so below 60 is nearly black and above 200 nearly white.
    EXPECT_LT(inkLightness(area->shown->icon), 60); // dark ink on a light panel

    theme.switchTo(false);
    tray->themeChanged();
    EXPECT_FALSE(tray->light());
    EXPECT_GT(inkLightness(area->shown->icon), 200); // swapped in place
}

TEST_F(Tray, theUsersActionsReachTheApp) {
    // The events are raised without waiting in between, and the app must get them in the same
    // order under its own names, such as "click" for select.
    for (Event event : {Event::select, Event::doubleClick, Event::contextMenu, Event::hoverStart, Event::hoverEnd})
        area->userDoes(event);
    ASSERT_TRUE(kstest::runUntil([&] { return events.size() == 5; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("click"), QStringLiteral("doubleClick"), QStringLiteral("menu"),
                                   QStringLiteral("hover"), QStringLiteral("hoverEnd")}));
}

TEST(TrayIcons, bothThemesHaveAnIconAtTheTraySizes) {
    for (const char* name : {":/host/icons/tray_for_dark_theme.svg", ":/host/icons/tray_for_light_theme.svg",
                             ":/host/icons/kestrand.svg"}) {
        SCOPED_TRACE(name);
        const QIcon icon{QString::fromLatin1(name)};
        for (int size : {16, 20, 24, 32, 48}) {
            const QImage picture = icon.pixmap(size, size).toImage();
            // Stops here on a wrong size, as the loops below read pixels up to size in both
            // directions.
            ASSERT_EQ(picture.size(), QSize(size, size));
            int drawn = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) drawn += picture.pixelColor(x, y).alpha() > 0;
            // More than a tenth of the pixels must have some ink, so over 25 of the 256 at size 16
            // and over 230 of the 2304 at size 48.
            EXPECT_GT(drawn, size * size / 10);
        }
    }
}

} // namespace
