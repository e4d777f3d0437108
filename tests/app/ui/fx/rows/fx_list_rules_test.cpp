// The rules of the kit's menus, badges, stars, covers and track rows, without a window.
#include "app/theme/fx_colors.h"
#include "app/ui/fx/art/art_peek_layout.h"
#include "app/ui/fx/controls/format_badge_rules.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/text/fx_shortcut_keys.h"
#include "app/ui/fx/menus/menu_layout.h"
#include "app/ui/fx/controls/star_rating_rules.h"
#include "app/ui/fx/rows/track_row_rules.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace app;

// Expected colours are looked up in the standard palette instead of being written as literals, so
// these tests pin which entry a rule picks and not its shade.
const FxColors& c() {
    return FxColors::standard();
}

// --- Shortcut labels ---------------------------------------------------------------------------

TEST(FxShortcutKeys, labelsNameExactlyTheirModifiersAndOneKey) {
    // A default-constructed flag set is empty, so this stands for a bare key press.
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        QString label;
        int key;
        Qt::KeyboardModifiers held;
        bool accepts;
    };
    // The held modifiers must equal the label's set: one too few fails like one too many. Letter
    // case and spaces round the plus do not matter. A label with an unknown part, such as
    // "Hyper+K", matches nothing, not even plain K, so a misspelt modifier cannot widen a
    // shortcut. "F5" and "Ctrl+Up" are refused although Qt has codes for those keys.
    const std::vector<Case> cases = {
        {"Ctrl+Shift+P", Qt::Key_P, ctrlShift, true},
        {"Ctrl+Shift+P", Qt::Key_P, Qt::ControlModifier, false},
        {"Ctrl+Shift+P", Qt::Key_P, ctrlShift | Qt::AltModifier, false},
        {"Ctrl+Shift+P", Qt::Key_P, ctrlShift | Qt::MetaModifier, false},
        {"Ctrl + Shift + P", Qt::Key_P, ctrlShift, true},
        {"E", Qt::Key_E, none, true},
        {"E", Qt::Key_E, Qt::ShiftModifier, false},
        {"e", Qt::Key_E, none, true},
        {QStringLiteral("⌘K"), Qt::Key_K, Qt::MetaModifier, true},
        {QStringLiteral("⌘K"), Qt::Key_K, none, false},
        {QStringLiteral("⌃⇧P"), Qt::Key_P, ctrlShift, true},
        {QStringLiteral("⌘"), Qt::Key_Meta, none, false}, // a lone symbol is a key name, not a key
        {"Option+X", Qt::Key_X, Qt::AltModifier, true},
        {"Del", Qt::Key_Delete, none, true},
        {"Delete", Qt::Key_Delete, none, true},
        {"Esc", Qt::Key_Escape, none, true},
        {"Space", Qt::Key_Space, none, true},
        {"Enter", Qt::Key_Return, none, true},
        {QStringLiteral("↵"), Qt::Key_Return, none, true},
        {"Return", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Enter", Qt::Key_Enter, none, false}, // numeric-pad Enter comes with the keypad flag
        {"F5", Qt::Key_F5, none, false},
        {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, false},
        {"Hyper+K", Qt::Key_K, none, false},
        {"Hyper+K", Qt::Key_K, Qt::ControlModifier, false},
        {"", Qt::Key_E, none, false},
        {"  ", Qt::Key_Space, none, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(fxShortcutAccepts(test.label, test.key, test.held), test.accepts)
            << test.label.toStdString() << " key " << test.key;
    // One label may stand for several key presses. Enter yields two, the main Return key and the
    // numeric pad's Enter, which Qt reports with another key code and the keypad flag.
    EXPECT_EQ(fxShortcutKeys("Enter").size(), 2);
    // A label with a key the rules do not take gives an empty list, not a shortcut made of its
    // modifiers alone.
    EXPECT_TRUE(fxShortcutKeys("Ctrl+F5").isEmpty());
    EXPECT_EQ(fxShortcutKeys(QStringLiteral("⌘K")), fxShortcutKeys("Cmd+K"));
}

TEST(FxMenuLines, shortcutsAreFoundAtTheTopFirstThenOneFlyoutDeep) {
    // Each action adds a different amount, so the total tells which one ran: 1 for the top-level
    // Edit, 5 for the rating, 10 for the flyout's edit, 100 for the line two levels down.
    int runs = 0;
    // The lists are built from the innermost out because each submenu callback captures the next
    // list by reference. They have to outlive every lookup made through the menu.
    const QList<FxMenuEntry> deeper{{.label = "Too deep", .shortcut = "D", .onTap = [&] { runs += 100; }}};
    const QList<FxMenuEntry> flyout{
        {.label = "Rate 5", .shortcut = "5", .onTap = [&] { runs += 5; }},
        {.submenu = [&] { return deeper; }, .label = "Nested"},
        {.label = "Edit in flyout", .shortcut = "E", .onTap = [&] { runs += 10; }},
    };
    // Designated initialisers must follow the order in which the members are declared, which is
    // why `submenu` stands before `label`.
    const QList<FxMenuEntry> menu{
        FxMenuEntry::heading("Track"),
        {.submenu = [&] { return flyout; }, .label = "Rating"},
        FxMenuEntry::dividerLine(),
        {.label = "Edit", .shortcut = "E", .onTap = [&] { runs += 1; }},
        {.label = "Not yet", .shortcut = "N"},
    };
    auto found = fxMenuLineFor(menu, Qt::Key_E, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, "Edit"); // the top level wins over the flyout
    // The lookup itself must not run anything: the total is 1 after this call, which it would not
    // be if finding the line had already tapped it.
    found->onTap();
    EXPECT_EQ(runs, 1);
    found = fxMenuLineFor(menu, Qt::Key_5, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, "Rate 5");
    EXPECT_FALSE(fxMenuLineFor(menu, Qt::Key_D, {})); // only one level of flyouts
    // The modifiers are matched exactly here too, so Ctrl+E does not reach a line labelled plain
    // "E".
    EXPECT_FALSE(fxMenuLineFor(menu, Qt::Key_E, Qt::ControlModifier));
    // A line without an action still matches (its key is swallowed) but is not enabled.
    found = fxMenuLineFor(menu, Qt::Key_N, {});
    // Finding a line and being able to run it are separate questions. A caller has to check
    // `enabled()` before it uses the action of a line it found.
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->enabled());
    EXPECT_TRUE(fxMenuLineWith(menu, "E"));
    EXPECT_EQ(fxMenuLineWith(menu, "E")->label, "Edit");
    // This lookup compares the shortcut's text as written, so "e" finds nothing, whereas matching
    // by key press treats "e" and "E" alike.
    EXPECT_FALSE(fxMenuLineWith(menu, "e"));
    EXPECT_FALSE(FxMenuEntry::heading("Track").enabled());
    // The Rating line has no action of its own; having a submenu is enough to make it enabled.
    EXPECT_TRUE(menu[1].enabled());
}

// --- Menu placement ----------------------------------------------------------------------------

TEST(MenuLayout, menusMoveInFromTheRightFlipAboveTheBottomAndScrollWhenTooTall) {
    const QSizeF window(1000, 700);
    struct Case {
        const char* what;
        QPointF point;
        QSizeF menu;
        bool above;
        QPointF expected;
    };
    // With an 8 px margin the usable area ends at x = 992 and y = 692. At x = 900 a 236 px menu
    // would end at 1136, so it moves to 992 − 236 = 756. From y = 492 a 200 px menu ends exactly
    // at 692 and stays; from 493 it would end at 693 and flips to 493 − 200 = 293. A flip that
    // would land above the window is held at 8.
    const std::vector<Case> cases = {
        {"fits where asked", {100, 100}, {236, 200}, false, {100, 100}},
        {"near the right edge: right edge 8 px from the window's", {900, 100}, {236, 200}, false, {756, 100}},
        {"left of the window: held at 8", {-50, 100}, {236, 200}, false, {8, 100}},
        {"near the bottom: flips above the point", {100, 600}, {236, 200}, false, {100, 400}},
        {"flipped but too tall above: held at 8", {100, 150}, {236, 600}, false, {100, 8}},
        {"fits exactly at the bottom margin", {100, 492}, {236, 200}, false, {100, 492}},
        {"one pixel more flips", {100, 493}, {236, 200}, false, {100, 293}},
        {"taller than the window less 16: starts 8 px from the top", {100, 300}, {236, 2000}, false, {100, 8}},
        {"above: its bottom at the point", {100, 400}, {236, 200}, true, {100, 200}},
        {"above near the top: held at 8", {100, 100}, {236, 200}, true, {100, 8}},
    };
    for (const Case& test : cases) {
        // Each case gets a fresh pin that is not set, so no top edge carries over from the case
        // before.
        MenuPin pin;
        EXPECT_EQ(placeMenu(test.point, test.menu, window, test.above, pin), test.expected) << test.what;
    }
    // The window's height less the 8 px margin at the top and at the bottom: 700 − 16 = 684.
    EXPECT_EQ(menuMaxHeight(700), 684);
    // The content's width is held between the given minimum and 360: 100 is raised to 236, 300 is
    // kept and 500 is cut to 360.
    EXPECT_EQ(menuBoxWidth(100, 236), 236);
    EXPECT_EQ(menuBoxWidth(300, 236), 300);
    EXPECT_EQ(menuBoxWidth(500, 236), 360);
    EXPECT_EQ(menuBoxWidth(100, 188), 188);
    // The menu starts 4 px under the anchor: 50 + 32 + 4 = 86.
    EXPECT_EQ(menuPointBelow(QRectF(100, 50, 32, 32), false, 236), QPointF(100, 86));
    // Aligned right, the menu ends where the anchor ends: 532 − 236 = 296.
    EXPECT_EQ(menuPointBelow(QRectF(500, 50, 32, 32), true, 236), QPointF(296, 86));
    // The point lies 6 px over the anchor's top, 600 − 6 = 594, and x is again 532 − 236 = 296.
    EXPECT_EQ(menuPointAbove(QRectF(500, 600, 32, 32)), QPointF(296, 594));
}

TEST(MenuLayout, aPinnedMenuKeepsItsTopEdgeWhenRebuiltUntilReleased) {
    const QSizeF window(1000, 700);
    MenuPin pin;
    // The pin is set before the first placement and has no edge to hold yet. The menu is therefore
    // placed as usual, flipping to 600 − 200 = 400, and later calls keep that edge.
    pin.set();
    EXPECT_EQ(placeMenu({100, 600}, {236, 200}, window, false, pin).y(), 400);
    // Rebuilt shorter while the flyout is open: it stays where it was.
    EXPECT_EQ(placeMenu({100, 600}, {236, 80}, window, false, pin).y(), 400);
    // Rebuilt taller: still held inside the window.
    EXPECT_EQ(placeMenu({100, 600}, {236, 400}, window, false, pin).y(), 292);
    // An 80 px menu at y = 600 ends at 680, inside the limit of 692, so without the pin it opens
    // downwards. That shows the earlier 400 came from the pin. The 400 px menu had to give way to
    // the margin even while pinned: 692 − 400 = 292.
    pin.release();
    EXPECT_EQ(placeMenu({100, 600}, {236, 80}, window, false, pin).y(), 600);
}

TEST(MenuLayout, flyoutsOpenRightThenLeftThenBelowAndStayInside) {
    const QSizeF window(1000, 700);
    // Room on the right: 1000 − 8 − (line right + 5) ≥ 188 while the line ends at 799.
    auto right = placeFlyout(QRectF(563, 100, 236, 32), {200, 150}, window);
    // The side is chosen by a minimum room of 188 px, not by the width the flyout asks for. This
    // one wants 200, still opens to the right and has its width limited to 188.
    EXPECT_EQ(right.side, FlyoutSide::right);
    // The line ends at 563 + 236 = 799 and a gap of 5 gives 804. The box starts 7 px higher than
    // the line, 100 − 7 = 93.
    EXPECT_EQ(right.position, QPointF(804, 93)); // its first line beside the line that opened it
    EXPECT_EQ(right.maxSize.width(), 188);
    // One pixel further right the line ends at 800, which leaves 992 − 805 = 187 px, one short of
    // the minimum.
    EXPECT_EQ(flyoutSide(QRectF(564, 100, 236, 32), window), FlyoutSide::left);
    auto left = placeFlyout(QRectF(600, 100, 236, 32), {200, 150}, window);
    EXPECT_EQ(left.side, FlyoutSide::left);
    // On the left the flyout ends 5 px before the line: 600 − 5 − 200 = 395.
    EXPECT_EQ(left.position, QPointF(395, 93));
    // No room on either side: below the line, right-aligned to it, or above when too low.
    const QSizeF narrow(400, 700);
    // The line spans 100 to 336 in a 400 px window. That leaves 392 − 341 = 51 px on the right and
    // 100 − 5 − 8 = 87 on the left, both under 188.
    auto below = placeFlyout(QRectF(100, 100, 236, 32), {200, 150}, narrow);
    EXPECT_EQ(below.side, FlyoutSide::below);
    // The box reaches 7 px past the line's right end, 336 + 7 − 200 = 143, the same 7 px by which
    // a side flyout starts above its line. It hangs 2 px under the line: 132 + 2 = 134.
    EXPECT_EQ(below.position, QPointF(143, 134));
    EXPECT_EQ(below.maxSize.width(), 384);
    auto belowFlipped = placeFlyout(QRectF(100, 600, 236, 32), {200, 150}, narrow);
    // Below, it would run from 634 to 784, past 692. It goes above with the same 2 px gap: 600 − 2
    // − 150 = 448.
    EXPECT_EQ(belowFlipped.position, QPointF(143, 448));
    // Near the bottom on the right: held 8 px inside.
    auto low = placeFlyout(QRectF(100, 650, 236, 32), {200, 150}, window);
    // Beside the line it would start at 643 and end at 793, so it is raised to 692 − 150 = 542.
    EXPECT_EQ(low.position, QPointF(341, 542));
    // A line scrolled out of the menu's inner rectangle closes its flyout.
    const QRectF menuBox(100, 100, 250, 300);
    EXPECT_TRUE(flyoutLineInView(QRectF(107, 107, 236, 32), menuBox));
    // This line spans y 90 to 110 and still overlaps the box, which starts at 100. A partial
    // overlap is not enough to keep a flyout open.
    EXPECT_FALSE(flyoutLineInView(QRectF(107, 90, 236, 20), menuBox));
    // An empty rectangle, as from a line without geometry, counts as out of view.
    EXPECT_FALSE(flyoutLineInView(QRectF(), menuBox));
}

// --- Cover sizes -------------------------------------------------------------------------------

TEST(FxArtSizes, decodeWidthsGoUpInStepsOf64PhysicalPixels) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width;
        double ratio;
        std::optional<int> expected;
    };
    // The width times the pixel ratio is rounded up to a multiple of 64: 100 × 1.5 = 150 gives
    // 192, and 200 × 2 = 400 gives 448. An exact multiple stays, while 64.01 already takes the
    // next step. Zero, negative, infinite and NaN widths give no value, so a caller must handle an
    // item that has no usable size yet.
    const std::vector<Case> cases = {
        {100, 1.5, 192}, {100, 1, 128}, {64, 1, 64}, {64.01, 1, 128}, {1, 1, 64}, {200, 2, 448},
        {0, 1, std::nullopt}, {-10, 1, std::nullopt}, {inf, 1, std::nullopt}, {std::nan(""), 1, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(fxDecodeWidthFor(test.width, test.ratio), test.expected) << test.width << " at " << test.ratio;
    // The same address at the same width names the same entry; another width another one.
    const QUrl cover("http://127.0.0.1:9/covers/1.jpg?token=x");
    EXPECT_EQ(fxArtSource(cover, 192), fxArtSource(cover, 192));
    EXPECT_NE(fxArtSource(cover, 192), fxArtSource(cover, 256));
    // Qt hands an image provider the part of the source after the scheme and provider name, so the
    // prefix is cut off here before parsing. The address must come back whole, with its port and
    // query.
    const auto key = FxArtImageProvider::keyOf(fxArtSource(cover, 192).mid(QStringLiteral("image://fxart/").size()));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->address, cover);
    EXPECT_EQ(key->decodeWidth, 192);
    // A malformed id yields no key rather than a partly filled one, even when it begins with a
    // number and a slash.
    EXPECT_FALSE(FxArtImageProvider::keyOf("nonsense"));
    EXPECT_FALSE(FxArtImageProvider::keyOf("12/!!"));
}

