/*
 * Checks the rules behind the controls, tips, texts and page effects by calling their functions
 * directly, without a QML scene. The tests mostly feed fixed inputs to a function and compare the
 * result with numbers written out here, so a changed padding, colour or curve shows up as one
 * failed line. Palette colours are read through ruleColors() where a look is compared. The text
 * width test first loads the fonts and empties a shared cache, and the route stack test runs the
 * event loop because its signal arrives late.
 */
#include "app/core/source_errors.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/text/balanced_text.h"
#include "app/ui/fx/text/credit_links_text.h"
#include "app/ui/fx/controls/dashed_outline.h"
#include "app/ui/fx/controls/fx_control_looks.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/text/fx_key_caps.h"
#include "app/ui/fx/controls/hit_reach.h"
#include "app/ui/fx/controls/now_playing_bars_motion.h"
#include "app/ui/fx/pages/route_stack.h"
#include "app/ui/fx/pages/scroll_shade.h"
#include "app/ui/fx/menus/tip_layout.h"
#include "app/theme/fx_fonts.h"
#include "app/theme/fx_theme.h"
#include "ks_core/base/error.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTextLayout>

namespace {

// The looks are compared with the palette's named colours, so changing a shade in the palette does
// not break these tests, while picking a different name in a look does.
const app::FxColors& ruleColors() {
    return app::FxColors::standard();
}

TEST(FxKeyCaps, splitsAtPlusSignsAndSpacesAndDropsEmptyParts) {
    // Empty parts come from a doubled plus, a plus at the end or a text of spaces, and none of
    // them may become an empty cap. A hyphen does not separate, so "Double-click" stays one cap. A
    // null string gives an empty list.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("Ctrl+Shift+P"), {"Ctrl", "Shift", "P"}},
        {QStringLiteral("Ctrl + Shift + P"), {"Ctrl", "Shift", "P"}},
        {QStringLiteral("Ctrl++K"), {"Ctrl", "K"}},
        {QStringLiteral("Alt+"), {"Alt"}},
        {QStringLiteral("Double-click"), {"Double-click"}},
        {QStringLiteral(" "), {}},
        {QString(), {}},
    };
    // The input is added to the message because the line is the same for all cases.
    for (const auto& [text, caps] : cases) EXPECT_EQ(app::fxKeyCaps(text), caps) << text.toStdString();
}

TEST(FxPillLook, filledOrPlainFadedWhenDisabledAndPaddedByIconAndSize) {
    // The arguments are, in order: primary, hovered, enabled, with an icon, compact. This is the
    // plain pill at rest without an icon, with 18 px on the left; the icon below reduces that to
    // 16.
    const auto rest = app::FxPillLook::of(false, false, true, false, false);
    EXPECT_EQ(rest.fill, ruleColors().raised);
    EXPECT_EQ(rest.border, ruleColors().line);
    EXPECT_EQ(rest.borderWidth, 1);
    EXPECT_EQ(rest.ink, ruleColors().text);
    EXPECT_EQ(rest.leftPadding, 18);
    EXPECT_EQ(rest.rightPadding, 20);
    EXPECT_EQ(app::FxPillLook::of(false, true, true, false, false).fill, ruleColors().raisedHigh);

    const auto primary = app::FxPillLook::of(true, false, true, true, false);
    EXPECT_EQ(primary.fill, ruleColors().lime);
    EXPECT_EQ(primary.borderWidth, 0);
    EXPECT_EQ(primary.ink, ruleColors().onLime);
    EXPECT_EQ(primary.leftPadding, 16);
    const auto hoveredPrimary = app::FxPillLook::of(true, true, true, true, false);
    // Hovering a primary pill changes the alpha and not the hue. rgb() leaves the alpha out of the
    // comparison, and the alpha is checked on its own with a tolerance because a colour stores it
    // in whole steps.
    EXPECT_EQ(hoveredPrimary.fill.rgb(), ruleColors().lime.rgb());
    EXPECT_NEAR(hoveredPrimary.fill.alphaF(), 0.9, 0.01);

    // Compact has its own set of paddings and sizes: with an icon the left side is 10 px here
    // against 16 in the normal size.
    const auto compact = app::FxPillLook::of(false, false, true, true, true);
    EXPECT_EQ(compact.leftPadding, 10);
    EXPECT_EQ(compact.rightPadding, 14);
    EXPECT_EQ(compact.iconSize, 15);
    EXPECT_EQ(compact.labelSize, 12.5);

    // Without an action: faded, the basic cursor, and still the hover fill under the pointer.
    const auto disabled = app::FxPillLook::of(false, true, false, false, false);
    EXPECT_EQ(disabled.opacity, 0.45);
    EXPECT_FALSE(disabled.clickCursor);
    // The fade and the hover fill are independent of each other: a disabled pill still answers to
    // the pointer, unlike the disabled icon button in the next test.
    EXPECT_EQ(disabled.fill, ruleColors().raisedHigh);
}

