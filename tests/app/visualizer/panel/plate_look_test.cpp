// The plate's colour rules: which colour an icon, a name and a switch take in each state.

#include "app/visualizer/panel/plate_look.h"

#include <gtest/gtest.h>

namespace {

using app::PlateLook;

// The rows fix an order of precedence by switching on weaker inputs as well: the disabled row also
// has its own colour, on and hover, and still gets the disabled colour.
TEST(PlateLook, AnIconTakesDisabledThenItsOwnColourThenOnThenHover) {
    const QColor pink = PlateLook::favorite();
    // An invalid QVariant means that the icon has no colour of its own.
    const QVariant none;
    const struct {
        const char* what;
        bool enabled;
        QVariant own;
        bool on;
        bool hovered;
        QColor expected;
    } cases[] = {
        {"disabled, even with a colour of its own", false, QVariant(pink), true, true, PlateLook::disabled()},
        {"its own colour over on and hover", true, QVariant(pink), true, true, pink},
        {"its own colour by name", true, QVariant(QStringLiteral("#F37296")), false, false, pink},
        {"on", true, none, true, false, PlateLook::accent()},
        {"on and hovered stays accent", true, none, true, true, PlateLook::accent()},
        {"off looks plain", true, none, false, false, PlateLook::normal()},
        {"hovered", true, none, false, true, PlateLook::bright()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A colour given as text must come out equal to the same colour given as a QColor.
        EXPECT_EQ(PlateLook::iconColour(c.enabled, c.own, c.on, c.hovered), c.expected);
    }
    // The fourth number is the alpha out of 255, so both colours let what is behind them show
    // through.
    EXPECT_EQ(PlateLook::disabled(), QColor(0x8C, 0x89, 0x95, 110));
    EXPECT_EQ(PlateLook::background(), QColor(0x0F, 0x0E, 0x12, 165));
}

// In the name calls the first argument is open and the second hovered; in the switch calls it is
// on, then hovered. Open or hovered alone is enough for the accent border, and on or hovered alone
// for the bright switch text.
TEST(PlateLook, TheNameButtonKeepsItsOpenLookWithoutHoverAndSwitchesDimWhenOff) {
    EXPECT_EQ(PlateLook::nameText(true, false), PlateLook::bright());
    EXPECT_EQ(PlateLook::nameBorder(true, false), PlateLook::accent());
    EXPECT_EQ(PlateLook::nameText(false, false), PlateLook::normal());
    EXPECT_EQ(PlateLook::nameBorder(false, false), PlateLook::border());
    EXPECT_EQ(PlateLook::nameBorder(false, true), PlateLook::accent());
    EXPECT_EQ(PlateLook::switchText(false, false), PlateLook::dim());
    EXPECT_EQ(PlateLook::switchText(false, true), PlateLook::bright());
    EXPECT_EQ(PlateLook::switchText(true, false), PlateLook::bright());
}

} // namespace