TEST(ArtPeekLayout, peeksGoLeftWhenThereIsRoomElseRightAndTheArrowStaysOnTheCard) {
    const QSizeF window(1200, 800);
    auto left = placeArtPeek(QRectF(600, 300, 40, 40), window);
    EXPECT_TRUE(left.onLeft);
    // The numbers fit a card 232 px square with a 13 px gap: x = 600 − 13 − 232 = 355. It is
    // centred on the cover's middle at y = 320, so its top is 320 − 116 = 204 and the arrow sits
    // half way down, at 116.
    EXPECT_EQ(left.position, QPointF(355, 204));
    EXPECT_EQ(left.arrowY, 116);
    auto right = placeArtPeek(QRectF(100, 300, 40, 40), window);
    // On the left the card would start at 100 − 13 − 232 = −145, so it goes right, to 140 + 13 =
    // 153.
    EXPECT_FALSE(right.onLeft);
    EXPECT_EQ(right.position.x(), 153);
    // Near both edges: left, pushed inside the 8 px margin.
    auto squeezed = placeArtPeek(QRectF(100, 300, 40, 40), QSizeF(300, 800));
    EXPECT_TRUE(squeezed.onLeft);
    EXPECT_EQ(squeezed.position.x(), 8);
    // A cover at the very top: the card is held at 8 and its arrow 23 px from the card's top.
    auto top = placeArtPeek(QRectF(600, 0, 20, 20), window);
    EXPECT_EQ(top.position.y(), 8);
    EXPECT_EQ(top.arrowY, 23);
    auto bottom = placeArtPeek(QRectF(600, 780, 20, 20), window);
    // The card is held at 800 − 8 − 232 = 560. The cover's middle at 790 would put the arrow at
    // 230, so it is stopped 23 px short of the card's lower end: 232 − 23 = 209.
    EXPECT_EQ(bottom.arrowY, 209);
}