TEST(FxIconButtonLook, colourFollowsActiveHoverAndFill) {
    using L = app::FxIconButtonLook;
    // An invalid colour stands for "the caller gave none", which lets the look choose by state.
    const QColor none;
    EXPECT_EQ(L::of(false, false, false, false, true, none, 18, false, false).iconColour, ruleColors().sub);
    EXPECT_EQ(L::of(false, false, false, true, true, none, 18, false, false).iconColour, ruleColors().text);
    EXPECT_EQ(L::of(false, false, false, true, true, none, 18, false, false).fill, ruleColors().raised);
    // A hovered active button keeps its lime.
    EXPECT_EQ(L::of(false, false, true, true, true, none, 18, false, false).iconColour, ruleColors().lime);
    // A filled one keeps its dark icon on the light disc in every state.
    for (const bool hovered : {false, true})
        for (const bool active : {false, true}) {
            // The second argument asks for the filled form. All four combinations of hovered and
            // active have to give the same icon and disc.
            const auto look = L::of(false, true, active, hovered, true, none, 18, false, false);
            EXPECT_EQ(look.iconColour, ruleColors().surface);
            EXPECT_EQ(look.fill, ruleColors().text);
            EXPECT_TRUE(look.circle);
        }
    // The caller's colour wins over lime and sub.
    EXPECT_EQ(L::of(false, false, true, false, true, ruleColors().rose, 18, false, false).iconColour, ruleColors().rose);
    // Disabled: faded, the basic cursor, no hover look.
    const auto disabled = L::of(false, false, false, true, false, none, 18, false, false);
    EXPECT_EQ(disabled.opacity, 0.4);
    EXPECT_EQ(disabled.iconColour, ruleColors().sub);
    // An alpha of 0 is checked instead of a colour, since a fill that is fully transparent has no
    // visible colour to compare.
    EXPECT_EQ(disabled.fill.alpha(), 0);
    EXPECT_FALSE(disabled.clickCursor);
    // The overlay text is the whole face on an empty icon.
    EXPECT_DOUBLE_EQ(L::of(false, false, false, false, true, none, 20, true, false).overlaySize, 12.8);
    // With the icon present the overlay text is 0.42 of the icon size, 8.4 at 20. On an empty icon
    // it has the room to itself and grows to 0.64, which is the 12.8 above.
    EXPECT_DOUBLE_EQ(L::of(false, false, false, false, true, none, 20, false, false).overlaySize, 8.4);
    // The active dot gives way to a badge.
    EXPECT_TRUE(L::of(false, false, true, false, true, none, 18, false, false).activeDot);
    // The last argument says that a badge is shown. The button is active in both lines, so the
    // badge alone decides about the dot.
    EXPECT_FALSE(L::of(false, false, true, false, true, none, 18, false, true).activeDot);
    const auto outlined = L::of(true, false, false, false, true, none, 18, false, false);
    EXPECT_TRUE(outlined.circle);
    EXPECT_EQ(outlined.borderWidth, 1);
}

