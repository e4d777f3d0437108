/*
 * Pins down the theme's lookup tables and the rules for deriving values from them. Codec names map
 * to a family, a family picks its colours from the palette, and the text styles combine palette
 * colours with a font face and are carried on into the toolkit theme. The styles are then resolved
 * to fonts to see that the wanted faces are really loaded. The last test samples the page
 * transition's curves at the ends of their intervals. Most expectations are literal values, so a
 * deliberate change to the design has to be made here as well.
 */
#include "app/theme/codec_family.h"
#include "app/theme/fx_colors.h"
#include "app/theme/fx_fonts.h"
#include "app/theme/fx_page_transition.h"
#include "app/theme/fx_theme.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

namespace {

using app::CodecFamily;
using app::FxTheme;

TEST(CodecFamily, namesCodecsAndExtensionsInTheOrderOfItsRules) {
    // Letter case is ignored, and an absent or empty codec falls to `other`. Names such as
    // pcm_s24le and dsd128 are recognised by how they begin, whereas flac has to match as a whole,
    // as the trailing space in the last case shows. File extensions count too: m4a and mp4 are
    // taken as AAC.
    const std::vector<std::pair<std::optional<QString>, CodecFamily>> cases = {
        {std::nullopt, CodecFamily::other},
        {QString(), CodecFamily::other},
        {QStringLiteral("wavpack"), CodecFamily::other},
        {QStringLiteral("ape"), CodecFamily::other},
        {QStringLiteral("FLAC"), CodecFamily::flac},
        {QStringLiteral("alac"), CodecFamily::alac},
        {QStringLiteral("pcm_s24le"), CodecFamily::pcm},
        {QStringLiteral("PCM_F32BE"), CodecFamily::pcm},
        {QStringLiteral("wav"), CodecFamily::pcm},
        {QStringLiteral("aiff"), CodecFamily::pcm},
        {QStringLiteral("aif"), CodecFamily::pcm},
        {QStringLiteral("dsd128"), CodecFamily::dsd},
        {QStringLiteral("dsd_lsbf_planar"), CodecFamily::dsd},
        {QStringLiteral("dsf"), CodecFamily::dsd},
        {QStringLiteral("dff"), CodecFamily::dsd},
        {QStringLiteral("mp3"), CodecFamily::mp3},
        {QStringLiteral("aac"), CodecFamily::aac},
        {QStringLiteral("m4a"), CodecFamily::aac},
        {QStringLiteral("mp4"), CodecFamily::aac},
        {QStringLiteral("ogg"), CodecFamily::ogg},
        {QStringLiteral("oga"), CodecFamily::ogg},
        {QStringLiteral("vorbis"), CodecFamily::ogg},
        {QStringLiteral("Opus"), CodecFamily::ogg},
        {QStringLiteral("flac "), CodecFamily::other}, // equality, not a prefix
    };
    for (const auto& [codec, family] : cases)
        EXPECT_EQ(app::codecFamilyOf(codec), family) << codec.value_or(QStringLiteral("<absent>")).toStdString();
}

TEST(CodecFamily, everyFamilyHasACapAndOnlyFlacHasItsOwnHiResColours) {
    const app::FxColors& c = app::FxColors::standard();
    for (const QString& name : {QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("pcm"), QStringLiteral("dsd"),
                               QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("ogg"), QStringLiteral("other")}) {
        const auto family = app::codecFamilyFromString(name);
        // ASSERT is needed because the optional is dereferenced from here on.
        ASSERT_TRUE(family) << name.toStdString();
        // Together with the lookup above this checks the way back as well, so a family's name can
        // be stored and read again.
        EXPECT_EQ(app::toString(*family), name);
        EXPECT_EQ(c.cap(*family).ink.rgba(), 0xFF0B0614u);
        if (*family == CodecFamily::flac) {
            EXPECT_EQ(c.hiResOf(*family).rgba(), 0xFF4FD6C0u);
            // The wash is the same colour with alpha 0x1A, 26 of 255 or about a tenth opaque.
            EXPECT_EQ(c.hiResWashOf(*family).rgba(), 0x1A4FD6C0u);
        } else {
            EXPECT_EQ(c.hiResOf(*family), c.lime) << name.toStdString();
            EXPECT_EQ(c.hiResWashOf(*family), c.limeWash) << name.toStdString();
        }
    }
    EXPECT_EQ(c.cap(CodecFamily::mp3).fill.rgba(), 0xFFFFA35Cu);
    // "wav" is a file extension that codecFamilyOf() accepts, but it is not the name of a family,
    // so the two lookups are not interchangeable.
    EXPECT_FALSE(app::codecFamilyFromString(QStringLiteral("wav")));
}

TEST(FxColors, thePaletteHoldsItsValuesAndTheThreeLimesAreOne) {
    const app::FxColors& c = app::FxColors::standard();
    // rgba() gives the value as 0xAARRGGBB, so the leading FF stands for an opaque colour and the
    // 99 of the shadow for 60 per cent.
    EXPECT_EQ(c.base.rgba(), 0xFF0B0A0Eu);
    EXPECT_EQ(c.accent.rgba(), 0xFF7C4DFFu);
    EXPECT_EQ(c.accentSoft.rgba(), 0xFFA68BFFu);
    EXPECT_EQ(c.limeWash.rgba(), 0x1AEFFF3Du);
    EXPECT_EQ(c.shadow.rgba(), 0x99000000u);
    EXPECT_EQ(c.limeText, c.lime);
    EXPECT_EQ(c.limeEdge, c.lime);
}

// One line of the type scale as expected values. Size, line height and letter spacing are in
// pixels, whereas the style itself stores the line as a factor of the size.
struct ScaleRow {
    const char* name;
    app::FxTextStyle style;
    const char* family;
    int weight;
    double size, line, spacing;
    QRgb colour;
    // Kept apart from `weight` because the two can differ: the Archivo styles have weight 600 but
    // 650 here.
    int wght;
    int wdth; // 0: none
};

TEST(FxTheme, theTypeScaleHoldsItsTable) {
    const FxTheme& t = FxTheme::standard();
    // Letter spacing is a share of the size turned into pixels: 0.88 is 8 per cent of the label's
    // 11, and -0.19 is one hundredth of the heading's 19.
    const std::vector<ScaleRow> rows = {
        {"row", t.row(), "Geist", 400, 13, 18, 0, 0xFFEFEDF3, 400, 0},
        {"rowTitle", t.rowTitle(), "Geist", 500, 13.5, 18, 0, 0xFFEFEDF3, 500, 0},
        {"rowSub", t.rowSub(), "Geist", 400, 12, 16, 0, 0xFFA9A6B1, 400, 0},
        {"body", t.body(), "Geist", 500, 14, 20, 0, 0xFFEFEDF3, 500, 0},
        {"label", t.label(), "Geist", 600, 11, 16, 0.88, 0xFF8C8995, 600, 0},
        {"cardTitle", t.cardTitle(), "Geist", 600, 13.5, 18, 0, 0xFFEFEDF3, 600, 0},
        {"cardSub", t.cardSub(), "Geist", 400, 12.5, 16, 0, 0xFFA9A6B1, 400, 0},
        {"small", t.small(), "Geist", 400, 12.5, 16, 0, 0xFFA9A6B1, 400, 0},
        {"heading", t.heading(), "Archivo", 600, 19, 24, -0.19, 0xFFEFEDF3, 650, 100},
        {"title", t.title(), "Archivo", 600, 30, 36, -0.30, 0xFFEFEDF3, 650, 100},
        {"displayStyle", t.displayStyle(), "Archivo", 600, 44, 48, -0.44, 0xFFEFEDF3, 650, 100},
        {"pageHero", t.pageHero(), "Archivo", 600, 52, 56, -0.52, 0xFFEFEDF3, 650, 100},
        {"monoStyle", t.monoStyle(), "GeistMono", 500, 11, 16, 0, 0xFFA9A6B1, 500, 0},
    };
    for (const ScaleRow& row : rows) {
        // Adds the style's name to any failure in this pass, since the expectations below do not
        // say which row they belong to.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.family, QLatin1String(row.family));
        EXPECT_EQ(row.style.weight, row.weight);
        EXPECT_DOUBLE_EQ(row.style.size, row.size);
        // Dividing the same two numbers gives the same double, so this can be compared strictly.
        // Multiplying back in lineHeight() may round, which is why the next check has a tolerance.
        EXPECT_DOUBLE_EQ(row.style.lineFactor, row.line / row.size);
        EXPECT_NEAR(row.style.lineHeight(), row.line, 1e-9);
        EXPECT_NEAR(row.style.letterSpacing, row.spacing, 1e-9);
        EXPECT_EQ(row.style.colour.rgba(), row.colour);
        EXPECT_EQ(row.style.wght, row.wght);
        // An absent width axis reads as 0 here, matching the 0 that the table uses for none.
        EXPECT_EQ(row.style.wdthOrZero(), row.wdth);
        EXPECT_NEAR(row.style.font().letterSpacing(), row.spacing, 1.0 / 64); // QFont keeps 1/64 px
    }
    EXPECT_TRUE(t.monoStyle().tabularFigures);
    EXPECT_FALSE(t.row().tabularFigures);
}

TEST(FxTheme, monoAtKeepsTheLineFactorAndFiguresAndSetsTheWeightAxis) {
    const FxTheme& t = FxTheme::standard();
    const app::FxTextStyle at13 = t.monoAt(13);
    EXPECT_DOUBLE_EQ(at13.size, 13);
    // The 11 px style has a 16 px line, so at 13 px the line grows in step to about 18.9 px
    // instead of staying at 16.
    EXPECT_DOUBLE_EQ(at13.lineFactor, 16.0 / 11.0);
    EXPECT_TRUE(at13.tabularFigures);
    EXPECT_EQ(at13.colour, t.colors().sub);
    EXPECT_EQ(at13.wght, 500);
    // The weight argument sets both `weight` and `wght`, unlike withWeight() in the next test,
    // which leaves `wght` alone.
    const app::FxTextStyle heavy = t.monoAt(13, t.colors().lime, 600);
    EXPECT_EQ(heavy.wght, 600);
    EXPECT_EQ(heavy.weight, 600);
    EXPECT_EQ(heavy.colour, t.colors().lime);
}

TEST(FxTheme, aDerivedStyleKeepsItsFaceItsLineFactorAndItsSpacingInPixels) {
    const FxTheme& t = FxTheme::standard();
    // Starts from 11 px on a 16 px line, so doubling the size doubles the line to 32. The spacing
    // is kept in pixels and stays 0.88 instead of becoming 1.76.
    const app::FxTextStyle label = t.label().withSize(22).withWeight(400).withColour(t.colors().text);
    EXPECT_EQ(label.wght, 600);
    EXPECT_EQ(label.weight, 400);
    EXPECT_DOUBLE_EQ(label.lineHeight(), 32);
    EXPECT_DOUBLE_EQ(label.letterSpacing, 0.88);
    // The font follows `wght`, so withWeight(400) changes the recorded weight but not the face
    // that is drawn.
    EXPECT_EQ(label.font().weight(), 600);
}

TEST(FxTheme, toMaterialMapsThePaletteOntoTheToolkit) {
    const FxTheme& t = FxTheme::standard();
    const app::FxMaterialTheme m = t.toMaterial();
    const app::FxColors& c = t.colors();
    EXPECT_TRUE(m.dark);
    EXPECT_EQ(m.fontFamily, QStringLiteral("Geist"));
    EXPECT_EQ(m.primary, c.accent);
    EXPECT_EQ(m.onPrimary, QColor(Qt::white));
    EXPECT_EQ(m.secondary, c.raised);
    EXPECT_EQ(m.error, c.danger);
    EXPECT_EQ(m.surfaceContainerHighest, c.raisedHigh);
    EXPECT_EQ(m.outline, c.line);
    EXPECT_EQ(m.outlineVariant, c.divider);
    EXPECT_EQ(m.pageBackground, c.base);
    EXPECT_FALSE(m.inkSplash);
    // Alpha 0 makes the highlight invisible, whatever its colour.
    EXPECT_EQ(m.highlightColour.alpha(), 0);
    // rgb() leaves the alpha out, so this compares the colour alone and the next line checks its
    // opacity.
    EXPECT_EQ(m.selectionColour.rgb(), c.accent.rgb());
    EXPECT_NEAR(m.selectionColour.alphaF(), 0.3, 0.01);
    EXPECT_EQ(m.tooltip.fill, c.raisedHigh);
    EXPECT_EQ(m.tooltip.radius, 6);
    EXPECT_EQ(m.tooltipWaitMs, 500);
    EXPECT_DOUBLE_EQ(m.tooltipText.size, 12);
    EXPECT_EQ(m.dialog.radius, 16);
    EXPECT_EQ(m.dialogTitle, t.heading());
    EXPECT_DOUBLE_EQ(m.dialogContent.size, 13.5);
    EXPECT_EQ(m.dialogContent.colour, c.sub);
    EXPECT_EQ(m.popupMenu.fill, c.raised);
    EXPECT_EQ(m.popupMenuPadding, 6);
    EXPECT_EQ(m.snackBarWidth, 420);
    EXPECT_EQ(m.input.focusedBorder, c.sub);
    EXPECT_EQ(m.scrollBar.thickness, 6);
    EXPECT_EQ(m.slider.inactiveTrack, c.raisedHigh);
    EXPECT_EQ(m.checkBox.edgeWidth, 1.5);
    EXPECT_EQ(m.tabBar.selectedLabel.weight, 600);
    EXPECT_EQ(m.tabBar.unselectedLabel.colour, c.dim);
}

// The type scale's weights and widths are real font files, not synthetic bold.
TEST(FxFonts, everyFaceTheTypeScaleAsksForIsAFileOfItsOwn) {
    // The fonts have to be registered before any style is resolved, otherwise Qt would substitute
    // another family in the checks below.
    const QStringList families = app::FxFonts::ensureLoaded();
    for (const QString& family : {QStringLiteral("Geist"), QStringLiteral("GeistMono"), QStringLiteral("Archivo")})
        EXPECT_TRUE(families.contains(family)) << family.toStdString() << " in " << families.join(u',').toStdString();

    const FxTheme& t = FxTheme::standard();
    const std::vector<std::pair<app::FxTextStyle, QString>> faces = {
        {t.row(), QStringLiteral("Regular")},       {t.body(), QStringLiteral("Medium")},
        {t.label(), QStringLiteral("SemiBold")},    {t.monoStyle(), QStringLiteral("Medium")},
        {t.monoAt(11, {}, 600), QStringLiteral("SemiBold")}, {t.heading(), QStringLiteral("SemiBold")},
    };
    for (const auto& [style, styleName] : faces) {
        // QFont only states what was asked for; QFontInfo tells which font Qt matched to it, so a
        // substitute shows up in the family or style name.
        const QFontInfo info(style.font());
        EXPECT_EQ(info.family(), style.family);
        EXPECT_EQ(info.styleName(), styleName) << style.family.toStdString() << " " << style.wght;
        const QRawFont raw = QRawFont::fromFont(style.font());
        EXPECT_EQ(raw.familyName(), style.family);
    }
    // A heavier face draws wider strokes: the same text is wider at 600 than at 400.
    const double regular = QFontMetricsF(t.row().font()).horizontalAdvance(QStringLiteral("Kestrand plays music"));
    // The label is 11 px by default and is brought to the 13 px of row(), so that the two widths
    // are taken at one size.
    const double semiBold =
        QFontMetricsF(t.label().withSize(13).font()).horizontalAdvance(QStringLiteral("Kestrand plays music"));
    EXPECT_GT(semiBold, regular);
    // bold() is true at weight 600 whichever file is used, so it is accepted only while the
    // matched face is the real SemiBold.
    EXPECT_FALSE(t.label().font().bold() && QFontInfo(t.label().font()).styleName() != QLatin1String("SemiBold"));
}

TEST(FxPageTransition, theLayersFollowTheirIntervalsAndCurves) {
    using T = app::FxPageTransition;
    EXPECT_DOUBLE_EQ(T::enterOpacity(0), 0);
    // The new page stays invisible for the first 0.15 and fades in over the remaining 0.85. At
    // 0.575 it is (0.575 - 0.15) / 0.85 = 0.5 of the way through, hence the eased value of 0.5 on
    // the next line.
    EXPECT_DOUBLE_EQ(T::enterOpacity(0.15), 0);
    EXPECT_NEAR(T::enterOpacity(0.575), T::easeOutCubic(0.5), 1e-9);
    EXPECT_DOUBLE_EQ(T::enterOpacity(1), 1);
    // The offset runs against the opacity: it starts at its largest and reaches 0 when the page
    // has arrived.
    EXPECT_DOUBLE_EQ(T::enterOffset(0), 0.02);
    EXPECT_DOUBLE_EQ(T::enterOffset(1), 0);
    EXPECT_DOUBLE_EQ(T::coveredScale(0), 1);
    EXPECT_NEAR(T::coveredScale(1), 0.97, 1e-9);
    EXPECT_NEAR(T::veilOpacity(0), 0, 1e-9);
    // The veil is already complete at 0.65 and has to hold its value until the end instead of
    // running past 1.
    EXPECT_NEAR(T::veilOpacity(0.65), 1, 1e-9);
    EXPECT_NEAR(T::veilOpacity(1), 1, 1e-9);
    // ease-out rises faster than linear and ends at 1
    EXPECT_GT(T::easeOut(0.3), 0.3);
    EXPECT_NEAR(T::easeOut(1), 1, 1e-6);
}

} // namespace