// --- Format badge ------------------------------------------------------------------------------

TEST(FormatParts, codecDepthRateAndBitRateReadAsTheBadgeShowsThem) {
    struct Case {
        std::optional<qint64> depth;
        std::optional<QString> codec;
        std::optional<qint64> rate;
        std::optional<qint64> bitrate;
        bool withRate;
        QString main;
        std::optional<QString> extra;
    };
    // Rates are shown in kHz. Whole ones have no decimals (48000 reads 48) and others have one,
    // even when it rounds to zero (11025 reads 11.0). A rate, depth or bit rate of zero counts as
    // unknown, and so does a negative rate. When the rate is unknown or switched off, the depth
    // alone reads "24-bit". Without a codec the whole label is empty, whatever else is known.
    const std::vector<Case> cases = {
        {24, "flac", 96000, 2304, true, "FLAC 24/96", "2304"},
        {16, "flac", 44100, std::nullopt, true, "FLAC 16/44.1", std::nullopt},
        {16, "mp3", 44100, 320, true, "MP3 44.1", "320"}, // lossy: no depth
        {24, "flac", std::nullopt, std::nullopt, true, "FLAC 24-bit", std::nullopt},
        {std::nullopt, "flac", std::nullopt, 900, true, "FLAC", "900"},
        {16, "flac", 48000, std::nullopt, true, "FLAC 16/48", std::nullopt},
        {16, "flac", 22050, std::nullopt, true, "FLAC 16/22.1", std::nullopt},
        {16, "flac", 11025, std::nullopt, true, "FLAC 16/11.0", std::nullopt},
        {24, "flac", 176400, std::nullopt, true, "FLAC 24/176.4", std::nullopt},
        {16, "flac", 0, std::nullopt, true, "FLAC 16-bit", std::nullopt},
        {16, "flac", -5, std::nullopt, true, "FLAC 16-bit", std::nullopt},
        {24, "flac", 96000, 0, false, "FLAC 24-bit", std::nullopt},
        {0, "alac", 44100, std::nullopt, true, "ALAC 44.1", std::nullopt},
        {24, std::nullopt, 96000, 2304, true, "", std::nullopt},
        {24, "", 96000, 2304, true, "", std::nullopt},
    };
    for (const Case& test : cases) {
        // Mind the order: `withRate` comes before the bit rate in this call, the reverse of the
        // struct's fields.
        const FormatParts parts = formatPartsFor(test.depth, test.codec, test.rate, test.withRate, test.bitrate);
        EXPECT_EQ(parts.main, test.main) << test.main.toStdString();
        EXPECT_EQ(parts.extra, test.extra) << test.main.toStdString();
    }
    // The last argument switches the bit rate off, so it is left out although one is given.
    EXPECT_FALSE(formatPartsFor(24, "flac", 96000, true, 2304, false).extra);
    EXPECT_EQ(formatLabelFor(24, "flac", 96000), "FLAC 24/96");
    EXPECT_EQ(formatLabelFor(16, "mp3", 44100), "MP3 44.1");
    EXPECT_EQ(formatLabelFor(24, std::nullopt, 96000), "");
    // The dot is a separator between two parts; when either part is missing, it goes as well.
    EXPECT_EQ(formatNumbersText("24/96", QString("2304")), QStringLiteral("24/96·2304"));
    EXPECT_EQ(formatNumbersText("", QString("320")), "320");
    EXPECT_EQ(formatNumbersText("44.1", std::nullopt), "44.1");
}