TEST(FxCheckBoxLook, mixedWinsAndTheCornerAndOffFillFollowTheSize) {
    using L = app::FxCheckBoxLook;
    // The arguments are checked, mixed and size. Both flags are set here, and the bar has to win.
    EXPECT_EQ(L::of(true, true, 16).mark, L::bar);
    EXPECT_EQ(L::of(true, false, 16).mark, L::check);
    EXPECT_EQ(L::of(false, false, 16).mark, L::none);
    // Mixed fills the box by itself, without checked being set.
    EXPECT_EQ(L::of(false, true, 16).fill, ruleColors().accent);
    EXPECT_EQ(L::of(false, false, 16).radius, 4);
    // A small box that is off is transparent, whereas the 20 px box below has a fill of its own
    // and a larger corner radius.
    EXPECT_EQ(L::of(false, false, 16).fill.alpha(), 0);
    EXPECT_EQ(L::of(false, false, 16).borderWidth, 1.5);
    EXPECT_EQ(L::of(false, false, 20).radius, 6);
    EXPECT_EQ(L::of(false, false, 20).fill, ruleColors().surface);
    // The border belongs to the empty box: once the box is filled it is gone.
    EXPECT_EQ(L::of(true, false, 20).borderWidth, 0);
}

TEST(FxChipLook, selectedPlainOrDashedWithPaddingsForDotAndTrailing) {
    using L = app::FxChipLook;
    // The arguments are selected, dashed, with a dot and with a trailing part.
    const auto selected = L::of(true, false, false, false);
    EXPECT_EQ(selected.fill, ruleColors().raised);
    EXPECT_EQ(selected.border, ruleColors().line);
    EXPECT_EQ(selected.labelColour, ruleColors().text);
    EXPECT_EQ(selected.leftPadding, 12);
    // A dot reduces the left padding from 12 to 10, and a trailing part gives 8 on the right.
    const auto plain = L::of(false, false, true, true);
    EXPECT_EQ(plain.fill.alpha(), 0);
    EXPECT_EQ(plain.border, ruleColors().divider);
    EXPECT_EQ(plain.labelColour, ruleColors().dim);
    EXPECT_EQ(plain.leftPadding, 10);
    EXPECT_EQ(plain.rightPadding, 8);
    // Selected and dashed are both set, and dashed wins: no fill, and a border width of 0 so that
    // no solid line runs under the dashes.
    const auto dashed = L::of(true, true, false, false);
    EXPECT_TRUE(dashed.dashedBorder);
    EXPECT_EQ(dashed.borderWidth, 0);
    EXPECT_EQ(dashed.fill.alpha(), 0);
}

TEST(FxErrorText, anUnreachableSourceIsTheTitleAndAnyOtherFailureTheHint) {
    const auto unreachable = app::FxErrorText::of(std::make_exception_ptr(app::SourceUnreachable(QStringLiteral("Den NAS"), false)));
    // The expected title is taken from an equal error object, so a new wording of the message does
    // not break this test.
    EXPECT_EQ(unreachable.title, app::SourceUnreachable(QStringLiteral("Den NAS"), false).message());
    // The message is already the title, and a hint would repeat it.
    EXPECT_TRUE(unreachable.hint.isEmpty());
    const auto other = app::FxErrorText::of(std::make_exception_ptr(ks::Error(QStringLiteral("The database is locked."))));
    EXPECT_EQ(other.title, QStringLiteral("Something went wrong"));
    EXPECT_EQ(other.hint, QStringLiteral("The database is locked."));
}