TEST(FormatBadgeLook, tiersPickColoursFramesAndPaddingAtTheirBoundaries) {
    // The defaults have every part of the badge switched on; the variants below each turn one
    // setting off.
    const FormatBadgeSettings on;
    const FxCap& flac = c().cap(CodecFamily::flac);

    // Here the bit rate comes straight after the codec, then the rate and the depth, unlike the
    // order `formatPartsFor` takes.
    const auto hiRes = FormatBadgeLook::of("flac", 2304, 96000, 24, true, on);
    EXPECT_FALSE(hiRes.empty);
    EXPECT_EQ(hiRes.cap, "FLAC");
    EXPECT_EQ(hiRes.capFill, flac.fill);
    EXPECT_EQ(hiRes.tier, FormatTier::hiRes);
    // A codec family may have its own hi-res colour and wash; one without them falls back to lime.
    // The expectation spells out that fallback, so it holds whichever the palette gives this
    // family.
    EXPECT_EQ(hiRes.numbersColour, flac.hiRes.value_or(c().lime));
    EXPECT_EQ(hiRes.wash, flac.hiResWash.value_or(c().limeWash));
    EXPECT_EQ(hiRes.frame, BadgeFrame::none);
    EXPECT_EQ(hiRes.forms.first().numbersText(), QStringLiteral("24/96·2304"));
    EXPECT_EQ(hiRes.numbersPadding, QMarginsF(5, 3, 5, 3));

    // 48,000 Hz at 16 bits is still lossless; one hertz more is hi-res.
    const auto at48k = FormatBadgeLook::of("flac", std::nullopt, 48000, 16, true, on);
    EXPECT_EQ(at48k.tier, FormatTier::lossless);
    EXPECT_EQ(at48k.numbersColour, c().sub);
    EXPECT_EQ(at48k.frame, BadgeFrame::solid);
    EXPECT_FALSE(at48k.wash);
    EXPECT_EQ(FormatBadgeLook::of("flac", std::nullopt, 48001, 16, true, on).tier, FormatTier::hiRes);

    const auto lossy = FormatBadgeLook::of("mp3", 320, 44100, 16, true, on);
    EXPECT_EQ(lossy.numbersColour, c().dim);
    EXPECT_EQ(lossy.frame, BadgeFrame::dashed);
    // The depth of 16 passed in does not appear, because a lossy codec has no depth to show.
    EXPECT_EQ(lossy.forms.first().numbersText(), QStringLiteral("44.1·320"));
    // Without the outline: no frame and no right padding, except on hi-res numbers.
    const auto plain = FormatBadgeLook::of("mp3", 320, 44100, 16, false, on);
    EXPECT_EQ(plain.frame, BadgeFrame::none);
    EXPECT_EQ(plain.numbersPadding.right(), 0);
    // Hi-res numbers keep their 5 px on the right even with the outline off.
    EXPECT_EQ(FormatBadgeLook::of("flac", 0, 96000, 24, false, on).numbersPadding.right(), 5);

    // Colours off: every cap in `other`, hi-res numbers in lime on the lime wash.
    FormatBadgeSettings grey;
    grey.colours = false;
    const auto greyHiRes = FormatBadgeLook::of("flac", std::nullopt, 96000, 24, true, grey);
    EXPECT_EQ(greyHiRes.capFill, c().cap(CodecFamily::other).fill);
    EXPECT_EQ(greyHiRes.numbersColour, c().lime);
    EXPECT_EQ(greyHiRes.wash, c().limeWash);

    // Badges off, or no codec: nothing at all.
    FormatBadgeSettings hidden;
    hidden.show = false;
    EXPECT_TRUE(FormatBadgeLook::of("flac", 900, 96000, 24, true, hidden).empty);
    EXPECT_TRUE(FormatBadgeLook::of(std::nullopt, 900, 96000, 24, true, on).empty);

    // The sample rate off keeps 24-bit; the bit rate off drops it and its dot.
    FormatBadgeSettings noRate;
    noRate.sampleRate = false;
    // Dropping the rate turns "24/96" into "24-bit" instead of leaving a bare 24, which could be
    // read as a rate.
    EXPECT_EQ(FormatBadgeLook::of("flac", 2304, 96000, 24, true, noRate).forms.first().numbersText(),
              QStringLiteral("24-bit·2304"));
    FormatBadgeSettings noBitrate;
    noBitrate.bitrate = false;
    EXPECT_EQ(FormatBadgeLook::of("flac", 2304, 96000, 24, true, noBitrate).forms.first().numbersText(), "24/96");
}

TEST(FormatBadgeLook, fittingTriesNarrowerFormsOnceEachAndEndsWithTheCapAlone) {
    // The forms run from widest to narrowest, so a badge can take the first one that fits its
    // space.
    const FormatBadgeSettings on;
    const auto forms = [&](std::optional<QString> codec, std::optional<qint64> bitrate, std::optional<qint64> rate,
                           std::optional<qint64> depth) {
        QStringList texts;
        // A form without a numbers part is written as "(cap)", so its place in the order can be
        // checked too.
        for (const BadgePiece& piece : FormatBadgeLook::of(codec, bitrate, rate, depth, true, on).forms)
            texts << (piece.hasNumbersPart() ? piece.numbersText() : QStringLiteral("(cap)"));
        return texts;
    };
    // Each step gives something up: first the sample rate, then the bit rate, then the depth,
    // until the cap is left.
    EXPECT_EQ(forms("flac", 2304, 96000, 24),
              (QStringList{QStringLiteral("24/96·2304"), QStringLiteral("24-bit·2304"), "24-bit", "(cap)"}));
    // With no depth to fall back on, dropping the rate leaves the bit rate alone, and dropping
    // that already gives the cap.
    EXPECT_EQ(forms("mp3", 320, 44100, 16), (QStringList{QStringLiteral("44.1·320"), "320", "(cap)"}));
    // With nothing but a codec, every step comes to the same cap, which is listed once.
    EXPECT_EQ(forms("flac", std::nullopt, std::nullopt, std::nullopt), (QStringList{"(cap)"}));
    EXPECT_EQ(forms("flac", std::nullopt, 44100, 16), (QStringList{"16/44.1", "16-bit", "(cap)"}));
}