// A tip stands 8 px from its anchor, centred along the anchor's other axis, and is then moved back
// inside an 8 px margin of the overlay. It changes sides when the wanted side is too small and the
// opposite one is not.
TEST(TipLayout, prefersItsSideFlipsWhenOnlyTheOtherFitsAndStaysInsideTheMargin) {
    const QSizeF overlay(800, 600), card(120, 40);
    struct Case {
        const char* what;
        QRectF anchor;
        app::TipSide::Value side;
        app::TipSide::Value used;
        QPointF at;
    };
    // With the 120 by 40 card, "right fits" gives x = 132 + 8 = 140 and y = 116 - 20 = 96. At the
    // right edge the card moves to x = 760 - 8 - 120 = 632. At the top, y would be 10 - 8 - 40 =
    // -38, so the card goes below to 42 + 8 = 50. In the last case the centred y is 10 - 20 = -10,
    // which the margin raises to 8.
    const std::vector<Case> cases = {
        {"right fits", QRectF(100, 100, 32, 32), app::TipSide::right, app::TipSide::right, {140, 96}},
        {"right edge flips left", QRectF(760, 100, 32, 32), app::TipSide::right, app::TipSide::left, {632, 96}},
        {"bottom centred", QRectF(100, 100, 32, 32), app::TipSide::bottom, app::TipSide::bottom, {56, 140}},
        {"top at the window's top flips below", QRectF(300, 10, 32, 32), app::TipSide::top, app::TipSide::bottom, {256, 50}},
        {"left at the left edge centred and held", QRectF(0, 0, 20, 20), app::TipSide::left, app::TipSide::right, {28, 8}},
    };
    for (const Case& test : cases) {
        const auto placed = app::placeTip(test.anchor, test.side, overlay, card);
        EXPECT_EQ(placed.side, test.used) << test.what;
        EXPECT_EQ(placed.position, test.at) << test.what;
    }
    // No room on either side: it stays right, moved inside the 8 px margin.
    const auto squeezed = app::placeTip(QRectF(60, 100, 32, 32), app::TipSide::right, QSizeF(150, 600), card);
    EXPECT_EQ(squeezed.side, app::TipSide::right);
    // On the right the card would span 100 to 220 in an overlay 150 px wide, and on the left it
    // would start at -68. It keeps the wanted side and is pushed back to 150 - 8 - 120 = 22, where
    // it covers the anchor.
    EXPECT_EQ(squeezed.position.x(), 22);
    // The card is at most the overlay less 8 px on every side.
    const auto huge = app::placeTip(QRectF(10, 10, 10, 10), app::TipSide::bottom, QSizeF(200, 100), QSizeF(500, 500));
    // 200 and 100 less 16 each. A card of that size has just one place left, the corner of the
    // margin.
    EXPECT_EQ(huge.size, QSizeF(184, 84));
    EXPECT_EQ(huge.position, QPointF(8, 8));
}

// Lays the text out at the given width and returns the natural width of each line, so the test can
// measure the evenness itself instead of trusting the function under test.
std::vector<double> lineWidths(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    // The wrap mode and the metrics decide where lines break, so the options have to be set before
    // the layout begins.
    layout.setTextOption(option);
    std::vector<double> widths;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fills the line with text, so the natural width is meaningful
        // only after it. createLine returns an invalid line when no text is left, which ends the
        // loop.
        line.setLineWidth(width);
        widths.push_back(line.naturalTextWidth());
    }
    layout.endLayout();
    return widths;
}

TEST(BalancedText, aOneLineTextIsItsWidthPlusOneAndAWrappedOneHasEvenLines) {
    // Both steps come before any measuring: the font has to be loaded or another one would be
    // measured, and the cache is shared, so entries from other tests would distort the size
    // checked at the end.
    app::FxFonts::ensureLoaded();
    app::BalancedText::clearCache();
    const QFont font = app::FxTheme::standard().row().withSize(13).withWeight(600).font();

    const QString shortText = QStringLiteral("Shuffle");
    const double natural = app::BalancedText::contentWidth(shortText, font, 1e6);
    // Rounded up and one more, so a natural width of 43.2 would give 45. The spare pixel keeps
    // rounding from wrapping a text that fits on one line.
    EXPECT_EQ(app::BalancedText::width(shortText, font, 276), std::ceil(natural) + 1);
    EXPECT_EQ(app::BalancedText::width(shortText, font, 0), std::ceil(natural) + 1); // unbounded

    const QString longText = QStringLiteral("Play the whole album from the first track again, then the rest of the queue");
    const double available = 276;
    // The rest of the test compares two lines. If the font or the text changes so that this is no
    // longer two, the test stops here and does not read a line that is missing.
    ASSERT_EQ(app::BalancedText::lineCount(longText, font, available), 2);
    const double balanced = app::BalancedText::width(longText, font, available);
    EXPECT_LT(balanced, available);
    const auto plain = lineWidths(longText, font, available);
    const auto even = lineWidths(longText, font, balanced);
    ASSERT_EQ(even.size(), 2u);
    // The balanced width is judged against the plain wrap at 276 px: the two lines must be closer
    // in length than they were, and below they must differ by less than a quarter of the first.
    EXPECT_LT(std::abs(even[0] - even[1]), std::abs(plain[0] - plain[1]));
    EXPECT_LT(std::abs(even[0] - even[1]), 0.25 * even[0]);

    // A cached width comes back the same; the cache is emptied once it holds more than 200.
    EXPECT_EQ(app::BalancedText::width(longText, font, available), balanced);
    // 205 different texts are 205 new keys, enough to pass the limit of 200. Since the cache is
    // emptied on the way, it may hold at most the 200 plus the entry that goes over.
    for (int i = 0; i < 205; ++i) app::BalancedText::width(QString::number(i), font, available);
    EXPECT_LE(app::BalancedText::cacheSize(), 201);
}

TEST(NowPlayingBarsMotion, standStillWhenPausedAndFollowTheTriangleWaveWhilePlaying) {
    using M = app::NowPlayingBarsMotion;
    // The wave position 0.4 has no effect while paused: the bars stand at 1, 0.57 and 0.78 of the
    // height.
    const auto still = M::heights(0.4, 10, false);
    EXPECT_DOUBLE_EQ(still[0], 10);
    EXPECT_DOUBLE_EQ(still[1], 5.7);
    EXPECT_DOUBLE_EQ(still[2], 7.8);
    EXPECT_DOUBLE_EQ(M::wave(0), 0);
    EXPECT_DOUBLE_EQ(M::wave(0.25), 0.5);
    EXPECT_DOUBLE_EQ(M::wave(0.5), 1);
    // The wave climbs to 1 at half a turn, falls back to 0 and repeats after 1, so 1.75 is the
    // same as 0.75, halfway down.
    EXPECT_DOUBLE_EQ(M::wave(1.75), 0.5);
    const auto at0 = M::heights(0, 12, true);
    // Each bar has its own lowest height and its own shift along the wave. The first is at the
    // bottom of the wave here, 12 * 0.55 = 6.6, and at the top for 0.5, which gives the full 12.
    // The second is 12 * 0.68 = 8.16 and the third 12 * 0.806 = 9.672.
    EXPECT_DOUBLE_EQ(at0[0], 12 * 0.55);
    EXPECT_NEAR(at0[1], 12 * (0.35 + 0.5 * 0.66), 1e-9);
    EXPECT_NEAR(at0[2], 12 * (0.5 + 0.45 * 0.68), 1e-9);
    const auto atHalf = M::heights(0.5, 12, true);
    EXPECT_DOUBLE_EQ(atHalf[0], 12);
    // Steps through one whole turn of the wave. The lower limit is that of the second bar, 0.35 of
    // the height, as its range starts lowest; the small tolerance covers rounding.
    for (double v = 0; v < 1; v += 0.05)
        for (double h : M::heights(v, 14, true)) {
            EXPECT_GE(h, 0.35 * 14 - 1e-9);
            EXPECT_LE(h, 14 + 1e-9);
        }
    const auto stops = M::gradientStops();
    ASSERT_EQ(stops.size(), 4u);
    EXPECT_EQ(stops.front().second.rgba(), 0xFF8B5CFFu);
    EXPECT_EQ(stops.back().second.rgba(), 0xFFFFB199u);
}

TEST(PinMotion, tipsUprightGrowsAndHopsWithinItsFirstSixtyPercent) {
    using P = app::PinMotion;
    EXPECT_NEAR(P::angle(0), 0.7853975, 1e-9);
    EXPECT_NEAR(P::angle(1), 0, 1e-9);
    // Samples the whole motion to find its lowest angle. The start value of 1 lies above zero, so
    // the check below passes only if a sample is really negative.
    double lowest = 1;
    for (double v = 0; v <= 1; v += 0.01) lowest = std::min(lowest, P::angle(v));
    EXPECT_LT(lowest, 0); // it swings past upright before settling
    EXPECT_DOUBLE_EQ(P::scale(0), 1);
    EXPECT_NEAR(P::scale(1), 1, 1e-6);
    double tallest = 0;
    // A finer step than above, because the peak has to be found to within 0.001 of 1.2.
    for (double v = 0; v <= 1; v += 0.001) tallest = std::max(tallest, P::scale(v));
    EXPECT_NEAR(tallest, 1.2, 1e-3);
    EXPECT_DOUBLE_EQ(P::offset(0), 0);
    // Negative is upwards. The hop reaches its top of 5 px at 0.3, is halfway down at 0.45 and
    // back at 0.6, and stays at 0 for the rest of the motion.
    EXPECT_DOUBLE_EQ(P::offset(0.3), -5);
    EXPECT_DOUBLE_EQ(P::offset(0.45), -2.5);
    EXPECT_DOUBLE_EQ(P::offset(0.6), 0);
    EXPECT_DOUBLE_EQ(P::offset(0.8), 0);
}