// --- Stars -------------------------------------------------------------------------------------

TEST(StarRatingRules, wordsFiguresAndClamping) {
    using namespace star_rating;
    // Ratings count half stars from 0 to 10. A value is rounded first, so 0.4 becomes 0 and 6.6
    // becomes 7, which is 3½. It is then held in range, and NaN reads as not rated. Half a star
    // and one star take the singular.
    const std::vector<std::pair<double, QString>> texts = {
        {0, "Not rated"}, {0.4, "Not rated"}, {-3, "Not rated"}, {std::nan(""), "Not rated"},
        {1, QStringLiteral("½ star")}, {2, "1 star"}, {3, QStringLiteral("1½ stars")}, {4, "2 stars"},
        {9, QStringLiteral("4½ stars")}, {10, "5 stars"}, {14, "5 stars"}, {6.6, QStringLiteral("3½ stars")},
    };
    for (const auto& [value, text] : texts) EXPECT_EQ(starsText(value), text) << value;
    // The figure for no rating is empty, not "0", and half a star has no leading zero.
    EXPECT_EQ(starsFigure(0), "");
    EXPECT_EQ(starsFigure(1), QStringLiteral("½"));
    EXPECT_EQ(starsFigure(3), QStringLiteral("1½"));
    EXPECT_EQ(starsFigure(10), "5");
}