TEST(CreditLinks, readsNamesWithRolesEscapesOutsideTextAndLinksOnlyWithAnAction) {
    // The first entry has no role and the third an empty one. Both must come out without brackets.
    const QList<app::CreditEntry> entries = {{QStringLiteral("Ann <b>Lee</b>"), std::nullopt},
                                             {QStringLiteral("Bob & Co"), QStringLiteral("producer")},
                                             {QStringLiteral("Cy"), QString()}};
    // The plain form is not escaped, because it is shown as plain text where "&amp;" would appear
    // literally.
    EXPECT_EQ(app::creditLinksPlain(entries), QStringLiteral("Ann <b>Lee</b>, Bob & Co (producer), Cy"));
    const QString plain = app::creditLinksText(entries, false);
    EXPECT_EQ(plain, QStringLiteral("Ann &lt;b&gt;Lee&lt;/b&gt;, Bob &amp; Co (producer), Cy"));
    EXPECT_FALSE(plain.contains(QStringLiteral("<a ")));
    const QString linked = app::creditLinksText(entries, true, ruleColors().dim);
    EXPECT_EQ(linked.count(QStringLiteral("<a href=")), 3);
    // The link covers the name and carries the index of its entry. The role stands outside it in
    // the dimmed colour, so it is not part of what can be tapped.
    EXPECT_TRUE(linked.contains(QStringLiteral("<a href=\"credit:1\">Bob &amp; Co</a>")));
    EXPECT_TRUE(linked.contains(QStringLiteral("<font color=\"#8c8995\"> (producer)</font>")));
    EXPECT_EQ(app::creditLinkIndex(QStringLiteral("credit:2")), 2);
    // A link that does not have the form "credit:" and a number gives -1, so the caller can ignore
    // it.
    EXPECT_EQ(app::creditLinkIndex(QStringLiteral("https://example.invalid")), -1);
    // A name that holds an argument marker stays as written.
    EXPECT_TRUE(app::creditLinksText({{QStringLiteral("%1 %2"), std::nullopt}}, true).contains(QStringLiteral(">%1 %2<")));
}

TEST(DashedOutline, cutsEachContourIntoThreePixelDashesWithGapsFromItsStart) {
    // Two separate contours, 30 and 4 px long. The second shows whether the dash pattern starts
    // anew or carries on from the first.
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(30, 0);
    line.moveTo(0, 10);
    line.lineTo(4, 10);
    const QPainterPath dashes = app::dashedPath(line);
    const QList<QPolygonF> pieces = dashes.toSubpathPolygons();
    // 0, 5.5, 11, 16.5, 22, 27.5 on the first contour; 0 (cut at 3) on the second.
    ASSERT_EQ(pieces.size(), 7);
    EXPECT_EQ(pieces[0].first(), QPointF(0, 0));
    EXPECT_EQ(pieces[0].last(), QPointF(3, 0));
    EXPECT_EQ(pieces[5].first(), QPointF(27.5, 0));
    // The last dash would reach 30.5 and is cut at the end of the contour, so it is 2.5 px long.
    EXPECT_EQ(pieces[5].last(), QPointF(30, 0));
    EXPECT_EQ(pieces[6].first(), QPointF(0, 10));
    EXPECT_EQ(pieces[6].last(), QPointF(3, 10));
    // A pill outline is dashed all the way round.
    QPainterPath pill;
    pill.addRoundedRect(QRectF(0, 0, 80, 30), 15, 15);
    // The outline is two straight sides of 50 px and a full circle of radius 15, about 194 px
    // together, which gives about 35 dashes. A result of 30 or fewer would mean that part of the
    // outline is missing.
    EXPECT_GT(app::dashedPath(pill).toSubpathPolygons().size(), 30);
}

TEST(RouteStack, keepsThePushedRoutesAndTellsOncePerChangeAfterTheFrame) {
    app::RouteStack stack;
    int changes = 0, pushes = 0;
    // The two counters follow different paths: changed is a signal that arrives later through the
    // event loop, and onPush is called directly during the push.
    QObject::connect(&stack, &app::RouteStack::changed, [&] { ++changes; });
    stack.onPush = [&] { ++pushes; };
    stack.pushed(QStringLiteral("home"));
    stack.pushed(QStringLiteral("albums"));
    stack.pushed(QStringLiteral("album 7"));
    stack.popped(QStringLiteral("album 7"));
    EXPECT_EQ(changes, 0); // never inside the stack's own update
    EXPECT_EQ(pushes, 3);
    // Three pushes and one pop. The four changes must not be merged into one signal, and they
    // arrive only while the event loop runs, hence the wait.
    ASSERT_TRUE(kstest::runUntil([&] { return changes == 4; }));
    EXPECT_EQ(stack.routes().size(), 2);
    EXPECT_EQ(stack.top().toString(), QStringLiteral("albums"));
    // Going back needs a route below the top one. Here "home" is still under "albums"; further
    // down, with "artists" alone, the answer is false.
    EXPECT_TRUE(stack.canGoBack());
    // Replacing keeps the place in the stack, and removing takes a route out from below the top.
    // Each counts as one change, so the total goes from 4 to 6.
    stack.replaced(QStringLiteral("albums"), QStringLiteral("artists"));
    stack.removed(QStringLiteral("home"));
    ASSERT_TRUE(kstest::runUntil([&] { return changes == 6; }));
    EXPECT_EQ(stack.routes(), QVariantList{QStringLiteral("artists")});
    EXPECT_FALSE(stack.canGoBack());
    stack.popped(QStringLiteral("artists"));
    ASSERT_TRUE(kstest::runUntil([&] { return changes == 7; }));
    // On an empty stack top() gives an invalid variant, which callers have to expect.
    EXPECT_FALSE(stack.top().isValid());
}

TEST(HitReach, aPressInTheReachLandsOnTheNearestPointOfTheBox) {
    const QSizeF seekBar(200, 6);
    // The margins are left, top, right and bottom, so the reach is 8 px at the two ends and
    // nothing above or below the bar.
    const QMarginsF reach(8, 0, 8, 0);
    EXPECT_EQ(app::reachedPoint({-6, 3}, seekBar, reach), QPointF(0, 3));
    // 9 px to the left is beyond the reach of 8, and the result is empty instead of a point moved
    // to the edge.
    EXPECT_FALSE(app::reachedPoint({-9, 3}, seekBar, reach));
    // The point lands just inside the right edge and not on 200, because a position equal to the
    // width would already be outside the box.
    EXPECT_EQ(app::reachedPoint({205, 3}, seekBar, reach), QPointF(199.99, 3));
    EXPECT_EQ(app::reachedPoint({50, 2}, seekBar, reach), QPointF(50, 2));
    // A reach of 0 at the top means that even one pixel above the bar misses.
    EXPECT_FALSE(app::reachedPoint({50, -1}, seekBar, reach));
}

TEST(ScrollShade, growsOverTheFirst24PixelsScrolled) {
    EXPECT_EQ(app::ScrollShade::strength(0), 0);
    // The strength is the scrolled distance divided by 24 and held between 0 and 1, so 12 px give
    // 0.5 and anything from 24 px on gives 1.
    EXPECT_EQ(app::ScrollShade::strength(12), 0.5);
    EXPECT_EQ(app::ScrollShade::strength(24), 1);
    EXPECT_EQ(app::ScrollShade::strength(500), 1);
    EXPECT_EQ(app::ScrollShade::strength(-30), 0); // overscroll at the top
    const auto half = app::ScrollShade::stops(0.5);
    // The first stop is 0.36 times the strength, here 0.18. The next two are 0.45 and 0.12 of
    // that, 0.081 and 0.0216, and the last is 0, so the shade ends without a visible edge.
    EXPECT_DOUBLE_EQ(half[0].second, 0.18);
    EXPECT_DOUBLE_EQ(half[1].second, 0.18 * 0.45);
    EXPECT_DOUBLE_EQ(half[2].second, 0.18 * 0.12);
    EXPECT_DOUBLE_EQ(half[3].second, 0);
    EXPECT_DOUBLE_EQ(app::ScrollShade::stops(1)[0].second, 0.36);
}

} // namespace