TEST(StarRatingRules, positionsPicksAndKeys) {
    using namespace star_rating;
    // 13 px stars 1.5 px apart: the left half of a star is its half, the right half and the gap
    // after it the full star.
    EXPECT_EQ(ratingAt(0, 13, 1.5), 1);
    // One star and its gap take 14.5 px, and a star's half ends at 6.5. So x = 6.4 is a half, 6.5
    // a full star, and 14 lies in the gap and still belongs to the first star.
    EXPECT_EQ(ratingAt(6.4, 13, 1.5), 1);
    EXPECT_EQ(ratingAt(6.5, 13, 1.5), 2);
    EXPECT_EQ(ratingAt(14, 13, 1.5), 2);
    EXPECT_EQ(ratingAt(14.5, 13, 1.5), 3);
    // The fifth star starts at 4 × 14.5 = 58; 3 px into it is its left half, so 4 × 2 + 1 = 9.
    EXPECT_EQ(ratingAt(4 * 14.5 + 3, 13, 1.5), 9);
    EXPECT_EQ(ratingAt(500, 13, 1.5), 10);
    // Left of the stars gives the lowest rating, not 0; a position cannot clear a rating.
    EXPECT_EQ(ratingAt(-20, 13, 1.5), 1);
    // Picking the current rating clears it.
    EXPECT_EQ(ratingAfterPick(7, 7), 0);
    EXPECT_EQ(ratingAfterPick(8, 7), 8);
    // The picked value is held to the top of the scale, 10.
    EXPECT_EQ(ratingAfterPick(12, 3), 10);
    // Keys: handled even when nothing changes.
    EXPECT_EQ(ratingAfterKey(Qt::Key_Right, 10), 10);
    EXPECT_EQ(ratingAfterKey(Qt::Key_Up, 3), 4);
    EXPECT_EQ(ratingAfterKey(Qt::Key_Left, 0), 0);
    EXPECT_EQ(ratingAfterKey(Qt::Key_Down, 7), 6);
    EXPECT_EQ(ratingAfterKey(Qt::Key_Backspace, 0), 0);
    EXPECT_EQ(ratingAfterKey(Qt::Key_Delete, 9), 0);
    // A key that does not rate gives no value, whereas 0 is a real answer meaning cleared. Callers
    // must test whether a value is there, not whether it is zero.
    EXPECT_FALSE(ratingAfterKey(Qt::Key_A, 4));
    // 7 reads three filled stars, a half and an outlined one.
    const std::vector<StarGlyph> seven = {StarGlyph::filled, StarGlyph::filled, StarGlyph::filled, StarGlyph::half,
                                          StarGlyph::outlined};
    // Stars are counted from 0: star i is filled from 2i + 2 and half at 2i + 1, so a rating of 7
    // makes star 3 the half one.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(glyphOf(i, 7), seven[size_t(i)]) << i;
    // A half-filled star counts as lit.
    EXPECT_TRUE(isLit(3, 7));
    EXPECT_FALSE(isLit(4, 7));
}

TEST(StarRatingRules, thePickerStaysFourPixelsInsideTheOverlay) {
    using namespace star_rating;
    const QSizeF overlay(800, 600);
    // The picker is centred on the point. Its width is 205, so x = 400 − 102.5 = 297.5, and y =
    // 300 − 21 = 279 fits a height of 42. Near the far corner it is held at 800 − 4 − 205 = 591
    // and 600 − 4 − 42 = 554.
    EXPECT_EQ(pickerPosition({400, 300}, overlay), QPointF(297.5, 279));
    EXPECT_EQ(pickerPosition({790, 595}, overlay), QPointF(591, 554));
    EXPECT_EQ(pickerPosition({5, 5}, overlay), QPointF(4, 4));
    EXPECT_EQ(pickerWidth, 14 + 2 + (5 * 26 + 4 * 4) + 10 + 1 + 4 + 28);
}

// --- Track rows --------------------------------------------------------------------------------

TEST(TrackPressMemory, aSecondPressOnTheSameTrackUnder350MsPlays) {
    // Time moves here only through `advance`, so the gaps between presses are exact. The clock is
    // declared before the memory and so is destroyed after it.
    kstest::FakeClock clock;
    TrackPressMemory memory(clock);
    EXPECT_FALSE(memory.press("a"));
    clock.advance(349);
    EXPECT_TRUE(memory.press("a"));

    // 350 ms apart: two selections.
    clock.advance(1000);
    EXPECT_FALSE(memory.press("a"));
    clock.advance(350);
    // The limit is exclusive: 349 ms still makes a pair, 350 no longer does.
    EXPECT_FALSE(memory.press("a"));

    // Three quick presses: a play, then a selection that starts a new pair.
    clock.advance(1000);
    EXPECT_FALSE(memory.press("b"));
    clock.advance(100);
    EXPECT_TRUE(memory.press("b"));
    clock.advance(100);
    // The play used up both presses. If the second were still remembered, this third one, 100 ms
    // later, would play again.
    EXPECT_FALSE(memory.press("b"));
    clock.advance(100);
    EXPECT_TRUE(memory.press("b"));

    // Another track in between: no double press.
    clock.advance(1000);
    EXPECT_FALSE(memory.press("a"));
    clock.advance(100);
    EXPECT_FALSE(memory.press("c"));
    clock.advance(100);
    // This press comes 200 ms after the first on the same track, within the limit, but the press
    // on "c" has taken the place of the remembered one.
    EXPECT_FALSE(memory.press("a"));
}

TEST(TrackRowRules, durationsTitlesAndColumnWidths) {
    // Durations come in milliseconds. Once there is an hour, the minutes are padded to two digits.
    EXPECT_EQ(trackDurationText((3600 + 5 * 60 + 3) * 1000), "1:05:03");
    // The remaining 999 ms are cut off, not rounded up to 4:10.
    EXPECT_EQ(trackDurationText((4 * 60 + 9) * 1000 + 999), "4:09");
    EXPECT_EQ(trackDurationText(0), "0:00");
    EXPECT_EQ(trackDurationText(59 * 60 * 1000), "59:00");
    // When both flags are set the first one decides the colour.
    EXPECT_EQ(trackTitleColour(true, true), c().accentSoft);
    EXPECT_EQ(trackTitleColour(false, true), c().dim);
    EXPECT_EQ(trackTitleColour(false, false), c().text);

    ks::Track track;
    track.artistName = "Ann";
    // The artist goes under the title only when the artist has no column of its own; a text passed
    // in is shown even then.
    EXPECT_EQ(trackSubtitle(track, std::nullopt, {TrackColumn::title, TrackColumn::album}), "Ann");
    EXPECT_EQ(trackSubtitle(track, std::nullopt, {TrackColumn::title, TrackColumn::artist}), "");
    EXPECT_EQ(trackSubtitle(track, QString("Chapter 2"), {TrackColumn::title, TrackColumn::artist}), "Chapter 2");

    // Fixed columns get their width; the others share what is left by their flex.
    const QList<double> widths =
        trackColumnWidths({TrackColumn::title, TrackColumn::album, TrackColumn::duration}, 56 + 380);
    // The title and the album share the 380 px left after the fixed 56 in the ratio 22 to 16,
    // which gives 220 and 160.
    EXPECT_NEAR(widths[0], 380.0 * 22 / 38, 1e-9);
    EXPECT_NEAR(widths[1], 380.0 * 16 / 38, 1e-9);
    EXPECT_EQ(widths[2], 56);
    // A fixed column keeps its width even when less is available, so the widths can add up to more
    // than the row has.
    EXPECT_EQ(trackColumnWidths({TrackColumn::duration}, 10), QList<double>{56});
    EXPECT_EQ(trackLeadingWidth(true), 28);
    EXPECT_EQ(trackLeadingWidth(false), 44);
}

TEST(TrackRowRules, headingsShowTheSortColumnAndArtistOnTheTitleWithoutAnArtistColumn) {
    const QList<TrackColumn> withoutArtist{TrackColumn::title, TrackColumn::album, TrackColumn::duration};
    // With no artist column to carry the sort mark, the title's heading takes it over, text and
    // direction included.
    auto title = trackHeadingCell(TrackColumn::title, TrackSort::by(TrackColumn::artist, false), withoutArtist);
    EXPECT_EQ(title.text, "ARTIST");
    EXPECT_TRUE(title.active);
    EXPECT_EQ(title.ascending, false);
    const QList<TrackColumn> withArtist{TrackColumn::title, TrackColumn::artist};
    // The same sort with an artist column present leaves the title's heading inactive under its
    // own name.
    title = trackHeadingCell(TrackColumn::title, TrackSort::by(TrackColumn::artist), withArtist);
    EXPECT_EQ(title.text, "TITLE");
    EXPECT_FALSE(title.active);
    EXPECT_FALSE(title.ascending);
    auto duration = trackHeadingCell(TrackColumn::duration, TrackSort::by(TrackColumn::duration), withArtist);
    EXPECT_EQ(duration.text, "TIME");
    EXPECT_TRUE(duration.active);
    EXPECT_TRUE(duration.alignRight);
    // An unsorted list marks no heading, not even one whose column could be sorted by.
    EXPECT_FALSE(trackHeadingCell(TrackColumn::album, TrackSort::unsorted(), withArtist).active);
}

} // namespace
